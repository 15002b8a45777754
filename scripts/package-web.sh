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

# The icons are drawn by lumovar-icon, which runs here: the native build's.
# A native tree made here needs no test libraries; one that exists keeps its
# own settings.
native=()
[ -f build/CMakeCache.txt ] || native=(-DLUMOVAR_TESTS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${native[@]}" >/dev/null
cmake --build build -j"$jobs" --target lumovar-icon >/dev/null

for variant in single threads; do
  threads=OFF
  [ "$variant" = threads ] && threads=ON
  emcmake cmake -S . -B "build-web/$variant" -DCMAKE_BUILD_TYPE=Release -DLUMOVAR_WEB_THREADS=$threads \
    -DCMAKE_FIND_ROOT_PATH="$libs/prefix" -DCMAKE_PREFIX_PATH="$libs/prefix" >/dev/null
done
cmake --build build-web/single -j"$jobs" --target lumovar-web lumovar-web-trap
cmake --build build-web/threads -j"$jobs" --target lumovar-web lumovar-cli

page=build-web/lumovar-web
rm -rf "$page"
mkdir -p "$page"
cp platform/web/index.html platform/web/{check,syntax,page,fit,loupe,touch,speech,keys,focus,offline,storage,worker}.js platform/web/manifest.webmanifest "$page/"
cp build-web/single/game/lumovar-web.{js,wasm} "$page/"
cp build-web/threads/game/lumovar-web-threads.{js,wasm,worker.js} "$page/"
./scripts/web-font.sh "$page" >/dev/null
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
