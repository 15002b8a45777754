#!/usr/bin/env bash
# The installed game starts under Xvfb and shows its window.
. "$(dirname "$0")/lib.sh"
if [ "$LUMOVAR_HAVE_GAME" != 1 ]; then
  echo "SKIP: the game executable 'lumovar' is not built in this tree yet"
  exit 77
fi
need xvfb-run xvfb
need xauth xauth
need xdotool xdotool
need xwininfo x11-utils
need import imagemagick
need xprop x11-utils
exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$(dirname "$0")/installed_game_session.sh"
