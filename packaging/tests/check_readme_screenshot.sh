#!/usr/bin/env bash
# The README's screenshot (docs/screenshot.png) is what the current game
# draws: scripts/screenshot.sh takes it again and every pixel must match.
. "$(dirname "$0")/lib.sh"
if [ "$LUMOVAR_HAVE_GAME" != 1 ]; then
  echo "SKIP: the game executable 'lumovar' is not built in this tree yet"
  exit 77
fi
need compare imagemagick
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
committed=$source_dir/docs/screenshot.png
fresh=$LUMOVAR_PACKAGE_DIR/screenshot-test/screenshot.png
rm -rf "$(dirname "$fresh")"
"$source_dir/scripts/screenshot.sh" "$LUMOVAR_GAME" "$fresh" || { fail "scripts/screenshot.sh failed"; finish; }
size=$(identify -format '%wx%h' "$fresh")
[ "$size" = 768x512 ] || fail "the window picture is $size, want 768x512"
if [ ! -f "$committed" ]; then
  fail "docs/screenshot.png is missing: run scripts/screenshot.sh and commit it"
else
  differing=$(compare -metric AE "$committed" "$fresh" null: 2>&1)
  [ "$differing" = 0 ] ||
    fail "docs/screenshot.png is out of date ($differing pixels differ; new picture in $fresh): run scripts/screenshot.sh and commit it"
fi
finish
