#!/usr/bin/env bash
# scripts/deps.sh against fake package tools on a PATH of their own:
#   no apt at all: plain words about what is needed, status 0, nothing run;
#   apt with everything installed: nothing installed;
#   apt with packages missing: exactly those of the purpose installed;
#   an unknown purpose: status 2.
set -uo pipefail
deps="$(cd "$(dirname "$0")/.." && pwd)/deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A PATH with only the shell's basic tools, and the fakes put beside them.
mkdir -p "$work/bin"
for tool in bash cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat >"$work/bin/id" <<'SH'
#!/bin/bash
echo 0
SH
# dpkg-query: every package installed except those listed in $work/missing.
cat >"$work/fake-dpkg-query" <<SH
#!/bin/bash
for p in "\$@"; do :; done
while read -r m; do [ "\$m" = "\$p" ] && exit 1; done <"$work/missing"
printf 'install ok installed'
SH
cat >"$work/fake-apt-get" <<SH
#!/bin/bash
echo "\$*" >>"$work/apt.log"
SH
chmod +x "$work/bin/id" "$work/fake-dpkg-query" "$work/fake-apt-get"

run() {  # purpose...; sets out and status
  : >"$work/apt.log"
  status=0
  out=$(PATH="$work/bin" bash "$deps" "$@" 2>&1) || status=$?
}

# No apt.
for purpose in game web test; do
  run "$purpose"
  [ "$status" = 0 ] || fail "$purpose without apt: status $status"
  for words in SDL2 FreeType fontconfig libpng "CMake 3.25" IPAGothic "Japanese gothic"; do
    grep -qF "$words" <<<"$out" || fail "$purpose without apt does not mention $words: $out"
  done
done
run game
! grep -q GoogleTest <<<"$out" || fail "the game's needs mention the tests' GoogleTest"
run test
grep -q GoogleTest <<<"$out" || fail "the tests' needs do not mention GoogleTest"
# purpose | words its needs mention | words they must not mention
while IFS='|' read -r purpose present absent; do
  run "$purpose"
  for words in $present; do
    grep -qF "$words" <<<"$out" || fail "$purpose without apt does not mention $words: $out"
  done
  for words in $absent; do
    ! grep -qF "$words" <<<"$out" || fail "$purpose without apt mentions $words: $out"
  done
done <<'CASES'
game||Emscripten MinGW-w64
windows|MinGW-w64|Emscripten GoogleTest
web|Emscripten fontTools|MinGW-w64 GoogleTest Chromium
test|Emscripten MinGW-w64 Chromium Selenium|
CASES

# With apt.
ln -s "$work/fake-dpkg-query" "$work/bin/dpkg-query"
ln -s "$work/fake-apt-get" "$work/bin/apt-get"
: >"$work/missing"
run game
[ "$status" = 0 ] && [ ! -s "$work/apt.log" ] || fail "all installed: status $status, apt-get $(cat "$work/apt.log")"

# purpose | missing packages | packages apt-get must install
while IFS='|' read -r purpose missing expected; do
  tr ' ' '\n' <<<"$missing" >"$work/missing"
  run "$purpose"
  installed=$(grep '^install' "$work/apt.log" | tr ' ' '\n' | grep -v '^-' | grep -vx install | tr '\n' ' ')
  [ "$status" = 0 ] || fail "$purpose missing $missing: status $status"
  [ "$installed" = "$expected" ] || fail "$purpose missing $missing: installed '$installed', wanted '$expected'"
done <<'CASES'
game|libsdl2-dev fonts-ipafont-gothic|libsdl2-dev fonts-ipafont-gothic 
game|libgtest-dev xvfb|
test|libgtest-dev xvfb|libgtest-dev xvfb 
test|cmake libbenchmark-dev|cmake libbenchmark-dev 
windows|emscripten nsis|nsis 
web|emscripten python3-fonttools|emscripten python3-fonttools 
web|libsdl2-dev zip|libsdl2-dev zip 
web|wine64 chromium libgtest-dev|
test|emscripten zip chromium-driver python3-selenium|emscripten zip chromium-driver python3-selenium 
CASES

run windows-of-the-future
[ "$status" = 2 ] || fail "an unknown purpose: status $status"

[ "$failures" = 0 ] && echo "PASS" || exit 1
