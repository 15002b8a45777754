#!/usr/bin/env bash
# Measures the web build against the native one and prints the figures, in
# one run (a benchmark: it asserts nothing):
#   - lumovar-cli bench --threads 1, native against wasm under node (the
#     threaded build and the one-thread build): time, nodes per second and
#     their ratio, RUNS times each, alternating;
#   - in headless Chromium (scripts/web-bench.py): the page's files, raw and
#     compressed; the time from navigation to the first picture; on a slow
#     link (1.6 Mbit/s, 150 ms an answer, gzip), the first picture and the
#     moment the game takes a press on first visits; the bench's
#     searches in a worker of an isolated page, with threads; level-10
#     move times in a computer game with the bonus, with and without the
#     isolation headers, and under the service worker.
# Needs ./scripts/package-web.sh first (and the native build's lumovar-cli).
#   RUNS=N scripts/web-bench.sh    (default 3)
#   ENGINE=firefox scripts/web-bench.sh   the level-10 games in Firefox ESR
#                  (or webkit: WebKitGTK) instead of Chromium's figures
#   PHONE=1 scripts/web-bench.sh   the level-10 games only, at about a
#                  phone's speed: the browser (and everything this script
#                  starts) confined to two cores, each shared with two busy
#                  loops, so about a third of a core each
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
native=build/tools/lumovar-cli
web=build-web/lumovar-cli.js
page=build-web/lumovar-web
[ -f "$web" ] && [ -f "$page/index.html" ] || { echo "web-bench: build the page first: ./scripts/package-web.sh" >&2; exit 1; }
cmake --build build --target lumovar-cli -j"$(nproc)" >/dev/null

if [ -n "${PHONE:-}" ]; then
  [ "$(nproc)" -ge 2 ] || { echo "web-bench: PHONE needs two cores" >&2; exit 1; }
  loops=()
  trap 'kill "${loops[@]}" 2>/dev/null' EXIT
  for core in 0 1; do
    for _ in 1 2; do
      taskset -c "$core" bash -c 'while :; do :; done' &
      loops+=($!)
    done
  done
  echo "at a phone's speed: cores 0 and 1 only, each shared with two busy loops"
  taskset -c 0,1 /usr/bin/python3 scripts/web-bench.py --page "$page" --engine "${ENGINE:-chromium}" --games-only
  exit
fi

# The one-thread page's engine, built as the same program for node (the
# threaded one, $web, is the page's threaded engine).
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cmake --build build-web/single --target lumovar-cli -j"$(nproc)" >/dev/null
single=build-web/single/tools/lumovar-cli.js

field() { sed -n "s|^$1: \([0-9]*\).*|\1|p" "$2"; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
native_ms=() web_ms=() single_ms=()
for ((i = 1; i <= runs; i++)); do
  "$native" bench --threads 1 >"$out/native" 2>/dev/null
  node "$web" bench --threads 1 >"$out/web" 2>/dev/null
  node "$single" bench --threads 1 >"$out/single" 2>/dev/null
  native_ms+=("$(field time "$out/native")")
  web_ms+=("$(field time "$out/web")")
  single_ms+=("$(field time "$out/single")")
  printf 'bench --threads 1, run %d: native %s ms (%s nodes/s), wasm under node %s ms (%s nodes/s), one-thread wasm %s ms; nodes %s / %s / %s\n' \
    "$i" "${native_ms[-1]}" "$(field nodes/second "$out/native")" "${web_ms[-1]}" \
    "$(field nodes/second "$out/web")" "${single_ms[-1]}" "$(field nodes "$out/native")" "$(field nodes "$out/web")" \
    "$(field nodes "$out/single")"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
n=$(median "${native_ms[@]}")
w=$(median "${web_ms[@]}")
o=$(median "${single_ms[@]}")
awk -v n="$n" -v w="$w" -v o="$o" 'BEGIN { printf "bench --threads 1, medians: native %s ms, wasm %s ms, wasm/native %.2f; one-thread wasm %s ms, %.2f\n", n, w, w / n, o, o / n }'

# lumovar-cli for a page's worker, to time the bench's searches where the
# game's engine runs.
cmake --build build-web/threads --target lumovar-cli-worker -j"$(nproc)" >/dev/null
/usr/bin/python3 scripts/web-bench.py --page "$page" --cli build-web/threads/tools --engine "${ENGINE:-chromium}"
