#!/usr/bin/env bash
# Installs the Debian packages Lumovar needs for a purpose, if any is missing:
#   scripts/deps.sh game      building and running the game (./scripts/play.sh)
#   scripts/deps.sh windows   cross-building the Windows packages
#                             (./scripts/package-windows.sh)
#   scripts/deps.sh web       building the WebAssembly page with Emscripten
#                             (./scripts/web-libs.sh), the native game included
#   scripts/deps.sh test      everything the tests use, the Windows and web
#                             builds, Wine and Chromium included
#                             (./scripts/test.sh)
# Uses sudo when not run as root. Where apt is absent it says what is needed
# in plain words and exits 0, so that CMake's own checks speak next.
set -euo pipefail

purpose=${1:-test}

game=(
  g++ make cmake pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev
  fonts-ipafont-gothic
)
# The Windows build: the MinGW-w64 compiler with POSIX threads, zlib for
# Windows, dpkg-dev for unpacking Debian's sources of SDL2, FreeType and
# libpng, NSIS for the installer, python3 for packing the zip; Wine runs its
# tests.
windows=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  dpkg-dev nsis python3 wine64
)
# The web build: Emscripten, dpkg-dev for unpacking Debian's source of
# FreeType, zip for the page's package, fontTools for cutting the font down to
# the characters the page draws. The native game is built too: it draws the
# icons.
web=(
  emscripten dpkg-dev zip python3-fonttools
)
test=(
  "${game[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  # End-to-end tests of the real window, and the start-up benchmark.
  xvfb xauth xdotool x11-utils imagemagick xfonts-base libx11-dev libxfixes-dev
  # Packaging checks.
  desktop-file-utils appstream dpkg-dev file binutils-mingw-w64-x86-64 man-db
  "${windows[@]}"
  "${web[@]}"
  # The web page driven in a real browser, in three engines: Chromium,
  # Firefox ESR (over WebDriver BiDi, with Python's websockets) and WebKitGTK
  # (its WebDriver brings MiniBrowser).
  chromium chromium-driver python3-selenium
  firefox-esr python3-websockets webkit2gtk-driver
)

case "$purpose" in
  game) packages=("${game[@]}") ;;
  windows) packages=("${game[@]}" "${windows[@]}") ;;
  web) packages=("${game[@]}" "${web[@]}") ;;
  test) packages=("${test[@]}") ;;
  *)
    echo "usage: $0 [game|windows|web|test]" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  cat <<'TEXT'
deps: this system has no apt, so nothing is installed here. The game needs,
from your system's own packages:
  - a C++17 compiler, make, pkg-config and CMake 3.25 or newer
  - the development files of SDL2, FreeType, fontconfig and libpng
  - the IPAGothic font, or another fixed-pitch Japanese gothic font
TEXT
  if [ "$purpose" = windows ] || [ "$purpose" = test ]; then
    cat <<'TEXT'
The Windows build also needs MinGW-w64 (with POSIX threads) and its zlib,
dpkg-dev, NSIS, Python 3 and Wine.
TEXT
  fi
  if [ "$purpose" = web ] || [ "$purpose" = test ]; then
    cat <<'TEXT'
The web build also needs Emscripten, dpkg-dev, zip and Python's fontTools.
TEXT
  fi
  if [ "$purpose" = test ]; then
    cat <<'TEXT'
The tests also need GoogleTest (with GoogleMock), Google Benchmark, Xvfb,
xauth, xdotool, the X11 utilities (xwininfo, xprop), ImageMagick, the X core
fonts, the Xlib and Xfixes development files, desktop-file-utils, appstream,
dpkg-dev, file, man-db, MinGW-w64's binutils, Chromium with its WebDriver
(chromium-driver) and Python's Selenium, Firefox ESR with Python's
websockets, and WebKitGTK's WebDriver (webkit2gtk-driver) with MiniBrowser.
TEXT
  fi
  echo "deps: carrying on; CMake reports whatever is still missing."
  exit 0
fi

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
