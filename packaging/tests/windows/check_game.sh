#!/usr/bin/env bash
# lumovar.exe from the portable zip, under Wine in Xvfb, passes the game's
# end-to-end checks (game/tests/e2e_test.sh) against the same reference
# pictures as the Linux build:
#   check_game.sh window | play | keys | wm-close | busy | no-font
# busy runs the Windows build's lumovar_e2e_slow.exe (every search held for
# seconds) from the same folder; no-font runs the game without ipag.ttf
# beside it (a fresh prefix has no MS Gothic): the message box, then exit
# status 1.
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
slow=$LUMOVAR_WINDOWS_BUILD/game/lumovar_e2e_slow.exe
[ -f "$slow" ] || { echo "FAIL $slow is missing; make it with ./scripts/package-windows.sh"; exit 1; }
cp "$slow" "$dir/"
LUMOVAR_GAME=$(wine_wrapper "$dir/lumovar.exe")
LUMOVAR_GAME_SLOW=$(wine_wrapper "$dir/lumovar_e2e_slow.exe")
export LUMOVAR_GAME LUMOVAR_GAME_SLOW
if [ "$case_name" = no-font ]; then
  rm "$dir/ipag.ttf"
  [ ! -e "$WINEPREFIX/drive_c/windows/Fonts/msgothic.ttc" ] || { echo "FAIL the prefix has MS Gothic"; exit 1; }
  export LUMOVAR_E2E_NO_FONT_GAME=$LUMOVAR_GAME LUMOVAR_E2E_FONT_HINT=ipag.ttf
fi
bash "$LUMOVAR_SOURCE_DIR/game/tests/e2e_test.sh" "$case_name"
