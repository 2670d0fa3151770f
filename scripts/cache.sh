# Sourced by the scripts: caches kept outside the clone (kovo_cache_dir, by
# default ~/.cache/kovo), so that a fresh clone on the same machine reuses
# them. Nothing in them is trusted unchecked:
#   - an entry (cache_fetch/cache_store) is a folder stored under a key made
#     of the exact inputs that produced it, with the SHA-256 of every file;
#     it is used only when every file matches, else removed and rebuilt;
#   - a shared tool cache (Go's build cache, Zig's cache) is sealed at the end
#     of a run (cache_seal: a list of its files and their sums)
#     and checked at the start of the next (cache_prepare); a cache that does
#     not match its seal is emptied, not used;
#   - ccache checks each of its results itself (a damaged one is a miss).
# Needs common.sh.

# cache_key TEXT...: one key for the texts given (versions, file sums).
cache_key() {
  printf '%s\n' "$@" | sha256sum | cut -c1-32
}

# cache_files_key PATH...: one key for the contents of the files under PATH.
cache_files_key() {
  find "$@" -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -c1-32
}

# cache_fetch KIND KEY DEST: copies the entry into DEST (made anew) when it is
# there and whole; fails otherwise (a damaged entry is removed).
cache_fetch() {
  local entry
  entry=$(kovo_cache_dir)/$1/$2
  [ -f "$entry/SHA256SUMS" ] || return 1
  if ! (cd "$entry/files" && sha256sum --quiet --strict -c ../SHA256SUMS >/dev/null 2>&1) ||
    [ "$(cd "$entry/files" && find . -type f | wc -l)" != "$(wc -l <"$entry/SHA256SUMS")" ]; then
    echo "cache: $1/$2 is damaged; not used" >&2
    rm -rf "$entry"
    return 1
  fi
  rm -rf "$3" && mkdir -p "$3" && cp -a "$entry/files/." "$3/"
}

# cache_store KIND KEY SRC: stores the folder SRC as the entry; the entry
# appears whole or not at all.
cache_store() {
  local dir entry tmp
  dir=$(kovo_cache_dir)/$1
  entry=$dir/$2
  mkdir -p "$dir"
  tmp=$(mktemp -d "$dir/.new.XXXXXX")
  mkdir "$tmp/files" && cp -a "$3/." "$tmp/files/"
  (cd "$tmp/files" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum >../SHA256SUMS)
  rm -rf "$entry"
  mv "$tmp" "$entry" 2>/dev/null || rm -rf "$tmp"
}

# The shared tool caches: Go's build cache and Zig's caches.
cache_tool_dirs() {
  local cache
  cache=$(kovo_cache_dir)
  printf '%s\n' "$cache/go-build" "$cache/zig"
}

# cache_prepare: points Go, Zig and ccache at the caches outside the clone,
# each checked against its seal first.
cache_prepare() {
  local cache dir
  cache=$(kovo_cache_dir)
  while read -r dir; do
    if [ -d "$dir" ] && ! cache_seal_matches "$dir"; then
      echo "cache: $dir does not match its seal (damaged, or left by a run cut short); emptied" >&2
      rm -rf "$dir"
    fi
    mkdir -p "$dir"
    rm -f "$dir.seal"
  done < <(cache_tool_dirs)
  export GOCACHE=$cache/go-build
  export ZIG_GLOBAL_CACHE_DIR=$cache/zig/global ZIG_LOCAL_CACHE_DIR=$cache/zig/local
  # ccache: paths inside the clone hashed relative to it, so that build
  # folders and clones share results; the working folder left out of the
  # hash of builds with debug information (the sanitizer builds), which
  # would otherwise tie their results to one clone; the compiler's own list
  # of included files used instead of a second, preprocessing pass on a miss.
  # The sanitizers' ignore list is named by its path inside the clone, which
  # ccache would hash as given: its contents are hashed instead.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
  export CCACHE_IGNOREOPTIONS='-fsanitize-ignorelist=*' CCACHE_EXTRAFILES=$PWD/fuzz/ignorelist.txt
}

# cache_seal: records the files of each tool cache and their sums.
cache_seal() {
  local dir
  while read -r dir; do
    [ -d "$dir" ] || continue
    (cd "$dir" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum) >"$dir.seal.new" &&
      mv "$dir.seal.new" "$dir.seal"
  done < <(cache_tool_dirs)
}

cache_seal_matches() {
  local dir=$1
  [ -f "$dir.seal" ] || return 1
  [ "$(cd "$dir" && find . -type f | wc -l)" = "$(wc -l <"$dir.seal")" ] || return 1
  [ -s "$dir.seal" ] || return 0
  (cd "$dir" && sha256sum --quiet --strict -c "$dir.seal" >/dev/null 2>&1)
}
