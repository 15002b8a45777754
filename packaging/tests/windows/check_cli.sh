#!/usr/bin/env bash
# lumovar-cli.exe from the portable zip, under Wine, gives the same bytes on
# standard output and standard error, and the same exit status, as the Linux
# lumovar-cli, on a table of cases; its bench signature is the recorded one.
# Environment (set by CTest): LUMOVAR_CLI (the Linux lumovar-cli),
# BENCH_SIGNATURE, LUMOVAR_SOURCE_DIR, and those of wine_lib.sh.
. "$(dirname "$0")/wine_lib.sh"
: "${LUMOVAR_CLI:?}" "${BENCH_SIGNATURE:?}" "${LUMOVAR_SOURCE_DIR:?}"
wine_start
dir=$(unpack_zip "$wine_scratch/zip")
windows_cli=$(wine_wrapper "$dir/lumovar-cli.exe")
out=$wine_scratch/out
mkdir -p "$out"

start=000000000000000000000000000000000000000000000021200000000001210000000000000000000000000000000000000000000000
after102=000000000000000000000000000000000000000000000111200000000001210000000000000000000000000000000000000000000000
midgame=000000000000202000001100000022221111100002222211112000010221211210000022222211110000000000221101000000010000
endgame=222222122022222222222222222221221111111112222222122220222222112222202211111111222111111111111112000222212020
# Player 2 has no placement here, player 1 has: player 2 passes.
pass=212211122221121122222220202211111111111222211111111222222111111122122222222222211102222222222222211022212000
# Nobody can place: both sides pass and the game is over.
lonely=000000000000000000000000000000000000000000000011000000000000000000000000000000000000000000000000000000000000
full=$(printf '12%.0s' $(seq 54))

# One case a line: the arguments, and the exit status both must give.
cases=$(cat <<TABLE
0|moves $start
0|moves $after102
0|moves $midgame
0|moves $endgame
0|moves $pass
0|moves $lonely
0|moves $full
0|analyse --threads 1 $start 1 1
0|analyse --threads 1 --seed 7 $start 2 3
0|analyse --threads 1 $after102 2 5
0|analyse --threads 1 --seed 4 $midgame 1 6
0|analyse --threads 1 $midgame 2 7
0|analyse --threads 1 $endgame 1 10
0|analyse --threads 1 $endgame 2 4
0|analyse --threads 1 $pass 2 3
0|analyse --threads 1 $pass 1 5
0|analyse --threads 1 $lonely 1 2
0|analyse --threads 1 $full 2 3
0|analyse --seed 5 $start 2 0
0|analyse --seed 9 $midgame 1 0
0|analyse --reference $start 1 3
0|analyse --reference --seed 2 $endgame 1 1
0|--version
0|--help
2|
2|frobnicate
2|moves
2|moves ${start:1}
2|moves ${start:1}x
2|moves ${start}0
2|analyse $start 1 11
2|analyse $start 3 1
2|analyse $start 1
2|analyse --threads 9 $start 1 1
2|analyse --seed x $start 1 1
2|analyse --fast $start 1 1
2|selfplay 0 2
2|selfplay --games 0 1 2
2|bench now
TABLE
)

n=0
while IFS='|' read -r want args; do
  n=$((n + 1))
  linux=0 windows=0
  # shellcheck disable=SC2086
  "$LUMOVAR_CLI" $args >"$out/$n.linux.out" 2>"$out/$n.linux.err" || linux=$?
  # shellcheck disable=SC2086
  "$windows_cli" $args >"$out/$n.windows.out" 2>"$out/$n.windows.err" || windows=$?
  [ "$linux" = "$want" ] || fail "'$args': Linux exit status $linux, want $want"
  [ "$windows" = "$want" ] || fail "'$args': Windows exit status $windows, want $want"
  for stream in out err; do
    cmp -s "$out/$n.linux.$stream" "$out/$n.windows.$stream" || {
      fail "'$args': standard ${stream/err/error} differs"
      diff <(od -c "$out/$n.linux.$stream") <(od -c "$out/$n.windows.$stream") | head -n 20
    }
  done
  [ "$want" != 0 ] || [ "$args" = "--version" ] || [ "$args" = "--help" ] || [ -s "$out/$n.linux.out" ] ||
    fail "'$args': no output to compare"
done <<<"$cases"
echo "$n cases compared byte for byte"

# The fast engine's threads on Windows: the same list, best and choice with
# two or eight as with one (the node count depends on how the threads meet).
for args in "$midgame 1 8" "--seed 3 $start 2 9"; do
  # shellcheck disable=SC2086
  one=$("$LUMOVAR_CLI" analyse --threads 1 $args | grep -v '^nodes:')
  for threads in 2 8; do
    # shellcheck disable=SC2086
    more=$("$windows_cli" analyse --threads $threads $args | grep -v '^nodes:') ||
      fail "$threads threads: '$args' failed"
    [ "$one" = "$more" ] || fail "$threads threads on Windows: '$args' gives
$more
where one thread on Linux gives
$one"
  done
done

# Whole games replay the same (only the times differ).
games="selfplay --seed 3 --games 2 1 3"
# shellcheck disable=SC2086
[ "$("$LUMOVAR_CLI" $games 2>/dev/null | grep -v '^level')" = "$("$windows_cli" $games 2>/dev/null | grep -v '^level')" ] ||
  fail "'$games' plays other games on Windows"

LUMOVAR_CLI=$windows_cli bash "$LUMOVAR_SOURCE_DIR/tools/tests/bench_signature.sh" || fail "bench signature on Windows"
finish
