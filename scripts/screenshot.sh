#!/usr/bin/env bash
# Takes the README's screenshot of a game in progress from the real window:
# starts the game under Xvfb, makes player 2 a person too, starts a game and
# plays twelve fixed moves with the mouse, then captures the window.
#   scripts/screenshot.sh [GAME [OUT.png]]
# defaults: build/game/lumovar and docs/screenshot.png. Moves between people
# involve no randomness, so the picture changes only when the drawing does.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/game/lumovar}
out=${2:-docs/screenshot.png}
[ -x "$game" ] || { echo "screenshot: no game at $game (build it first)" >&2; exit 1; }
for tool in xvfb-run xauth xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (scripts/deps.sh test installs it)" >&2; exit 1; }
done

if [ -z "${LUMOVAR_SCREENSHOT_IN_XVFB:-}" ]; then
  LUMOVAR_SCREENSHOT_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$out"
fi

export MESA_SHADER_CACHE_DISABLE=true
"$game" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lumovar$' | head -1)
[ -n "$id" ] || { echo "screenshot: the game showed no window" >&2; exit 1; }

click() {  # x y, in window coordinates
  xdotool mousemove --window "$id" "$1" "$2"
  sleep 0.1
  xdotool click 1
}
# Centre of a cell: columns are 26 pixels apart from x = 22, rows 39 from y = 22.
click_cell() { click $((26 * ($1 % 19) + 22)) $((39 * ($1 / 19) + 42)); }
pixel() { import -window "$id" -crop 1x1+"$1"+"$2" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}'; }
# Waits for a person's turn: the swatch before "TURN !" in the message area
# shows the player's colour once the turn has started and the game waits for
# the mouse, so a slow machine only makes this take longer.
await_turn() {
  local want='#5A5AF6'
  [ "$1" = 2 ] && want='#F65A5A'
  for _ in $(seq 150); do
    [ "$(pixel 552 284)" = "$want" ] && return 0
    sleep 0.1
  done
  echo "screenshot: player $1's turn did not come" >&2
  exit 1
}

click 565 351   # player 2's person button
click 630 412   # the top command button: start the game
player=1
# Blue and red in turn, no passes among these moves.
for cell in 102 83 121 85 84 106 87 65 64 66 82 125; do
  await_turn "$player"
  click_cell "$cell"
  player=$((3 - player))
done
await_turn "$player"
# The pointer rests on an empty corner of the board, where it marks nothing.
xdotool mousemove --window "$id" 20 500
sleep 0.5

mkdir -p "$(dirname "$out")"
tmp=$out.tmp.png
# No time stamps in the file, so an unchanged picture leaves git clean.
import -window "$id" -strip -define png:exclude-chunks=date,time "$tmp"
mv "$tmp" "$out"
echo "screenshot: wrote $out"
