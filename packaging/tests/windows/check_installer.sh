#!/usr/bin/env bash
# The installer, under Wine in a fresh prefix: a silent install puts the
# programs into Program Files with a Start-menu shortcut and an entry in
# Add/Remove Programs; the installed lumovar-cli.exe runs; a silent uninstall
# takes every file and the entry away again.
# Environment: those of wine_lib.sh.
. "$(dirname "$0")/wine_lib.sh"
wine_start
wine() { "$LUMOVAR_WINE" "$@"; }
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/Lumovar
shortcut=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Lumovar.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumovar'
# What a prefix holds, leaving out its scratch folders and Wine's own logs.
listing() {
  (cd "$drive_c" && find . -path ./windows/temp -prune -o -path './users/*/AppData/Local/Temp' -prune -o \
     -path './users/*/Temp' -prune -o -print | LC_ALL=C sort)
}
listing >"$wine_scratch/before.txt"

cp "$windows_setup" "$wine_scratch/setup.exe"
status=0
wine "$wine_scratch/setup.exe" /S || status=$?
wine_wait_programs
[ "$status" = 0 ] || fail "the silent install ended with status $status"

# Exactly the packaged files and the uninstaller.
want=$( (tr ' ' '\n' <"$windows_files"; echo uninstall.exe) | grep . | LC_ALL=C sort)
got=$(cd "$installed" 2>/dev/null && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "Program Files\\Lumovar holds
$got
where it should hold
$want"

version=$(wine "C:\\Program Files\\Lumovar\\lumovar-cli.exe" --version) || fail "the installed lumovar-cli.exe --version failed"
[ "$version" = "lumovar-cli $PROJECT_VERSION" ] || fail "the installed lumovar-cli.exe --version says '$version'"
echo "installed: $version"

[ -f "$shortcut" ] || fail "no Start-menu shortcut $shortcut"
grep -aq 'lumovar\.exe' "$shortcut" 2>/dev/null || fail "the Start-menu shortcut does not lead to lumovar.exe"

entry=$(wine reg query "$key" 2>&1 | tr -d '\r')
echo "$entry"
while IFS='|' read -r name value; do
  printf '%s\n' "$entry" | grep -qE "^ +$name +REG_SZ +$value\$" || fail "Add/Remove Programs: no $name $value"
done <<TABLE
DisplayName|Lumovar
DisplayVersion|$PROJECT_VERSION
Publisher|The Lumovar developers
UninstallString|"C:\\\\Program Files\\\\Lumovar\\\\uninstall.exe"
TABLE

status=0
wine "C:\\Program Files\\Lumovar\\uninstall.exe" /S || status=$?
# The uninstaller runs on from a copy of itself; wait for it.
wine_wait_programs
[ "$status" = 0 ] || fail "the silent uninstall ended with status $status"
[ ! -e "$installed" ] || fail "the uninstall left $(cd "$installed" && find . -mindepth 1 | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the uninstall left the Start-menu shortcut"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall left the Add/Remove Programs entry"
listing >"$wine_scratch/after.txt"
left=$(comm -13 "$wine_scratch/before.txt" "$wine_scratch/after.txt")
[ -z "$left" ] || fail "files left behind in the prefix:
$left"
finish
