# Shared by the packaging checks; sourced, not run.
set -u
failures=0

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# need TOOL [DEBIAN-PACKAGE]: stop with a clear message when a tool is missing.
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "FAIL $1 not found; install the Debian package ${2:-$1} (scripts/deps.sh lists it)"
  exit 1
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# The files an installation holds, relative to its prefix, one a line, sorted.
# The game appears once it is built.
expected_files() {
  {
    echo bin/lumovar-cli
    [ "$LUMOVAR_HAVE_GAME" = 1 ] && echo bin/lumovar
    echo "share/applications/$LUMOVAR_APP_ID.desktop"
    echo "share/metainfo/$LUMOVAR_APP_ID.metainfo.xml"
    echo share/man/man6/lumovar.6.gz
    echo share/man/man6/lumovar-cli.6.gz
    for size in $LUMOVAR_ICON_SIZES; do
      echo "share/icons/hicolor/${size}x${size}/apps/$LUMOVAR_APP_ID.png"
    done
  } | LC_ALL=C sort
}

# Reports what is still waiting for other parts of the program.
note_pending() {
  [ "$LUMOVAR_HAVE_GAME" = 1 ] || echo "PENDING: the game executable 'lumovar' is not built yet; its checks are left out"
}
