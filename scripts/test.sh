#!/usr/bin/env bash
# Builds Lumovar (installing what it needs first) and runs every test: the
# optimised build runs the whole suite, the sanitizer build (ASan + UBSan)
# runs everything but the end-to-end, packaging, Windows, web and slow tests,
# and the ThreadSanitizer build runs the engine's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
./scripts/deps.sh test

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMOVAR_TESTS=ON
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMOVAR_SANITIZE=ON -DLUMOVAR_TESTS=ON -DLUMOVAR_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs"
# The engine searches on several threads: its tests under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMOVAR_SANITIZE=thread -DLUMOVAR_BENCHMARKS=OFF
cmake --build build-tsan -j"$jobs" --target ai_tests

# The Windows build and its packages, which the `windows` tests check under
# Wine (it installs the cross-compiler, NSIS and Wine through deps.sh). If it
# fails, the Linux tests still run and the `windows` tests fail.
status=0
echo "== Windows build =="
./scripts/package-windows.sh || status=1
# The web page and the engine for node, which the `web` tests check in
# headless Chromium and under node.
echo "== web build =="
./scripts/package-web.sh || status=1

echo "== sanitizer build (ASan + UBSan) =="
(cd build-asan && ctest --output-on-failure -j"$jobs" -LE 'e2e|slow|package|windows|web') || status=1
echo "== thread sanitizer build (engine tests, several threads) =="
build-tsan/ai/ai_tests --gtest_brief=1 || status=1
echo "== optimised build =="
(cd build && ctest --output-on-failure -j"$jobs") || status=1
exit $status
