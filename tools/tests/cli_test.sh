#!/usr/bin/env bash
# Checks lumovar-cli's output formats and its handling of bad input.
set -u
cli=${LUMOVAR_CLI:?}
failures=0
check() {  # name, expected, actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}
expect_status() {  # name, status, command...
  local name=$1 want=$2; shift 2
  local err; err=$("$@" 2>&1 >/dev/null); local got=$?
  [ "$got" = "$want" ] || { echo "FAIL $name: status $got, want $want"; failures=$((failures + 1)); }
  if [ "$want" = 2 ] && [ "$(printf '%s\n' "$err" | wc -l)" != 1 ]; then
    echo "FAIL $name: want one line on stderr, got: $err"; failures=$((failures + 1))
  fi
}

# The starting position: 2 1 2 on row 5 and 1 2 1 on row 6, columns 8-10.
start=000000000000000000000000000000000000000000000021200000000001210000000000000000000000000000000000000000000000
check moves-start "movers: 3
legal: 85 2
legal: 102 1
legal: 106 1
legal: 121 2
legal: 125 2
legal: 142 1
flips: 85 2: 85 104 -1
flips: 102 1: 102 103 -1
flips: 106 1: 106 105 -1
flips: 121 2: 121 122 -1
flips: 125 2: 125 124 -1
flips: 142 1: 142 123 -1" "$("$cli" moves "$start")"

expect_status short-position 2 "$cli" moves "${start:1}"
expect_status bad-character 2 "$cli" moves "${start:1}x"
expect_status unknown-command 2 "$cli" frobnicate
expect_status no-command 2 "$cli"
expect_status missing-position 2 "$cli" moves

if [ "$failures" -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "cli contract: all checks passed"
