# shellcheck shell=bash
# Fetching Debian's own source packages, for the library builds of targets
# Debian has no binary packages for (scripts/windows-libs.sh,
# scripts/web-libs.sh). Sourced; defines functions only.
#
# debian_sources_init CACHE_ROOT NAME prepares a private apt state under
# CACHE_ROOT/apt whose deb-src entries are derived from the machine's own apt
# sources (same archive and suites, for this release only), so the system's
# apt setup is left as it is. NAME prefixes the log lines on stderr.
# begin_cached_build finds or starts the cached folder of one set of builds.

log() { echo "${debian_sources_name:-debian-sources}: $*" >&2; }
die() { log "$*"; exit 1; }

# deb822 stanzas of type deb for release $1 (files after it), turned into
# deb-src.
derive_deb822() {
  local codename=$1; shift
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

# One-line "deb" entries for release $1 (files after it), turned into deb-src.
derive_one_line() {
  local codename=$1; shift
  awk -v codename="$codename" '
    $1 == "deb" {
      suite = ($2 ~ /^\[/) ? "" : $3
      for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { suite = $(i + 2); break }
      if (suite == codename || index(suite, codename "-") == 1) { $1 = "deb-src"; print }
    }' "$@"
}

# Sets apt_dir and apt_opts (the options that point apt at the private
# state), writes the derived entries and reads their indexes.
debian_sources_init() {
  local cache_root=$1 codename
  debian_sources_name=$2
  apt_dir=$cache_root/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
            -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  # The private state lives in the caller's home, which apt's download user
  # cannot enter; as root, download as root instead of being warned about it.
  [ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)

  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || die "cannot tell this Debian release's code name from /etc/os-release"

  local deb822 one_line
  shopt -s nullglob
  deb822=(/etc/apt/sources.list.d/*.sources)
  one_line=(/etc/apt/sources.list.d/*.list)
  [ -f /etc/apt/sources.list ] && one_line+=(/etc/apt/sources.list)
  shopt -u nullglob
  : >"$apt_dir/parts/lumovar-src.sources"
  : >"$apt_dir/parts/lumovar-src.list"
  [ ${#deb822[@]} -eq 0 ] || derive_deb822 "$codename" "${deb822[@]}" >"$apt_dir/parts/lumovar-src.sources"
  [ ${#one_line[@]} -eq 0 ] || derive_one_line "$codename" "${one_line[@]}" >"$apt_dir/parts/lumovar-src.list"
  [ -s "$apt_dir/parts/lumovar-src.sources" ] || [ -s "$apt_dir/parts/lumovar-src.list" ] ||
    die "no apt source for '$codename' found in /etc/apt to derive deb-src entries from"

  apt-get "${apt_opts[@]}" -qq update || die "apt-get update with the derived deb-src entries failed"
}

# Debian versions of source package $1 with upstream version $2, newest
# first.
candidates() {
  apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null |
    awk -v up="$2" '/^Version:/ { v = $2; u = v; sub(/^[0-9]+:/, "", u); sub(/-[^-]*$/, "", u); sub(/\+dfsg.*/, "", u)
                                  if (u == up) print v }' |
    sort -u | sort -r -V
}

# The same on one line, or a failure when the archive has none.
versions_of() {
  local vs
  mapfile -t vs < <(candidates "$1" "$2")
  [ ${#vs[@]} -gt 0 ] || die "the archive has no source of $1 $2"
  echo "${vs[*]}"
}

# fetch DIR PKG VERSIONS fetches and unpacks source package PKG under DIR/PKG,
# trying the Debian revisions of the list VERSIONS (as versions_of prints it)
# in turn, newest first: a mirror may not yet serve the newest. Prints the
# unpacked folder and writes the revision used to DIR/PKG.version. apt checks
# the files against the signed index; dpkg-source checks them too.
fetch() {
  local dir=$1 pkg=$2 v
  mkdir -p "$dir/$pkg"
  for v in $3; do
    if (cd "$dir/$pkg" && apt-get "${apt_opts[@]}" -qq source "$pkg=$v" >"$dir/$pkg.log" 2>&1); then
      log "$pkg $v unpacked"
      echo "$v" >"$dir/$pkg.version"
      find "$dir/$pkg" -mindepth 1 -maxdepth 1 -type d
      return 0
    fi
    log "$pkg $v could not be fetched, trying an older revision"
  done
  [ ! -f "$dir/$pkg.log" ] || cat "$dir/$pkg.log" >&2
  die "no revision of $pkg could be fetched"
}

# The libraries' folder for the cache key $2 under $1 (the key's ':' and '~'
# become '.'): when a complete one is there, prints it and ends the script.
# Otherwise sets $out to it, made anew with prefix/ and licenses/, and $work
# to a scratch folder removed when the script ends. $3 says what is built.
begin_cached_build() {
  local key=${2//[:~]/.}
  out=$1/$key
  if [ -f "$out/complete" ]; then
    echo "$out"
    exit 0
  fi
  log "building $3 into $out (once per version set)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  rm -rf "$out"
  mkdir -p "$out/prefix" "$out/licenses"
}
