#!/usr/bin/env bash
# Builds Lumovar (installing what it needs first) and its Debian package;
# prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMOVAR_TESTS=ON
cmake --build build -j"$(nproc)"
(cd build && cpack -G DEB >/dev/null)
ls -1t "$PWD"/build/lumovar_*.deb | head -n 1
