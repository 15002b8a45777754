#!/usr/bin/env bash
# Serves the web page (build-web/lumovar-web/, from ./scripts/package-web.sh)
# on this machine only, with the headers that give it the engine's threads:
#   scripts/serve-web.sh [--no-isolation] [--dir DIR] [--prefix /PATH/] [PORT]
# PORT defaults to 8080; --no-isolation leaves the two isolation headers out,
# as most static hosts do; --prefix serves the page under a sub-path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/serve-web.py" --dir "$here/../build-web/lumovar-web" "$@"
