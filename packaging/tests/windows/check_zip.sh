#!/usr/bin/env bash
# The portable zip holds exactly the packaged files in one folder named after
# the version; its programs need no DLL beyond those of Windows itself, and
# the game carries its icon, version record and manifest.
# Environment: those of wine_lib.sh.
. "$(dirname "$0")/wine_lib.sh"
folder=lumovar-$PROJECT_VERSION-win64
want=$( (echo "$folder/"; tr ' ' '\n' <"$windows_files" | grep . | sed "s|^|$folder/|") | LC_ALL=C sort)
got=$(cmake -E tar tf "$windows_zip" | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "the zip holds
$got
where it should hold
$want"
for file in lumovar.exe lumovar-cli.exe ipag.ttf README.txt LICENSE-ipag.txt LICENSE-SDL2.txt \
            LICENSE-FreeType.txt LICENSE-libpng.txt LICENSE-zlib.txt; do
  grep -qxF "$folder/$file" <<<"$got" || fail "the zip lacks $file"
done

dir=$(unpack_zip "$wine_scratch/zip")
# Each DLL an executable imports must be one that every Windows has.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|winmm|version|setupapi|msvcrt|cfgmgr32|ws2_32|shlwapi|comdlg32|comctl32|dinput8|hid)\.dll$'
for exe in lumovar.exe lumovar-cli.exe; do
  file "$dir/$exe" | grep -q 'PE32+ executable' || fail "$exe is not a 64-bit Windows executable"
  imports=$(x86_64-w64-mingw32-objdump -p "$dir/$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || fail "cannot read the imports of $exe"
  for dll in $imports; do
    [[ $dll =~ $system_dlls ]] || [[ $dll =~ ^api-ms-win- ]] || fail "$exe needs $dll, which is not in the zip"
  done
done
# The game as shipped carries its icon, version record and manifest.
x86_64-w64-mingw32-windres -J coff -i "$dir/lumovar.exe" -O rc -o "$wine_scratch/lumovar.rc" ||
  fail "cannot read the resources of lumovar.exe"
while IFS= read -r want; do
  grep -qF -- "$want" "$wine_scratch/lumovar.rc" || fail "lumovar.exe lacks the resource line: $want"
done <<TABLE
"MAINICON" 14 /* RT_GROUP_ICON */
VALUE "FileVersion", "$PROJECT_VERSION"
VALUE "ProductVersion", "$PROJECT_VERSION"
VALUE "FileDescription", "Lumovar for Windows"
VALUE "Translation", 0x411, 932
1 24 /* RT_MANIFEST */
level=""asInvoker""
TABLE
! grep -qE '<(dpiAware|dpiAwareness)[ >]' "$wine_scratch/lumovar.rc" || fail "lumovar.exe claims DPI awareness"
file "$dir/lumovar.exe" | grep -q '(GUI)' || fail "lumovar.exe is not a GUI program (a console would open)"
file "$dir/lumovar-cli.exe" | grep -q '(console)' || fail "lumovar-cli.exe is not a console program"
grep -q 'IPA Font License' "$dir/LICENSE-ipag.txt" || fail "LICENSE-ipag.txt is not the IPA Font License"
finish
