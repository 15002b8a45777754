#!/usr/bin/env bash
# The generated resource script compiles with the MinGW resource compiler and
# holds MAINICON (every icon size) and the version record.
. "$(dirname "$0")/lib.sh"
windres=x86_64-w64-mingw32-windres
need $windres binutils-mingw-w64-x86-64
need cpp cpp
work=$LUMOVAR_PACKAGE_DIR/windres-test
rm -rf "$work" && mkdir -p "$work"

# Without the MinGW compiler installed, windres borrows the host's C
# preprocessor; the script uses nothing from the Windows headers.
$windres --preprocessor=cpp -i "$LUMOVAR_PACKAGE_DIR/lumovar.rc" -O res -o "$work/lumovar.res" ||
  { fail "windres cannot compile lumovar.rc to a .res"; finish; }
$windres --preprocessor=cpp -i "$LUMOVAR_PACKAGE_DIR/lumovar.rc" -O coff -o "$work/lumovar_rc.o" ||
  fail "windres cannot compile lumovar.rc to an object"
# Read the compiled resources back as a script.
$windres -J res -i "$work/lumovar.res" -O rc -o "$work/decompiled.rc" || { fail "windres cannot read lumovar.res"; finish; }
rc=$work/decompiled.rc

IFS=. read -r major minor patch tweak <<<"$PROJECT_VERSION"
numbers="$major, $minor, $patch, $tweak"
n_sizes=$(wc -w <<<"$LUMOVAR_ICON_SIZES")
while IFS= read -r want; do
  grep -qF -- "$want" "$rc" || fail "compiled resources lack: $want"
done <<TABLE
"MAINICON" 14 /* RT_GROUP_ICON */
Has $n_sizes elements.
LANGUAGE 17, 1
FILEVERSION $numbers
PRODUCTVERSION $numbers
BLOCK "041103A4"
VALUE "FileDescription", "Lumovar for Windows"
VALUE "ProductName", "Lumovar for Windows"
VALUE "FileVersion", "$PROJECT_VERSION"
VALUE "ProductVersion", "$PROJECT_VERSION"
VALUE "Translation", 0x411, 932
TABLE
# The manifest runs the game as the user and claims no DPI awareness (the
# window is stretched as a whole on a scaled display).
manifest=$(sed -n '/^1 24 /,/^END/p' "$rc")
[ -n "$manifest" ] || fail "no application manifest (resource 1 of type 24)"
grep -qF 'level=""asInvoker""' <<<"$manifest" || fail "the manifest does not run the game as the user"
! grep -qE '<(dpiAware|dpiAwareness)[ >]' <<<"$manifest" || fail "the manifest claims DPI awareness"
# Each icon image is a 32-bit bitmap of its size (first words: header size 40,
# width, doubled height).
for size in $LUMOVAR_ICON_SIZES; do
  header=$(printf '0x28L      , 0x%xL' "$size")
  grep -qF -- "$header" "$rc" || fail "no ${size}x$size image in MAINICON"
done
finish
