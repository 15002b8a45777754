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

# analyse: the root list in its final order, the tied best, the node count
# and the seeded choice. --reference runs the literal search, whose node
# count is the calls of its four node functions.
check analyse-start-level-3 "roots: 102:33 106:33 142:33
best: 102 106 142
nodes: 72
choice: 142" "$("$cli" analyse --reference "$start" 1 3)"
after102=000000000000000000000000000000000000000000000111200000000001210000000000000000000000000000000000000000000000
check analyse-reply-level-2 "roots: 83:33 101:33 85:62 121:62 125:62
best: 83 101
nodes: 18
choice: 83" "$("$cli" analyse --reference --seed 1 "$after102" 2 2)"
endgame=222222122022222222222222222221221111111112222222122220222222112222202211111111222111111111111112000222212020
check analyse-exact-endgame "roots: 110:14 58:12 199:12 167:8 135:-2
best: 110
nodes: 771
choice: 110" "$("$cli" analyse --reference "$endgame" 1 1)"
# The fast engine (the default) reports the same list, best and choice; only
# its own node count differs.
for args in "$start 1 3" "--seed 2 $after102 2 2" "$endgame 1 1" "--seed 3 $start 2 10"; do
  # shellcheck disable=SC2086
  check "analyse-fast-as-reference $args" \
    "$("$cli" analyse --reference $args | grep -v '^nodes:')" \
    "$("$cli" analyse $args | grep -v '^nodes:')"
done
lonely=000000000000000000000000000000000000000000000011000000000000000000000000000000000000000000000000000000000000
check analyse-no-placement "roots:
best: -1
nodes: 0
choice: -1" "$("$cli" analyse "$lonely" 2 3)"
check analyse-random "roots:
best: 85 121 125
nodes: 0
choice: 85" "$("$cli" analyse --seed 5 "$start" 2 0)"
# The seed decides among the tied cells.
seeds=$(for s in 1 2 3 4 5 6 7 8 9 10; do "$cli" analyse --seed $s "$start" 1 1 | grep choice; done | sort -u | wc -l)
check analyse-seeds-vary 3 "$seeds"

# One thread or several: the same list, best and choice.
midgame=000000000000202000001100000022221111100002222211112000010221211210000022222211110000000000221101000000010000
alone=$("$cli" analyse --threads 1 "$midgame" 1 8 | grep -v '^nodes:')
check analyse-threads-2 "$alone" "$("$cli" analyse --threads 2 "$midgame" 1 8 | grep -v '^nodes:')"
check analyse-threads-8 "$alone" "$("$cli" analyse --threads 8 "$midgame" 1 8 | grep -v '^nodes:')"
expect_status analyse-threads-9 2 "$cli" analyse --threads 9 "$start" 1 1
expect_status analyse-level-11 2 "$cli" analyse "$start" 1 11
expect_status analyse-player-3 2 "$cli" analyse "$start" 3 1
expect_status analyse-bad-seed 2 "$cli" analyse --seed x "$start" 1 1
expect_status analyse-unknown-option 2 "$cli" analyse --fast "$start" 1 1
expect_status analyse-missing-level 2 "$cli" analyse "$start" 1
expect_status analyse-short-position 2 "$cli" analyse "${start:1}" 1 1

# selfplay: whole games, each ending in a result, and a summary.
play=$("$cli" selfplay --seed 3 --games 3 1 2 2>/dev/null)
check selfplay-results 3 "$(printf '%s\n' "$play" | grep -c '^result: ')"
check selfplay-summary-games "summary: 3 games" "$(printf '%s\n' "$play" | grep -o '^summary: 3 games')"
check selfplay-levels "level 0
level 1" "$(printf '%s\n' "$play" | grep -o '^level [0-9]*')"
# The same seed replays the same games (only the timings differ).
check selfplay-replays "$(printf '%s\n' "$play" | grep -v '^level')" \
  "$("$cli" selfplay --seed 3 --games 3 1 2 2>/dev/null | grep -v '^level')"
expect_status selfplay-human 2 "$cli" selfplay 0 2
expect_status selfplay-kind-7 2 "$cli" selfplay 1 7
expect_status selfplay-no-games 2 "$cli" selfplay --games 0 1 2
expect_status selfplay-threads-0 2 "$cli" selfplay --threads 0 1 2
expect_status bench-threads-x 2 "$cli" bench --threads x
expect_status bench-arguments 2 "$cli" bench now
expect_status bench-idle-x 2 "$cli" bench --idle x

if [ "$failures" -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "cli contract: all checks passed"
