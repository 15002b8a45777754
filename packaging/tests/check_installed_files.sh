#!/usr/bin/env bash
# The installation holds exactly the expected files, in working order.
. "$(dirname "$0")/lib.sh"
need file file
prefix=$LUMOVAR_PREFIX
note_pending

got=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
want=$(expected_files)
if [ "$got" != "$want" ]; then
  fail "installed files differ from the expected ones (< expected, > installed):"
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
fi

for program in lumovar lumovar-cli; do
  [ -e "$prefix/bin/$program" ] || continue
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  file -b "$prefix/bin/$program" | grep -q '^ELF' || fail "bin/$program is not an ELF program"
done
version=$("$prefix/bin/lumovar-cli" --version) || fail "lumovar-cli --version failed"
[ "$version" = "lumovar-cli $PROJECT_VERSION" ] || fail "lumovar-cli --version printed '$version'"

for size in $LUMOVAR_ICON_SIZES; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$LUMOVAR_APP_ID.png
  [ -f "$png" ] || continue
  kind=$(file -b "$png")
  [[ $kind == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "$png: $kind"
done
gzip -t "$prefix"/share/man/man6/*.6.gz || fail "a man page is not valid gzip"
cmp -s "$prefix/share/applications/$LUMOVAR_APP_ID.desktop" "$LUMOVAR_PACKAGE_DIR/$LUMOVAR_APP_ID.desktop" ||
  fail "the installed desktop entry is not the validated one"
finish
