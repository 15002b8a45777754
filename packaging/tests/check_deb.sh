#!/usr/bin/env bash
# cpack builds the Debian package under Debian's file name, with the section,
# the computed library dependencies, the font, and exactly the installed files.
. "$(dirname "$0")/lib.sh"
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
note_pending
out=$LUMOVAR_PACKAGE_DIR/deb-test
rm -rf "$out" && mkdir -p "$out"

if ! (cd "$out" && cpack -G DEB --config "$LUMOVAR_BUILD_DIR/CPackConfig.cmake" -B "$out") >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  fail "cpack could not build the package"
  finish
fi
arch=$(dpkg --print-architecture)
deb=$out/lumovar_${PROJECT_VERSION}_$arch.deb
[ -f "$deb" ] || { fail "no $(basename "$deb"); cpack made: $(cd "$out" && ls -- *.deb)"; finish; }

field() { dpkg-deb -f "$deb" "$1"; }
while IFS='|' read -r key want; do
  got=$(field "$key")
  [ "$got" = "$want" ] || fail "$key: '$got', want '$want'"
done <<TABLE
Package|lumovar
Version|$PROJECT_VERSION
Section|games
Architecture|$arch
TABLE
for key in Maintainer Description Installed-Size; do
  [ -n "$(field "$key")" ] || fail "no $key field"
done

depends=$(field Depends)
echo "Depends: $depends"
# Each entry of Depends, without its version constraint.
names=" $(sed 's/([^)]*)//g; s/[ ,]\+/ /g' <<<"$depends") "
wanted=(fonts-ipafont-gothic libc6 libstdc++6)
# The window needs SDL; the text needs FreeType and fontconfig.
[ "$LUMOVAR_HAVE_GAME" = 1 ] && wanted+=(libsdl2-2.0-0 libfreetype6 libfontconfig1)
for dep in "${wanted[@]}"; do
  [[ $names == *" $dep "* ]] || fail "Depends lacks $dep"
done

# Every entry a file or link under /usr, the same set as an installation.
listing=$(dpkg-deb -c "$deb")
got=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | LC_ALL=C sort)
outside=$(grep -v '^\./usr/' <<<"$got")
[ -z "$outside" ] || fail "files outside /usr: $outside"
got=$(sed 's|^\./usr/||' <<<"$got")
want=$(expected_files)
if [ "$got" != "$want" ]; then
  fail "package files differ from the expected ones (< expected, > in the package):"
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
fi
finish
