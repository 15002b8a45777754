# Shared by the Windows checks; sourced, not run. Each check gets a fresh
# Wine prefix in a temporary folder and the packages from the Windows build.
# Environment (set by CTest): LUMOVAR_WINDOWS_BUILD (the cross-build folder,
# made by scripts/package-windows.sh), PROJECT_VERSION.
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
: "${LUMOVAR_WINDOWS_BUILD:?}" "${PROJECT_VERSION:?}"

windows_zip=$LUMOVAR_WINDOWS_BUILD/lumovar-$PROJECT_VERSION-win64.zip
windows_setup=$LUMOVAR_WINDOWS_BUILD/lumovar-$PROJECT_VERSION-win64-setup.exe
windows_files=$LUMOVAR_WINDOWS_BUILD/packaging/win64/files.txt
for f in "$windows_zip" "$windows_setup" "$windows_files"; do
  [ -f "$f" ] || { echo "FAIL $f is missing; make it with ./scripts/package-windows.sh"; exit 1; }
done

# Debian's wine64 keeps its launcher out of PATH (the wine package adds it).
LUMOVAR_WINE=$(command -v wine64 || true)
[ -n "$LUMOVAR_WINE" ] || LUMOVAR_WINE=$(dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$' || true)
[ -n "$LUMOVAR_WINE" ] && [ -x "$LUMOVAR_WINE" ] ||
  { echo "FAIL wine64 not found; install the Debian package wine64 (scripts/deps.sh windows)"; exit 1; }
LUMOVAR_WINESERVER=$(dirname "$LUMOVAR_WINE")/wineserver
[ -x "$LUMOVAR_WINESERVER" ] || LUMOVAR_WINESERVER=$(command -v wineserver || echo wineserver)
export LUMOVAR_WINE

wine_scratch=$(mktemp -d)
export WINEPREFIX=$wine_scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wine_cleanup() {
  WINEPREFIX=$wine_scratch/prefix "$LUMOVAR_WINESERVER" -k 2>/dev/null || true
  rm -rf "$wine_scratch"
}
trap wine_cleanup EXIT

# Makes the prefix (the first start of Wine); stops the check, with Wine's own
# words, when Wine cannot start.
wine_start() {
  if ! "$LUMOVAR_WINE" wineboot --init >"$wine_scratch/wineboot.log" 2>&1; then
    echo "FAIL Wine cannot start:"
    cat "$wine_scratch/wineboot.log"
    exit 1
  fi
  "$LUMOVAR_WINESERVER" -w
  [ -d "$WINEPREFIX/drive_c/windows" ] || { echo "FAIL Wine made no prefix:"; cat "$wine_scratch/wineboot.log"; exit 1; }
  # One server for the whole check, ended by wine_cleanup. Left to itself a
  # server quits when its last program ends (Debian's wineserver starts it
  # with -p0), so every program of a check started a server of its own, and
  # one that connected while the last one went got its connection reset.
  "$LUMOVAR_WINESERVER" -p || { echo "FAIL cannot start a wineserver for $WINEPREFIX"; exit 1; }
}

# Waits until no program runs in the prefix any more, Wine's own services
# aside (they live in C:\windows and stay with the server); at most
# $1 seconds (default 300), then stops the check. The server stays, so
# "wineserver -w" would wait for good.
wine_wait_programs() {
  local limit=${1:-300} i pid cmd running
  for ((i = 0; i < limit * 5; i++)); do
    running=
    for pid in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do
      # Wine's processes only: this shell and its helpers carry the prefix too.
      case $(readlink "/proc/$pid/exe" 2>/dev/null) in
        */wine64 | */wine | */wine64-preloader | */wine-preloader) ;;
        *) continue ;;
      esac
      cmd=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
      case ${cmd,,} in
        '' | 'c:\windows\'*) ;;
        *) running="$running
  $pid $cmd" ;;
      esac
    done
    [ -z "$running" ] && return 0
    sleep 0.2
  done
  echo "FAIL programs still running in the prefix after $limit s:$running"
  exit 1
}

# The prefix's Windows path of a file below drive_c: C:\... from a Unix path.
windows_path() {
  local rest=${1#"$WINEPREFIX/drive_c/"}
  printf 'C:\\%s' "${rest//\//\\}"
}

# Writes a script that runs a Windows program under Wine with the script's
# arguments, to stand in for a native program in the shared checks; prints
# its path.
wine_wrapper() {
  local script
  script=$wine_scratch/run-$(basename "$1" .exe).sh
  printf '#!/usr/bin/env bash\nexec %q %q "$@"\n' "$LUMOVAR_WINE" "$1" >"$script"
  chmod +x "$script"
  echo "$script"
}

# Unpacks the portable zip into a folder and prints the folder that holds
# the programs.
unpack_zip() {
  mkdir -p "$1"
  (cd "$1" && cmake -E tar xf "$windows_zip") || { echo "FAIL cannot unpack $windows_zip"; exit 1; }
  echo "$1/lumovar-$PROJECT_VERSION-win64"
}
