#!/usr/bin/env bash
# The menu entry passes desktop-file-validate and holds what a desktop needs to
# list and start the game.
. "$(dirname "$0")/lib.sh"
need desktop-file-validate desktop-file-utils
entry=$LUMOVAR_PACKAGE_DIR/$LUMOVAR_APP_ID.desktop

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $entry"
[ -z "$report" ] || fail "desktop-file-validate reports: $report"

value() { sed -n "s/^$1=//p" "$entry"; }
while IFS='|' read -r key want; do
  got=$(value "$key")
  [ "$got" = "$want" ] || fail "$key='$got', want '$want'"
done <<TABLE
Type|Application
Name|Lumovar
Exec|lumovar
Icon|$LUMOVAR_APP_ID
Categories|Game;BoardGame;
Terminal|false
StartupNotify|true
TABLE
for key in Comment Keywords; do
  [ -n "$(value "$key")" ] || fail "$key is missing or empty"
done
[ "$(value Comment | wc -l)" = 1 ] || fail "Comment must be one line"
finish
