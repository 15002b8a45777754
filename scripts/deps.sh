#!/usr/bin/env bash
# Installs the Debian packages Lumovar needs to build, run and test, if any
# is missing. Uses sudo when not run as root.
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
