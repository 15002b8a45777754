#!/usr/bin/env bash
# Installs the Debian packages Lumovar needs to build, run and test, if any
# is missing. Uses sudo when not run as root.
#   deps.sh            building, running and testing on Linux
#   deps.sh windows    that, and cross-building and testing the Windows build
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic
  # End-to-end tests of the real window.
  xvfb xauth xdotool x11-utils imagemagick xfonts-base
  # Packaging checks.
  desktop-file-utils appstream dpkg-dev file binutils-mingw-w64-x86-64 man-db
)

# The Windows build (scripts/package-windows.sh): the MinGW-w64 compiler with
# POSIX threads, zlib for Windows, dpkg-dev for unpacking Debian's sources of
# SDL2, FreeType and libpng, NSIS for the installer; Wine runs its tests.
windows=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  dpkg-dev nsis wine64
)
for purpose in "$@"; do
  case "$purpose" in
    windows) packages+=("${windows[@]}") ;;
    *) echo "deps.sh: unknown purpose '$purpose' (known: windows)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
