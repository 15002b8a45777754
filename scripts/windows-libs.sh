#!/usr/bin/env bash
# Builds the static Windows SDL2, FreeType and libpng that the Windows build
# links, from Debian's own source packages, and prints the folder that holds
# them (prefix/ with include, lib and CMake files; licenses/).
#
# The result is cached outside the clone under
# ${XDG_CACHE_HOME:-$HOME/.cache}/lumovar/win64-libs/<versions>/, so a second
# run only checks the versions. The deb-src entries come from the machine's
# own apt sources (same archive and suites, for this release only) and live in
# a private apt state: the system's apt setup is left as it is
# (scripts/debian-sources.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-w64.cmake
triplet=x86_64-w64-mingw32
sysroot=/usr/$triplet

# Upstream versions of this Debian release; the newest Debian revision of
# each that the archive serves is used (it may carry security fixes).
declare -A upstream=([libsdl2]=2.26.5 [freetype]=2.12.1 [libpng1.6]=1.6.39)

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/lumovar/win64-libs
# shellcheck source=scripts/debian-sources.sh
. "$here/scripts/debian-sources.sh"
debian_sources_init "$cache_root" windows-libs

declare -A version=()
for pkg in "${!upstream[@]}"; do
  version[$pkg]=$(versions_of "$pkg" "${upstream[$pkg]}")
done
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null) ||
  die "libz-mingw-w64-dev is not installed (run scripts/deps.sh windows)"
gcc_version=$($triplet-g++-posix -dumpfullversion)

# The cache key names every input that changes the libraries; the first
# Debian revision listed is the newest, tried first.
first() { echo "${1%% *}"; }
begin_cached_build "$cache_root" \
  "sdl2-$(first "${version[libsdl2]}")_freetype-$(first "${version[freetype]}")_png-$(first "${version[libpng1.6]}")_zlib-${zlib_version}_gcc-${gcc_version}" \
  "SDL2, FreeType and libpng for Windows"

cmake_lib() {
  local src=$1 name=$2; shift 2
  cmake -S "$src" -B "$work/build/$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out/prefix" -DCMAKE_FIND_ROOT_PATH="$out/prefix" \
    "$@" >"$work/$name-configure.log" 2>&1 || { cat "$work/$name-configure.log" >&2; die "configuring $name failed"; }
  cmake --build "$work/build/$name" -j"$(nproc)" >"$work/$name-build.log" 2>&1 ||
    { tail -n 50 "$work/$name-build.log" >&2; die "building $name failed"; }
  cmake --install "$work/build/$name" >/dev/null
}

# zlib is Debian's Windows build; link its static archive, never the DLL.
zlib=(-DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include")

src=$(fetch "$work/src" libpng1.6 "${version[libpng1.6]}")
cmake_lib "$src" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib[@]}"
cp "$src/LICENSE" "$out/licenses/LICENSE-libpng.txt"

# The game reads plain TrueType files: no compressed fonts, no colour glyphs,
# no shaping.
src=$(fetch "$work/src" freetype "${version[freetype]}")
cmake_lib "$src" freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cp "$src/docs/FTL.TXT" "$out/licenses/LICENSE-FreeType.txt"

src=$(fetch "$work/src" libsdl2 "${version[libsdl2]}")
cmake_lib "$src" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cp "$src/LICENSE.txt" "$out/licenses/LICENSE-SDL2.txt"

cp /usr/share/doc/libz-mingw-w64-dev/copyright "$out/licenses/LICENSE-zlib.txt"
printf 'SDL2 %s\nFreeType %s\nlibpng %s\nzlib %s\n' "$(cat "$work/src/libsdl2.version")" \
  "$(cat "$work/src/freetype.version")" "$(cat "$work/src/libpng1.6.version")" "$zlib_version" >"$out/versions.txt"
touch "$out/complete"
echo "$out"
