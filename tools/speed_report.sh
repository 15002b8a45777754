#!/usr/bin/env bash
# Level-10 speed figures of one lumovar-cli, for before-and-after tables:
#   tools/speed_report.sh CLI [quick|full|tail [FIRST LAST]]
# quick: bench (default threads and one thread) and 200 random 17-empty
# endgames; full adds self-play of levels 6 and 7 against level 10 (both
# colours, 8 games, seeds 1 to 3) and the reference comparison of every
# bench position and of the 200 endgames (an hour or more). tail alone
# runs 200 random 17-empty endgames of each seed from FIRST to LAST (20 to
# 39 unless given: 4,000, about a minute) and names the slowest, whose
# worst move is the one nearest the time bound.
# Run it on an otherwise idle machine: the figures are wall-clock times.
set -euo pipefail
usage="usage: speed_report.sh CLI [quick|full|tail [FIRST LAST]]"
cli=${1:?$usage}
mode=${2:-quick}
endgame_seed=5  # not the bench's own seed

section() { printf '\n== %s ==\n' "$1"; }
groups() { grep -E '^(group|worst|median|nodes|time)' || true; }

if [ "$mode" = tail ]; then
  first=${3:-20}
  last=${4:-39}
  case "$first$last" in
    *[!0-9]* | '') echo "$usage" >&2; exit 2 ;;
  esac
  count=$(( (last - first + 1) * 200 ))
  if [ "$count" -le 0 ]; then echo "$usage" >&2; exit 2; fi
  section "$count random 17-empty endgames (seeds $first to $last, 200 each), default threads"
  worst=0
  where=
  for seed in $(seq "$first" "$last"); do
    out=$("$cli" bench --only endgames --endgames 200 --seed "$seed")
    printf 'seed %s: %s\n' "$seed" "$(printf '%s\n' "$out" | sed -n 's/^group [^:]*: //p')"
    # "worst: 199.1 ms (61.)"
    read -r w at < <(printf '%s\n' "$out" | sed -n 's/^worst: \([0-9.]*\) ms (\([0-9]*\)\.)$/\1 \2/p')
    if awk -v a="$w" -v b="$worst" 'BEGIN { exit !(a > b) }'; then
      worst=$w
      where="seed $seed, position $at"
    fi
  done
  echo "worst over all $count: $worst ms ($where)"
  exit 0
fi

section "bench, default threads"
"$cli" bench | groups
section "bench, default threads, 20 ms of idling before each search (as in a game)"
"$cli" bench --idle 20 | groups
section "bench, one thread"
"$cli" bench --threads 1 | groups
section "200 random 17-empty endgames (seed $endgame_seed), default threads"
"$cli" bench --only endgames --endgames 200 --seed $endgame_seed | groups
section "200 random 17-empty endgames (seed $endgame_seed), one thread"
"$cli" bench --only endgames --endgames 200 --seed $endgame_seed --threads 1 | groups

[ "$mode" = full ] || exit 0

section "selfplay --bonus, level 10 against levels 6 and 7, default threads"
worst=0
for seed in 1 2 3; do
  for kinds in "2 6" "6 2" "3 6" "6 3"; do
    # shellcheck disable=SC2086
    line=$("$cli" selfplay --bonus --games 8 --seed $seed $kinds 2>/dev/null | grep '^level 10:')
    printf 'seed %s, kinds %s: %s\n' "$seed" "$kinds" "$line"
    w=$(printf '%s\n' "$line" | sed -n 's/.*worst \([0-9.]*\) ms.*/\1/p')
    worst=$(printf '%s\n%s\n' "$worst" "$w" | sort -g | tail -1)
  done
done
echo "selfplay level 10 worst over all runs: $worst ms"
section "selfplay --bonus, one thread (seed 1, 2 games each)"
for kinds in "2 6" "3 6"; do
  # shellcheck disable=SC2086
  printf 'kinds %s: %s\n' "$kinds" \
    "$("$cli" selfplay --bonus --games 2 --seed 1 --threads 1 $kinds 2>/dev/null | grep '^level 10:')"
done

section "reference comparison: every bench position"
"$cli" bench --compare | grep -E 'DIFFER|^(group|worst|median|root lists|smallest|nodes)' || true
section "reference comparison: 200 random 17-empty endgames (seed $endgame_seed)"
"$cli" bench --compare --only endgames --endgames 200 --seed $endgame_seed |
  grep -E 'DIFFER|^(group|root lists|smallest)' || true
