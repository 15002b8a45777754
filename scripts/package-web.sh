#!/usr/bin/env bash
# Builds Lumovar as a web page with Debian's Emscripten (installing what it
# needs first) and prints the paths of the page's folder and of its zip:
#   build-web/lumovar-web/                 index.html and everything it loads
#   build-web/lumovar-<version>-web.zip    the same folder, for any static host
# It also builds the engine without a screen for node, build-web/lumovar-cli.js
# (node build-web/lumovar-cli.js ARGS, as lumovar-cli ARGS).
# The page's program is built twice: with the engine's threads, for a page
# whose host isolates it (scripts/serve-web.sh), and without, for any other.
# FreeType for wasm comes from Debian's source package, built once and cached
# (scripts/web-libs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
./scripts/deps.sh web

# emcc runs the python3 found first on PATH; Debian's is the one it is built
# for. Its JS optimiser loads Debian's acorn, which a node from elsewhere does
# not look for.
export EMSDK_PYTHON=/usr/bin/python3
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

libs=$(./scripts/web-libs.sh)
version=$(sed -n 's/^project(lumovar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The icons and the first picture are drawn by lumovar-icon and
# lumovar-first-picture, which run here: the native build's.
# A native tree made here needs no test libraries; one that exists keeps its
# own settings.
native=()
[ -f build/CMakeCache.txt ] || native=(-DLUMOVAR_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${native[@]}" >/dev/null
cmake --build build -j"$jobs" --target lumovar-icon lumovar-first-picture >/dev/null

# compat: on one thread, for a browser without WebAssembly's exceptions or
# SIMD (the other two use both).
for variant in single threads compat; do
  threads=OFF compat=OFF
  [ "$variant" = threads ] && threads=ON
  [ "$variant" = compat ] && compat=ON
  # FreeType is looked up anew: a tree configured with another build of the
  # library would keep its cached paths.
  emcmake cmake -S . -B "build-web/$variant" -U 'FREETYPE_*' -DCMAKE_BUILD_TYPE=Release -DLUMOVAR_WEB_THREADS=$threads \
    -DLUMOVAR_WEB_COMPAT=$compat \
    -DCMAKE_FIND_ROOT_PATH="$libs/prefix" -DCMAKE_PREFIX_PATH="$libs/prefix" >/dev/null
done
cmake --build build-web/single -j"$jobs" --target lumovar-web lumovar-web-trap
cmake --build build-web/threads -j"$jobs" --target lumovar-web lumovar-cli
cmake --build build-web/compat -j"$jobs" --target lumovar-web

page=build-web/lumovar-web
rm -rf "$page"
mkdir -p "$page"
cp platform/web/index.html platform/web/{check,syntax,page,fit,loupe,touch,speech,keys,focus,first-picture,kept-picture,isolate,offline,storage,worker}.js \
  platform/web/manifest.webmanifest "$page/"
cp build-web/single/game/lumovar-web.{js,wasm} "$page/"
cp build-web/threads/game/lumovar-web-threads.{js,wasm,worker.js} "$page/"
cp build-web/compat/game/lumovar-web-compat.{js,wasm} "$page/"
./scripts/web-font.sh "$page" >/dev/null
# The game's first picture, drawn by the game from the page's own font.
build/game/lumovar-first-picture "$page/cell-font.ttf" "$page/first-picture.bin"
for size in 16 32 48 180 192 512; do
  build/screen/icon/lumovar-icon "$size" "$page/icon-$size.png"
done
build/screen/icon/lumovar-icon --maskable 512 "$page/icon-maskable-512.png"
cp "$libs/licenses/LICENSE-FreeType.txt" "$page/"
# The C and C++ runtimes that Emscripten links into the program.
cp /usr/share/doc/emscripten/copyright "$page/LICENSE-Emscripten.txt"
sed "s/@VERSION@/$version/g" platform/web/README.txt.in >"$page/README.txt"
# The service worker, last: it keeps every other file of this build.
python3 scripts/web-sw.py "$page" "$version"

rm -f build-web/lumovar-*-web.zip
zip="build-web/lumovar-$version-web.zip"
/usr/bin/python3 scripts/pack-zip.py "$page" "$zip"

cp build-web/threads/tools/lumovar-cli.{js,wasm,worker.js} build-web/
# For the page's tests, outside the page: its one-thread program with a trap
# in the middle of a game.
mkdir -p build-web/test-hooks
cp build-web/single/game/lumovar-web-trap.{js,wasm} build-web/test-hooks/

echo "$PWD/$page/"
echo "$PWD/$zip"
