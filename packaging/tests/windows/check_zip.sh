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

# One commit, one zip: packed again from a copy written in another order,
# with other times and modes, it gives the same bytes; its entries are
# sorted and dated the release date; the programs carry no link time.
: "${LUMOVAR_SOURCE_DIR:?}" "${LUMOVAR_RELEASE_DATE:?}"
copy=$wine_scratch/again/$folder
mkdir -p "$copy"
stamp=400000000
for file in $(ls "$dir" | LC_ALL=C sort -r); do
  cp "$dir/$file" "$copy/$file"
  chmod $((stamp % 2 ? 600 : 755)) "$copy/$file"
  touch -d "@$stamp" "$copy/$file"
  stamp=$((stamp + 86400 * 97 + 1))
done
/usr/bin/python3 "$LUMOVAR_SOURCE_DIR/scripts/pack-zip.py" --date "$LUMOVAR_RELEASE_DATE" "$copy" "$wine_scratch/again.zip" ||
  fail "cannot pack the zip again"
cmp -s "$windows_zip" "$wine_scratch/again.zip" || fail "packed again from a shuffled copy, the zip has other bytes"
entries=$(/usr/bin/python3 -c '
import sys, zipfile
for e in zipfile.ZipFile(sys.argv[1]).infolist():
    print("%s %04d-%02d-%02d %02d:%02d:%02d %o" % ((e.filename,) + e.date_time + (e.external_attr >> 16,)))
' "$windows_zip")
names=$(cut -d' ' -f1 <<<"$entries")
[ "$names" = "$(LC_ALL=C sort <<<"$names")" ] || fail "the zip's entries are not sorted:
$names"
dates=$(cut -d' ' -f2,3 <<<"$entries" | sort -u)
[ "$dates" = "$LUMOVAR_RELEASE_DATE 00:00:00" ] || fail "the zip's entries are dated $dates, not $LUMOVAR_RELEASE_DATE"
modes=$(grep -v '/ ' <<<"$entries" | cut -d' ' -f4 | sort -u)
[ "$modes" = 100644 ] || fail "the zip's files have the modes $modes, not 100644 alone"
for exe in lumovar.exe lumovar-cli.exe; do
  TZ=UTC x86_64-w64-mingw32-objdump -p "$dir/$exe" | grep -qx 'Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' ||
    fail "$exe carries a time in its header: $(x86_64-w64-mingw32-objdump -p "$dir/$exe" | grep Time/Date)"
done
# FreeType's licence asks the documentation for this credit.
grep -qF 'based in part on the work of the FreeType Team' "$dir/README.txt" ||
  fail "README.txt lacks FreeType's credit line (based in part on the work of the FreeType Team)"
finish
