#!/usr/bin/env bash
# lumovar-cli.js, the engine built for node, against the native lumovar-cli:
# on a table of cases both give the same bytes on standard output and
# standard error and the same exit status; bench and selfplay print the same
# once their timings are taken out, and the bench's node count under node is
# the recorded signature; two and eight threads under node, and node's
# default, give the lists, best and choice of one native thread.
# Environment (set by CTest): LUMOVAR_CLI (the native lumovar-cli),
# LUMOVAR_WEB_CLI (lumovar-cli.js), BENCH_SIGNATURE; NODE (default: node).
set -u
: "${LUMOVAR_CLI:?}" "${LUMOVAR_WEB_CLI:?}" "${BENCH_SIGNATURE:?}"
NODE=${NODE:-node}
if [ ! -f "$LUMOVAR_WEB_CLI" ]; then
  echo "FAIL: $LUMOVAR_WEB_CLI does not exist: build it with ./scripts/package-web.sh"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LUMOVAR_CLI LUMOVAR_WEB_CLI NODE work
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# The start, one placement in, positions of the bench's stages at 90, 66, 42
# and 30 empty cells, 17-empty endgames (the solver's at level 10), a pass
# for player 2, a board where nobody can place and a full one.
start=000000000000000000000000000000000000000000000021200000000001210000000000000000000000000000000000000000000000
after102=000000000000000000000000000000000000000000000111200000000001210000000000000000000000000000000000000000000000
e90=000000000000000000000000000000022200000000002212200000001111122100000000200020000000000000000000000000000000
e66=000020000002222220200000000022211111100000001122112000002222112200000122222220000000002200000000000000000000
midgame=000000000000202000001100000022221111100002222211112000010221211210000022222211110000000000221101000000010000
e42=000010000002111111110000002222222201022002222222222222001222222210000002222221100000000222221120000222112010
e30=010011102002111111122200002221111211022002111122222222222222222220000222222222220000000222221120000222112010
e17=010111111002111111111200102222211222112112111111222111111111111111211121122221120000211111111120000222112010
hard17=022222222222222211111112000022222221121110222222112202221112111222211111111212220022222222222222000002220020
endgame=222222122022222222222222222221221111111112222222122220222222112222202211111111222111111111111112000222212020
pass=212211122221121122222220202211111111111222211111111222222111111122122222222222211102222222222222211022212000
lonely=000000000000000000000000000000000000000000000011000000000000000000000000000000000000000000000000000000000000
full=$(printf '12%.0s' $(seq 54))

# One case a line: how to compare, the exit status both must give, the
# arguments, and for "lists" the native program's own arguments.
#   same     every byte of standard output and standard error
#   untimed  the same with the timing figures taken out
#   lists    standard output without the nodes: line (threads meet in any
#            order), against one native thread
# The bench comes first: it is the longest.
cat >"$work/cases" <<TABLE
untimed|0|bench --threads 1
untimed|0|selfplay --seed 3 --games 2 1 3
untimed|0|selfplay --seed 8 --games 1 --bonus --threads 1 3 2
same|0|moves $start
same|0|moves $after102
same|0|moves $e66
same|0|moves $midgame
same|0|moves $e30
same|0|moves $endgame
same|0|moves $pass
same|0|moves $lonely
same|0|moves $full
same|0|analyse --seed 5 $start 2 0
same|0|analyse --seed 9 $midgame 1 0
same|0|analyse --seed 2 $e17 2 0
same|0|analyse --threads 1 $start 1 1
same|0|analyse --threads 1 --seed 4 $e42 2 1
same|0|analyse --threads 1 --seed 7 $start 2 2
same|0|analyse --threads 1 $after102 2 2
same|0|analyse --threads 1 --seed 7 $start 2 3
same|0|analyse --threads 1 $pass 2 3
same|0|analyse --threads 1 $full 2 3
same|0|analyse --threads 1 $e90 1 4
same|0|analyse --threads 1 $endgame 2 4
same|0|analyse --threads 1 $after102 2 5
same|0|analyse --threads 1 --seed 3 $e30 2 5
same|0|analyse --threads 1 $pass 1 5
same|0|analyse --threads 1 --seed 4 $midgame 1 6
same|0|analyse --threads 1 $e66 2 6
same|0|analyse --threads 1 $midgame 2 7
same|0|analyse --threads 1 --seed 11 $e42 1 7
same|0|analyse --threads 1 $e90 2 8
same|0|analyse --threads 1 --seed 6 $e66 1 8
same|0|analyse --threads 1 --seed 3 $start 2 9
same|0|analyse --threads 1 $e30 1 9
same|0|analyse --threads 1 $endgame 1 10
same|0|analyse --threads 1 $e17 2 10
same|0|analyse --threads 1 --seed 2 $hard17 2 10
same|0|analyse --threads 1 $midgame 1 10
same|0|analyse --threads 1 --seed 5 $e42 2 10
same|0|analyse --threads 1 $lonely 1 2
same|0|analyse --reference $start 1 3
same|0|analyse --reference --seed 2 $endgame 1 1
same|0|analyse --reference $e90 2 4
lists|0|analyse --threads 2 $midgame 1 8|analyse --threads 1 $midgame 1 8
lists|0|analyse --threads 8 $midgame 1 8|analyse --threads 1 $midgame 1 8
lists|0|analyse --seed 3 $start 2 9|analyse --threads 1 --seed 3 $start 2 9
lists|0|analyse --threads 8 $e17 2 10|analyse --threads 1 $e17 2 10
same|0|--version
same|0|--help
same|2|
same|2|frobnicate
same|2|moves
same|2|moves ${start:1}
same|2|moves ${start:1}x
same|2|moves ${start}0
same|2|analyse $start 1 11
same|2|analyse $start 3 1
same|2|analyse $start 1
same|2|analyse --threads 0 $start 1 1
same|2|analyse --threads 9 $start 1 1
same|2|analyse --seed x $start 1 1
same|2|analyse --seed 4294967296 $start 1 1
same|2|analyse --fast $start 1 1
same|2|analyse ${start:1} 1 1
same|2|selfplay 0 2
same|2|selfplay 1 7
same|2|selfplay --games 0 1 2
same|2|selfplay --threads 9 1 2
same|2|bench now
same|2|bench --threads x
same|2|bench --idle x
TABLE

# Runs the table's case n with both programs: output, error and status.
run_case() {
  local n=$1 line kind args native_args
  line=$(sed -n "${n}p" "$work/cases")
  kind=${line%%|*}
  args=$(printf '%s\n' "$line" | cut -d'|' -f3)
  native_args=$args
  [ "$kind" = lists ] && native_args=$(printf '%s\n' "$line" | cut -d'|' -f4)
  # shellcheck disable=SC2086
  "$LUMOVAR_CLI" $native_args >"$work/$n.native.out" 2>"$work/$n.native.err"
  echo $? >"$work/$n.native.status"
  # shellcheck disable=SC2086
  "$NODE" "$LUMOVAR_WEB_CLI" $args >"$work/$n.web.out" 2>"$work/$n.web.err"
  echo $? >"$work/$n.web.status"
}
export -f run_case

# Timing figures: times in ms with the spaces that pad them to a width,
# nodes per second, and which search was the slowest.
untimed() {
  sed -E -e 's/ +[0-9]+(\.[0-9]+)? ms/ _ ms/g' -e 's/(nodes\/second:?) [0-9]+/\1 _/g' \
    -e 's/^(worst: _ ms) \([0-9]+\.\)$/\1 (_)/' "$1"
}

count=$(wc -l <"$work/cases")
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
seq "$count" | xargs -P "$jobs" -I{} bash -c 'run_case {}'

for ((n = 1; n <= count; n++)); do
  line=$(sed -n "${n}p" "$work/cases")
  kind=${line%%|*}
  want=$(printf '%s\n' "$line" | cut -d'|' -f2)
  args=$(printf '%s\n' "$line" | cut -d'|' -f3)
  native=$(cat "$work/$n.native.status")
  web=$(cat "$work/$n.web.status")
  [ "$native" = "$want" ] || fail "'$args': native exit status $native, want $want"
  [ "$web" = "$want" ] || fail "'$args': exit status under node $web, want $want"
  case $kind in
    untimed)
      for f in native web; do untimed "$work/$n.$f.out" >"$work/$n.$f.untimed"; done
      cmp -s "$work/$n.native.untimed" "$work/$n.web.untimed" || {
        fail "'$args': output under node differs, timings aside"
        diff "$work/$n.native.untimed" "$work/$n.web.untimed" | cat -v | head -n 20
      }
      ;;
    lists)
      cmp -s <(grep -v '^nodes:' "$work/$n.native.out") <(grep -v '^nodes:' "$work/$n.web.out") || {
        fail "'$args' under node gives other lists than one native thread"
        diff <(grep -v '^nodes:' "$work/$n.native.out") <(grep -v '^nodes:' "$work/$n.web.out")
      }
      ;;
    *)
      cmp -s "$work/$n.native.out" "$work/$n.web.out" || {
        fail "'$args': standard output under node differs"
        diff "$work/$n.native.out" "$work/$n.web.out" | cat -v | head -n 20
      }
      ;;
  esac
  cmp -s "$work/$n.native.err" "$work/$n.web.err" || {
    fail "'$args': standard error under node differs"
    diff "$work/$n.native.err" "$work/$n.web.err" | cat -v | head -n 20
  }
  # A case that prints nothing would compare nothing.
  [ "$want" != 0 ] || [ -s "$work/$n.native.out" ] || fail "'$args': no output to compare"
  [ "$want" = 0 ] || [ "$(wc -l <"$work/$n.native.err")" = 1 ] ||
    fail "'$args': want one line on standard error, got: $(cat "$work/$n.native.err")"
done

# The first case is the bench: its node count under node is the signature.
signature=$(tr -d '[:space:]' <"$BENCH_SIGNATURE")
got=$(sed -n 's/^nodes: //p' "$work/1.web.out")
[ "$got" = "$signature" ] || fail "bench signature under node is '$got', recorded $signature"
grep '^time:' "$work/1.native.out" | sed 's/^/native bench /'
grep '^time:' "$work/1.web.out" | sed 's/^/bench under node /'

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "$count cases: lumovar-cli.js under node matches the native lumovar-cli"
