#!/usr/bin/env bash
# The bench's node count on one thread is the search's signature: it may
# change only together with the recorded value, in the same commit.
set -u
cli=${LUMOVAR_CLI:?}
record=${BENCH_SIGNATURE:?}
out=$("$cli" bench --threads 1) || { echo "FAIL: lumovar-cli bench exited with $?"; exit 1; }
got=$(printf '%s\n' "$out" | sed -n 's/^nodes: //p')
want=$(tr -d '[:space:]' < "$record")
printf '%s\n' "$out" | tail -3
if [ "$got" != "$want" ]; then
  echo "FAIL: bench signature is $got, recorded $want."
  echo "If the search is meant to behave differently, put $got in tools/bench_signature.txt."
  exit 1
fi
echo "bench signature $got matches"
