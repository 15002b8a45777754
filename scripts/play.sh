#!/usr/bin/env bash
# Builds Lumovar (installing what it needs first) and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec ./scripts/run-game.sh build
