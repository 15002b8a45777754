#!/usr/bin/env bash
# Both man pages format without warnings and carry this version.
. "$(dirname "$0")/lib.sh"
need man man-db
for page in lumovar lumovar-cli; do
  file=$LUMOVAR_PACKAGE_DIR/man/$page.6.gz
  [ -f "$file" ] || { fail "no $file"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.6: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null)
  head=$(printf '%s\n' "$text" | head -1)
  upper=$(printf '%s' "$page" | tr a-z A-Z)
  [[ $head == "$upper(6)"* ]] || fail "$page.6 is not in section 6: $head"
  printf '%s\n' "$text" | grep -q "^NAME" || fail "$page.6 has no NAME section"
  printf '%s\n' "$text" | grep -q "^       $page - " || fail "$page.6: NAME does not start with '$page - '"
  printf '%s\n' "$text" | tail -1 | grep -qF "Lumovar $PROJECT_VERSION" ||
    fail "$page.6 does not name version $PROJECT_VERSION in its footer"
done
finish
