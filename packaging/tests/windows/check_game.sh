#!/usr/bin/env bash
# lumovar.exe from the portable zip, under Wine in Xvfb, passes the game's
# end-to-end checks (game/tests/e2e_test.sh) against the same reference
# pictures as the Linux build:
#   check_game.sh window | play | wm-close | no-font
# no-font runs it without ipag.ttf beside it (a fresh prefix has no MS
# Gothic): the message box, then exit status 1.
# Environment (set by CTest): LUMOVAR_SOURCE_DIR, the LUMOVAR_E2E_* of the
# end-to-end test, and those of wine_lib.sh.
set -u
case_name=${1:?which check}
if [ -z "${LUMOVAR_E2E_INNER:-}" ]; then
  export LUMOVAR_E2E_INNER=1 MESA_SHADER_CACHE_DISABLE=true
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
. "$(dirname "$0")/wine_lib.sh"
: "${LUMOVAR_SOURCE_DIR:?}"
wine_start
dir=$(unpack_zip "$wine_scratch/zip")
export LUMOVAR_WINE_PROGRAM=$dir/lumovar.exe
export LUMOVAR_GAME=$(dirname "$0")/wine_program.sh
# The slow-search build exists only natively; no check here uses it.
export LUMOVAR_GAME_SLOW=$LUMOVAR_GAME
if [ "$case_name" = no-font ]; then
  rm "$dir/ipag.ttf"
  [ ! -e "$WINEPREFIX/drive_c/windows/Fonts/msgothic.ttc" ] || { echo "FAIL the prefix has MS Gothic"; exit 1; }
  export LUMOVAR_E2E_NO_FONT_GAME=$LUMOVAR_GAME LUMOVAR_E2E_FONT_HINT=ipag.ttf
fi
bash "$LUMOVAR_SOURCE_DIR/game/tests/e2e_test.sh" "$case_name"
