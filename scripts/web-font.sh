#!/usr/bin/env bash
# The web page's cell font: IPAGothic cut down to the characters the game
# draws (printable ASCII, its full-width forms, the ideographic space and
# every other character of the string literals of the game's sources, tests
# aside), hinting and outlines untouched, renamed as its
# licence asks of a derived font, with the licence and a README beside it.
#   scripts/web-font.sh OUT_DIR   writes them into OUT_DIR, prints the font's path
#   scripts/web-font.sh --chars   prints the characters kept, one a line
#   scripts/web-font.sh --selftest checks the string-literal scanner on its cases
# Needs Debian's fonts-ipafont-gothic, fontconfig and python3-fonttools.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
# Debian's python, where python3-fonttools lives; not whatever is on PATH.
python=/usr/bin/python3
helper=$here/web-font.py
package=fonts-ipafont-gothic

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 OUT_DIR | --chars | --selftest" >&2
  exit 2
fi
if ! [ -x "$python" ] || ! "$python" -c 'import fontTools' 2>/dev/null; then
  echo "web-font: needs Debian's python3-fonttools (apt-get install --no-install-recommends python3-fonttools)" >&2
  exit 1
fi
case "$1" in
  --chars) exec "$python" "$helper" chars "$root" ;;
  --selftest) exec "$python" "$helper" selftest ;;
  -*)
    echo "usage: $0 OUT_DIR | --chars | --selftest" >&2
    exit 2
    ;;
esac

if ! command -v fc-match >/dev/null 2>&1; then
  echo "web-font: needs fc-match (Debian package fontconfig)" >&2
  exit 1
fi
source_font=$(fc-match IPAGothic --format '%{file}\n')
# The licence text and the face's origin come with the Debian package.
copyright=/usr/share/doc/$package/copyright
if [ -z "$source_font" ] || ! [ -f "$source_font" ] || ! [ -f "$copyright" ]; then
  echo "web-font: IPAGothic not found; install the Debian package $package" >&2
  exit 1
fi
"$python" "$helper" build "$root" "$source_font" "$copyright" "$1"
