#!/usr/bin/env bash
# Runs inside xvfb-run (see check_installed_game_starts.sh): starts the
# installed game, checks its window and ends it.
. "$(dirname "$0")/lib.sh"
export MESA_SHADER_CACHE_DISABLE=true
work=$LUMOVAR_PACKAGE_DIR/installed-game-test
rm -rf "$work" && mkdir -p "$work"

"$LUMOVAR_PREFIX/bin/lumovar" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT

id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lumovar$' 2>/dev/null | head -1)
if [ -z "$id" ]; then
  fail "the installed game showed no window named Lumovar within 20 s"
  cat "$work/stderr.txt"
  finish
fi

info=$(xwininfo -id "$id")
width=$(sed -n 's/^ *Width: //p' <<<"$info")
height=$(sed -n 's/^ *Height: //p' <<<"$info")
[ "$width x $height" = "768 x 512" ] || fail "client area $width x $height, want 768 x 512"

# What the window shows: the first screen, not an empty surface; the strip at
# the right edge starts in the backdrop's green.
import -window "$id" "$work/window.png" || fail "cannot take a picture of the window"
colours=$(identify -format '%k' "$work/window.png")
[ "${colours:-0}" -gt 8 ] || fail "the window shows only $colours colour(s)"
strip=$(import -window "$id" -crop 1x1+764+256 -depth 8 txt:- | tail -1)
[[ $strip == *"#005200"* ]] || fail "strip pixel (764, 256) is '$strip', want #005200"

# The window's icon is the picture installed for the menu: DrawAppIcon at the
# size the game chose.
icon=$(xprop -id "$id" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = //p')
if [ -z "$icon" ]; then
  fail "the window has no icon (_NET_WM_ICON)"
else
  size=${icon%%,*}
  [ "$icon" = "$("$LUMOVAR_ICON_TOOL" --cardinals "$size")" ] ||
    fail "the window's ${size}x$size icon is not the application icon"
fi

# SDL turns SIGTERM into a quit request: the game closes and ends with 0.
kill -TERM "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  fail "the game did not end within 5 s of a quit request"
else
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "the game ended with status $status, want 0"
fi
trap - EXIT
finish
