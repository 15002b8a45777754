#!/usr/bin/env bash
# Builds the static WebAssembly FreeType that the web build links, from
# Debian's own source package, with Debian's Emscripten, and prints the folder
# that holds it (prefix/ with include, lib and CMake files; licenses/).
#
# The result is cached outside the clone under
# ${XDG_CACHE_HOME:-$HOME/.cache}/lumovar/wasm-libs/<versions>/, so a second
# run only checks the versions. The source comes through a private apt state
# (scripts/debian-sources.sh). Emscripten's ports would download their sources
# and are not used.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Upstream version of this Debian release; the newest Debian revision of it
# that the archive serves is used (it may carry security fixes).
freetype_upstream=2.12.1

# emcc runs whichever python3 comes first on PATH (a pyenv one, say); Debian's
# is the one its package is built and tested with.
export EMSDK_PYTHON=/usr/bin/python3
# Emscripten's JS optimiser loads acorn from Debian's Node.js modules, which a
# node from elsewhere does not look in.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/lumovar/wasm-libs
# shellcheck source=scripts/debian-sources.sh
. "$here/scripts/debian-sources.sh"
if ! command -v emcc >/dev/null || ! command -v emcmake >/dev/null; then
  die "Emscripten is not installed (run scripts/deps.sh web)"
fi
debian_sources_init "$cache_root" web-libs

freetype_versions=$(versions_of freetype "$freetype_upstream")
emcc_line=$(emcc --version)
emcc_line=${emcc_line%%$'\n'*}
[[ $emcc_line =~ \)\ ([0-9]+(\.[0-9]+)+) ]] || die "cannot read emcc's version from '$emcc_line'"
emcc_version=${BASH_REMATCH[1]}

# The modules the game's font needs: TrueType outlines, their tables, and the
# monochrome rasteriser. Every other driver, hinter and renderer stays out
# of the page's program (FreeType registers exactly the modules this list
# names, and the linker keeps only what they reach).
modules=(tt_driver_class sfnt_module_class ft_raster1_renderer_class)
module_list() {
  local m
  for m in "${modules[@]}"; do
    case $m in
      *_driver_class) echo "FT_USE_MODULE( FT_Driver_ClassRec, $m )" ;;
      *_renderer_class) echo "FT_USE_MODULE( FT_Renderer_Class, $m )" ;;
      *) echo "FT_USE_MODULE( FT_Module_Class, $m )" ;;
    esac
  done
}
modules_key=$(module_list | sha256sum)

# The cache key names every input that changes the library (the module set
# by a hash of its list); the first Debian revision listed is the newest,
# tried first.
begin_cached_build "$cache_root" "freetype-${freetype_versions%% *}_emcc-${emcc_version}_modules-${modules_key:0:12}" \
  "FreeType for WebAssembly"

src=$(fetch "$work/src" freetype "$freetype_versions")
module_list >"$src/include/freetype/config/ftmodule.h"
# The game reads plain TrueType files: no compressed fonts, no colour glyphs,
# no shaping. CMake's Release flags would be -O3; -O2 keeps the page's
# download smaller (20 kB less wasm for a program drawing one glyph).
emcmake cmake -S "$src" -B "$work/build" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_INSTALL_PREFIX="$out/prefix" \
  -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; die "configuring freetype failed"; }
cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -n 50 "$work/build.log" >&2; die "building freetype failed"; }
cmake --install "$work/build" >/dev/null
cp "$src/docs/FTL.TXT" "$out/licenses/LICENSE-FreeType.txt"

printf 'FreeType %s\nemcc %s\n' "$(cat "$work/src/freetype.version")" "$emcc_version" >"$out/versions.txt"
touch "$out/complete"
echo "$out"
