#!/usr/bin/env bash
# Builds the static Windows SDL2, FreeType and libpng that the Windows build
# links, from Debian's own source packages, and prints the folder that holds
# them (prefix/ with include, lib and CMake files; licenses/).
#
# The result is cached outside the clone under
# ${XDG_CACHE_HOME:-$HOME/.cache}/lumovar/win64-libs/<versions>/, so a second
# run only checks the versions. The deb-src entries come from the machine's
# own apt sources (same archive and suites, for this release only) and live in
# a private apt state: the system's apt setup is left as it is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-w64.cmake
triplet=x86_64-w64-mingw32
sysroot=/usr/$triplet

# Upstream versions of this Debian release; the newest Debian revision of
# each that the archive serves is used (it may carry security fixes).
declare -A upstream=([libsdl2]=2.26.5 [freetype]=2.12.1 [libpng1.6]=1.6.39)

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/lumovar/win64-libs
apt_dir=$cache_root/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
# The private state lives in the caller's home, which apt's download user
# cannot enter; as root, download as root instead of being warned about it.
[ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)

log() { echo "windows-libs: $*" >&2; }
die() { log "$*"; exit 1; }

# --- deb-src entries derived from the machine's apt sources ----------------
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || die "cannot tell this Debian release's code name from /etc/os-release"

# deb822 stanzas of type deb for this release, turned into deb-src.
derive_deb822() {
  awk -v codename="$codename" '
    function flush() {
      if (keep > 0 && types ~ /(^| )deb( |$)/) print "Types: deb-src\n" body "\n"
      keep = 0; types = ""; body = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types); next }
    /^Enabled:[ \t]*[Nn]o/ { keep = -1000 }
    /^Suites:/ {
      n = split($0, s, /[ \t]+/)
      for (i = 2; i <= n; i++) if (s[i] == codename || index(s[i], codename "-") == 1) keep++
    }
    { body = body (body == "" ? "" : "\n") $0 }
    END { flush() }' "$@"
}
# One-line "deb" entries for this release, turned into deb-src.
derive_one_line() {
  awk -v codename="$codename" '
    $1 == "deb" {
      suite = ($2 ~ /^\[/) ? "" : $3
      for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { suite = $(i + 2); break }
      if (suite == codename || index(suite, codename "-") == 1) { $1 = "deb-src"; print }
    }' "$@"
}
shopt -s nullglob
deb822=(/etc/apt/sources.list.d/*.sources)
one_line=(/etc/apt/sources.list.d/*.list)
[ -f /etc/apt/sources.list ] && one_line+=(/etc/apt/sources.list)
shopt -u nullglob
: >"$apt_dir/parts/lumovar-src.sources"
: >"$apt_dir/parts/lumovar-src.list"
[ ${#deb822[@]} -eq 0 ] || derive_deb822 "${deb822[@]}" >"$apt_dir/parts/lumovar-src.sources"
[ ${#one_line[@]} -eq 0 ] || derive_one_line "${one_line[@]}" >"$apt_dir/parts/lumovar-src.list"
[ -s "$apt_dir/parts/lumovar-src.sources" ] || [ -s "$apt_dir/parts/lumovar-src.list" ] ||
  die "no apt source for '$codename' found in /etc/apt to derive deb-src entries from"

apt-get "${apt_opts[@]}" -qq update || die "apt-get update with the derived deb-src entries failed"

# Debian versions of a source package with the wanted upstream version,
# newest first.
candidates() {
  apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null |
    awk -v up="$2" '/^Version:/ { v = $2; u = v; sub(/^[0-9]+:/, "", u); sub(/-[^-]*$/, "", u); sub(/\+dfsg.*/, "", u)
                                  if (u == up) print v }' |
    sort -u | sort -r -V
}
declare -A version=()
for pkg in "${!upstream[@]}"; do
  mapfile -t vs < <(candidates "$pkg" "${upstream[$pkg]}")
  [ ${#vs[@]} -gt 0 ] || die "the archive has no source of $pkg ${upstream[$pkg]}"
  version[$pkg]=${vs[*]}
done
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null) ||
  die "libz-mingw-w64-dev is not installed (run scripts/deps.sh windows)"
gcc_version=$($triplet-g++-posix -dumpfullversion)

# The cache key names every input that changes the libraries; the first
# Debian revision listed is the newest, tried first.
first() { echo "${1%% *}"; }
key="sdl2-$(first "${version[libsdl2]}")_freetype-$(first "${version[freetype]}")_png-$(first "${version[libpng1.6]}")_zlib-${zlib_version}_gcc-${gcc_version}"
key=${key//[:~]/.}
out=$cache_root/$key
if [ -f "$out/complete" ]; then
  echo "$out"
  exit 0
fi

log "building SDL2, FreeType and libpng for Windows into $out (once per version set)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out/prefix" "$out/licenses"

# Fetches and unpacks one source package, trying its Debian revisions newest
# first (a mirror may not yet serve the newest); prints the unpacked folder.
# apt checks the files against the signed index; dpkg-source checks them too.
fetch() {
  local pkg=$1 v
  mkdir -p "$work/src/$pkg"
  for v in ${version[$pkg]}; do
    if (cd "$work/src/$pkg" && apt-get "${apt_opts[@]}" -qq source "$pkg=$v" >"$work/src/$pkg.log" 2>&1); then
      log "$pkg $v unpacked"
      echo "$v" >"$work/src/$pkg.version"
      find "$work/src/$pkg" -mindepth 1 -maxdepth 1 -type d
      return 0
    fi
    log "$pkg $v could not be fetched, trying an older revision"
  done
  cat "$work/src/$pkg.log" >&2
  die "no revision of $pkg could be fetched"
}

cmake_lib() {
  local src=$1 name=$2; shift 2
  cmake -S "$src" -B "$work/build/$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out/prefix" -DCMAKE_FIND_ROOT_PATH="$out/prefix" \
    "$@" >"$work/$name-configure.log" 2>&1 || { cat "$work/$name-configure.log" >&2; die "configuring $name failed"; }
  cmake --build "$work/build/$name" -j"$(nproc)" >"$work/$name-build.log" 2>&1 ||
    { tail -n 50 "$work/$name-build.log" >&2; die "building $name failed"; }
  cmake --install "$work/build/$name" >/dev/null
}

# zlib is Debian's Windows build; link its static archive, never the DLL.
zlib=(-DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include")

src=$(fetch libpng1.6)
cmake_lib "$src" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib[@]}"
cp "$src/LICENSE" "$out/licenses/LICENSE-libpng.txt"

# The game reads plain TrueType files: no compressed fonts, no colour glyphs,
# no shaping.
src=$(fetch freetype)
cmake_lib "$src" freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cp "$src/docs/FTL.TXT" "$out/licenses/LICENSE-FreeType.txt"

src=$(fetch libsdl2)
cmake_lib "$src" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cp "$src/LICENSE.txt" "$out/licenses/LICENSE-SDL2.txt"

cp /usr/share/doc/libz-mingw-w64-dev/copyright "$out/licenses/LICENSE-zlib.txt"
printf 'SDL2 %s\nFreeType %s\nlibpng %s\nzlib %s\n' "$(cat "$work/src/libsdl2.version")" \
  "$(cat "$work/src/freetype.version")" "$(cat "$work/src/libpng1.6.version")" "$zlib_version" >"$out/versions.txt"
touch "$out/complete"
echo "$out"
