#!/usr/bin/env bash
# Starts the game from a build folder.
set -euo pipefail
build=${1:-build}
if [ -x "$build/game/lumovar" ]; then
  exec "$build/game/lumovar"
fi
# The window does not exist yet: show the engine instead.
echo "The game window is not built yet; showing the engine's view of the starting position instead."
start=000000000000000000000000000000000000000000000021200000000001210000000000000000000000000000000000000000000000
exec "$build/tools/lumovar-cli" moves "$start"
