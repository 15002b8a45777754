#!/usr/bin/env bash
# Starts the game from a build folder.
set -euo pipefail
build=${1:-build}
exec "$build/game/lumovar"
