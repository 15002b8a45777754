#!/usr/bin/env bash
# Cross-builds Lumovar for 64-bit Windows (installing what it needs first) and
# prints the paths of its two packages: the portable zip and the installer.
#   build-win64/lumovar-<version>-win64.zip
#   build-win64/lumovar-<version>-win64-setup.exe
# The Windows SDL2, FreeType and libpng are built once from Debian's source
# packages and cached (scripts/windows-libs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
./scripts/deps.sh windows

libs=$(./scripts/windows-libs.sh)

# The icon is drawn at build time by lumovar-icon, which must run here: it
# comes from the native build.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target lumovar-icon >/dev/null

# The toolchain is fixed when the folder is first configured.
toolchain=()
[ -f build-win64/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
cmake -S . -B build-win64 "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$libs/prefix" -DCMAKE_PREFIX_PATH="$libs/prefix" \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DLUMOVAR_ICON_TOOL="$PWD/build/screen/icon/lumovar-icon" \
  -DLUMOVAR_THIRD_PARTY_LICENSES="$libs/licenses" >/dev/null
cmake --build build-win64 -j"$jobs"

version=$(sed -n 's/^project(lumovar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
echo "$PWD/build-win64/lumovar-$version-win64.zip"
echo "$PWD/build-win64/lumovar-$version-win64-setup.exe"
