#!/usr/bin/env bash
# Builds the game (installing what it needs first) and starts it. Only the
# game is built; ./scripts/test.sh builds the tests and tools as well.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh game
if [ -f build/CMakeCache.txt ]; then
  # Keep what the build folder was set up for (the tests, after test.sh).
  cmake -S . -B build
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMOVAR_TESTS=OFF
fi
cmake --build build -j"$(nproc)" --target lumovar
exec ./scripts/run-game.sh build
