#!/usr/bin/env bash
# cmake --install into a fresh prefix inside the build folder.
set -eu
rm -rf "$LUMOVAR_PREFIX"
cmake --install "$LUMOVAR_BUILD_DIR" --prefix "$LUMOVAR_PREFIX"
