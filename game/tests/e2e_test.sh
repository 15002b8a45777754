#!/usr/bin/env bash
# End-to-end tests of the real game window under Xvfb, driven by xdotool.
#   e2e_test.sh window | play | keys | wm-close | busy | no-gl | no-font | no-display
# Environment (set by CTest): LUMOVAR_GAME (the game), LUMOVAR_GAME_SLOW (the
# game with slow searches), LUMOVAR_E2E_REFERENCE (the picture maker), LUMOVAR_E2E_X (the small X client), LUMOVAR_E2E_DIR (a
# folder for screenshots and reference pictures).
set -euo pipefail

case_name=${1:?which test}
: "${LUMOVAR_GAME:?}" "${LUMOVAR_GAME_SLOW:?}" "${LUMOVAR_E2E_REFERENCE:?}" "${LUMOVAR_E2E_X:?}" "${LUMOVAR_E2E_DIR:?}"

if [ "$case_name" = no-display ]; then
  # No display at all: a clear message and status 1, never a silent success.
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" \
    timeout 20 "$LUMOVAR_GAME" >"$runtime/out" 2>"$runtime/err" || status=$?
  echo "status $status; stderr: $(cat "$runtime/err")"
  [ "$status" -eq 1 ] || { echo "FAIL: expected status 1"; exit 1; }
  grep -qi 'display' "$runtime/err" || { echo "FAIL: the message does not mention the display"; exit 1; }
  exit 0
fi

if [ -z "${LUMOVAR_E2E_INNER:-}" ]; then
  export LUMOVAR_E2E_INNER=1 MESA_SHADER_CACHE_DISABLE=true
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

work="$LUMOVAR_E2E_DIR/$case_name"
rm -rf "$work"
mkdir -p "$work"
"$LUMOVAR_E2E_REFERENCE" "$work" || { echo "FAIL: reference pictures"; exit 1; }

game_pid=
wid=
cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then kill "$game_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -n "$wid" ] && timeout 20 import -window "$wid" "$work/failure.png" 2>/dev/null || true
  exit 1
}

start_game() {  # [binary]
  "${1:-$LUMOVAR_GAME}" >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lumovar$' | head -n 1) || fail "no window titled Lumovar"
  [ -n "$wid" ] || fail "no window titled Lumovar"
}

shot() { timeout 20 import -window "$wid" "$1"; }

# The number of pixels that differ between two pictures in a region WxH+X+Y.
differing() {
  compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 | awk '{print int($1)}' || true
}

region_is() {  # picture, reference, region
  [ "$(differing "$1" "$2" "$3")" = 0 ]
}

# Polls a condition (a command) until it holds or the timeout passes.
wait_for() {
  local timeout=$1 what=$2
  shift 2
  local end=$((SECONDS + timeout))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for $what"
    sleep 0.2
  done
}

screen_region_is() {  # reference, region
  shot "$work/now.png" && region_is "$work/now.png" "$1" "$2"
}

screen_pixel_is() {  # x y RRGGBB
  shot "$work/now.png" && convert "$work/now.png" -crop "1x1+$1+$2" -depth 8 txt:- | grep -qi "#$3"
}

screen_region_differs() {
  shot "$work/now.png" && ! region_is "$work/now.png" "$1" "$2"
}

click() {  # x y [button]; the move first, for the hover code
  xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"
}

# Waits up to $1 seconds for the game to end and checks its exit status.
expect_exit() {
  local end=$((SECONDS + $1)) status=0
  while kill -0 "$game_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || fail "the game did not end ($2)"
    sleep 0.1
  done
  wait "$game_pid" || status=$?
  game_pid=
  [ "$status" = 0 ] || fail "exit status $status ($2)"
  echo "exit status 0 ($2)"
}

readonly WHOLE=768x512+0+0
readonly MESSAGES=216x116+528+260
readonly CAPTIONS=192x64+544+400
readonly COUNTER1=104x48+608+40
readonly LINE0=192x32+540+272
readonly LINE2=192x32+540+336
readonly TOP="620 412" BOTTOM="620 452"
kind_button() { echo "$((553 + 25 * $2 + 4)) $((317 + 28 * ($1 - 1) + 6))"; }

case "$case_name" in
  window)
    start_game
    geometry=$(xwininfo -id "$wid")
    echo "$geometry" | grep -q 'Width: 768' || fail "width: $geometry"
    echo "$geometry" | grep -q 'Height: 512' || fail "height: $geometry"
    hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
    echo "$hints"
    echo "$hints" | grep -q 'minimum size: 768 by 512' || fail "no minimum size 768 x 512"
    echo "$hints" | grep -q 'maximum size: 768 by 512' || fail "no maximum size 768 x 512"
    xprop -id "$wid" WM_NAME | grep -q '"Lumovar"' || fail "WM_NAME"
    # The first screen, pixel for pixel, strip included.
    wait_for 10 "the first screen" screen_region_is "$work/first.png" "$WHOLE"
    # Covered and uncovered, it paints its picture back.
    "$LUMOVAR_E2E_X" cover "$wid" 300 || fail "the window did not repaint after being covered"
    # "Ｅ Ｎ Ｄ", then "Ｙ Ｅ Ｓ": the window closes with status 0.
    click $BOTTOM
    click $TOP
    expect_exit 20 "Ｙ Ｅ Ｓ in setup"
    ;;

  play)
    start_game
    wait_for 10 "the first screen" screen_region_is "$work/first.png" "$WHOLE"
    # Player 2 at level 1, then "ＧＡＭＥ": the game starts, player 1 to move.
    click $(kind_button 2 2)
    click $TOP
    wait_for 10 "the game to start" screen_region_is "$work/started.png" "$MESSAGES"
    wait_for 10 "the game's captions" screen_region_is "$work/started.png" "$CAPTIONS"
    # A human placement at cell 102 changes player 1's counter.
    click 204 230
    wait_for 10 "player 1's counter to change" screen_region_differs "$work/started.png" "$COUNTER1"
    # "NEW GAME", "Ｙ Ｅ Ｓ": back to setup.
    click $TOP
    click $TOP
    wait_for 10 "setup" screen_region_is "$work/first.png" "$CAPTIONS"
    # Both players the computer at level 0: the game plays itself to its end.
    click $(kind_button 1 1)
    click $(kind_button 2 1)
    click $TOP
    wait_for 180 "END GAME !!" screen_region_is "$work/over.png" "$LINE0"
    wait_for 5 "NEW GAME ?" screen_region_is "$work/over.png" "$LINE2"
    cp "$work/now.png" "$work/game-over.png"
    click $BOTTOM
    click $TOP
    expect_exit 20 "Ｅ Ｎ Ｄ, Ｙ Ｅ Ｓ after the game"
    ;;

  keys)
    # The whole game by keys: the keys move the game's pointer to a target
    # and press there. Tab steps through the board, player 1's buttons,
    # player 2's buttons and the commands (kind-and-level buttons in setup
    # only).
    start_game
    wait_for 10 "the first screen" screen_region_is "$work/first.png" "$WHOLE"
    xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"
    keys() { xdotool key --delay 50 "$@"; sleep 0.3; }
    # Onto "ＧＡＭＥ": the focus mark rings it, over the picture only; a mouse
    # move takes the pointer back and the mark goes (and the button's hover
    # mark with the pointer).
    keys Tab Tab Tab
    wait_for 10 "the focus mark on ＧＡＭＥ" screen_pixel_is 534 412 FFFF00
    cp "$work/now.png" "$work/mark-on-button.png"
    xdotool mousemove --window "$wid" 100 500
    wait_for 10 "the mark to go on a mouse move" screen_region_is "$work/first.png" "$WHOLE"
    # Back to player 2's buttons, two right to level 1, Enter; Tab to
    # "ＧＡＭＥ" (the keys go on from where they left the pointer), Enter: player
    # 1, a human, to move, as the reference clicked it.
    keys shift+Tab Right Right Return Tab Return
    wait_for 10 "the game to start" screen_region_is "$work/started.png" "$MESSAGES"
    # The picture is the game's, the ring round "ＧＡＭＥ" aside.
    region_is "$work/now.png" "$work/started.png" 768x396+0+0 || fail "the started game differs above the commands"
    region_is "$work/now.png" "$work/started.png" 768x84+0+428 || fail "the started game differs below ＧＡＭＥ"
    # To the board (the kind-and-level buttons are skipped now), two cells
    # left of the middle: cell 102, where player 1 may place. The pointer
    # leaves "ＧＡＭＥ", whose hover arrow goes; nothing else changes but the
    # ring inside the cell.
    keys Tab Left Left
    wait_for 10 "the focus mark on cell 102" screen_pixel_is 204 219 FFFF00
    cp "$work/now.png" "$work/mark-on-cell.png"
    region_is "$work/now.png" "$work/started.png" 768x217+0+0 || fail "the keys changed the picture above the cell"
    region_is "$work/now.png" "$work/started.png" 512x255+0+257 || fail "the keys changed the board below the cell"
    screen_region_differs "$work/started.png" 12x24+528+400 || fail "the hover arrow of ＧＡＭＥ stayed"
    keys space
    wait_for 10 "player 1's counter to change" screen_region_differs "$work/started.png" "$COUNTER1"
    # Escape asks "Ｅ Ｎ Ｄ？" as a right press does; Tab to the commands, Down to
    # " Ｎ  Ｏ ", Enter: the game goes on.
    keys Escape
    wait_for 10 "Ｅ Ｎ Ｄ？" screen_region_is "$work/prompt.png" "$CAPTIONS"
    keys Tab Down Return
    wait_for 10 "NEW GAME again on the top button" screen_region_is "$work/started.png" 192x24+544+400
    # "NEW GAME", "Ｙ Ｅ Ｓ" (the top button, Up from the bottom one): setup.
    keys Up Return
    keys Return
    wait_for 10 "setup" screen_region_is "$work/first.png" "$LINE0"
    # Player 1 the computer at level 0 (one button right of the human's),
    # then "ＧＡＭＥ": the computers play to the result.
    keys Tab Tab Right Return Tab Tab Return
    wait_for 180 "END GAME !!" screen_region_is "$work/over.png" "$LINE0"
    wait_for 5 "NEW GAME ?" screen_region_is "$work/over.png" "$LINE2"
    # Escape, then "Ｙ Ｅ Ｓ" (the top command, where the keys are): the window
    # closes.
    keys Escape
    keys Return
    expect_exit 20 "Escape, Ｙ Ｅ Ｓ by keys after the game"
    ;;

  wm-close)
    start_game
    wait_for 10 "the first screen" screen_region_is "$work/first.png" "$WHOLE"
    click $(kind_button 1 1)
    click $TOP
    # While the computers play (the timer running), the window manager's close.
    wait_for 10 "the game to run" screen_region_differs "$work/first.png" "$COUNTER1"
    "$LUMOVAR_E2E_X" delete "$wid"
    expect_exit 20 "WM_DELETE_WINDOW while the timer runs"
    ;;

  busy)
    # The game built with every search held for 8 s while it calls the
    # progress hook, as a deep search does. Meanwhile the window answers the
    # desktop's pings and repaints itself, nothing of the game changes, and a
    # press or a close request waits until the search is over.
    start_game "$LUMOVAR_GAME_SLOW"
    wait_for 10 "the first screen" screen_region_is "$work/first.png" "$WHOLE"
    xdotool mousemove --window "$wid" 100 500
    arrow=$("$LUMOVAR_E2E_X" cursor)
    click $(kind_button 1 2)
    click $(kind_button 2 2)
    click $TOP
    wait_for 10 "THINKING..." screen_region_differs "$work/first.png" "$MESSAGES"
    xdotool mousemove --window "$wid" 100 500
    sleep 0.3
    hourglass=$("$LUMOVAR_E2E_X" cursor)
    echo "arrow: $arrow; hourglass: $hourglass"
    [ "$hourglass" != "$arrow" ] || fail "no hourglass during the search"
    shot "$work/thinking.png"
    for i in 1 2 3; do
      delay=$("$LUMOVAR_E2E_X" ping "$wid" 500) || fail "ping $i during the search: $delay"
      echo "ping $i answered in $delay ms"
    done
    "$LUMOVAR_E2E_X" cover "$wid" 300 || fail "the window did not repaint during the search"
    shot "$work/still.png"
    region_is "$work/thinking.png" "$work/still.png" "$WHOLE" || fail "the picture changed during the search"
    # A right press during the search is handled after it, in the animation:
    # the placement is on the screen, and "Ｅ Ｎ Ｄ？" holds the rest.
    click 100 500 3
    shot "$work/still.png"
    region_is "$work/thinking.png" "$work/still.png" "$WHOLE" || fail "the press was handled during the search"
    wait_for 10 "Ｅ Ｎ Ｄ？ after the search" screen_region_is "$work/prompt.png" "$MESSAGES"
    region_is "$work/now.png" "$work/prompt.png" "$CAPTIONS" || fail "captions of the prompt"
    ! region_is "$work/now.png" "$work/thinking.png" "$COUNTER1" || fail "no placement before the prompt"
    # " Ｎ  Ｏ ": the animation goes on under the arrow with a small hourglass,
    # then player 2's search starts under the hourglass.
    "$LUMOVAR_E2E_X" cursors 2500 >"$work/cursors.txt" &
    watcher=$!
    sleep 0.2
    click $BOTTOM
    wait "$watcher" || fail "could not watch the cursor"
    echo "cursors seen around the answer:"
    cat "$work/cursors.txt"
    # The arrow with a small hourglass is the program's own 32 x 32 picture,
    # unlike the system's arrow and its hourglass (the watch).
    grep -q '^32x32 hot 0,0 ' "$work/cursors.txt" || fail "no arrow with a small hourglass"
    grep -v -x -F "$arrow" "$work/cursors.txt" | grep -v '^32x32 hot 0,0 ' | grep -q . ||
      fail "no hourglass for player 2's search"
    # A close request during the search waits for it.
    shot "$work/thinking2.png"
    "$LUMOVAR_E2E_X" delete "$wid"
    sleep 1
    kill -0 "$game_pid" 2>/dev/null || fail "the window closed during the search"
    shot "$work/still2.png"
    region_is "$work/thinking2.png" "$work/still2.png" "$WHOLE" || fail "the picture changed during the search"
    expect_exit 20 "WM_DELETE_WINDOW during the search"
    ;;

  no-gl)
    # The game draws no OpenGL: once its first screen is up, no GL, EGL, DRI
    # or LLVM library may be mapped into it (they cost about 60 MiB and
    # 100 ms at every start).
    start_game
    wait_for 10 "the first screen" screen_region_is "$work/first.png" "$WHOLE"
    cp "/proc/$game_pid/maps" "$work/maps.txt" || fail "cannot read the game's memory map"
    libraries=$(awk '$6 ~ /\// {print $6}' "$work/maps.txt" | sort -u)
    echo "$(echo "$libraries" | grep -c .) files mapped"
    # SDL itself links libdrm, libgbm and libwayland-egl (small, no driver);
    # what its OpenGL probe would add is the GL dispatch, a DRI driver and LLVM.
    gl=$(echo "$libraries" | grep -E '/lib(GL|EGL|OpenGL|glapi|LLVM)[^/]*$|_dri\.so|/dri/' || true)
    [ -z "$gl" ] || fail "graphics driver libraries are mapped: $(echo $gl)"
    click $BOTTOM
    click $TOP
    expect_exit 20 "Ｙ Ｅ Ｓ in setup"
    ;;

  no-font)
    # A display but no usable font: the reason in a message box and on
    # standard error, and status 1 once the box is dismissed.
    cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$work/font-cache</cachedir></fontconfig>
CONF
    # LUMOVAR_E2E_NO_FONT_GAME, when set, is a game that finds no font by
    # itself, and LUMOVAR_E2E_FONT_HINT what its message must name.
    FONTCONFIG_FILE="$work/fonts.conf" "${LUMOVAR_E2E_NO_FONT_GAME:-$LUMOVAR_GAME}" \
      >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    box_shown() {
      box=
      for w in $(xwininfo -root -tree | awk '/"Lumovar"/ {print $1}'); do
        xwininfo -id "$w" | grep -q IsViewable && box=$w
      done
      [ -n "$box" ]
    }
    wait_for 10 "the message box" box_shown
    import -window "$box" "$work/message-box.png"
    hint=${LUMOVAR_E2E_FONT_HINT:-fonts-ipafont-gothic}
    grep -qF "$hint" "$work/game.err" || fail "standard error does not name $hint"
    eval "$(xwininfo -id "$box" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}')"
    xdotool mousemove $((x + 20)) $((y + 20)) key Return
    end=$((SECONDS + 10))
    while kill -0 "$game_pid" 2>/dev/null; do
      [ "$SECONDS" -lt "$end" ] || fail "the game did not end after the message box"
      sleep 0.1
    done
    status=0
    wait "$game_pid" || status=$?
    game_pid=
    echo "status $status; stderr: $(cat "$work/game.err")"
    [ "$status" = 1 ] || fail "exit status $status after a failed start"
    ;;

  *)
    echo "unknown test $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
