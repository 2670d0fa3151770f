# Sourced by the scripts: caches kept outside the clone (kovo_cache_dir, by
# default ~/.cache/kovo), so that a fresh clone on the same machine reuses
# them, each checked before use by the release tool (kovo-release cache,
# tools/release/cache.go): an entry is stored under a key of the exact
# inputs that made it with the SHA-256 of every file; Go's and Zig's caches
# are sealed at the end of a run and emptied at the start of the next when
# they do not match their seal; ccache checks each of its results itself.
# Needs common.sh.

# cache_key TEXT...: one key for the texts given (versions, file sums).
cache_key() { printf '%s\n' "$@" | sha256sum | cut -c1-32; }
# cache_files_key PATH...: one key for the contents of the files under PATH.
cache_files_key() { kovo_release cache files-key "$@"; }
# cache_fetch KIND KEY DEST: the entry copied into DEST when it is whole.
cache_fetch() { kovo_release cache fetch "$@"; }
# cache_store KIND KEY SRC: the folder SRC stored as the entry, whole or not at all.
cache_store() { kovo_release cache store "$@"; }
cache_seal() { kovo_release cache seal; }

# cache_prepare: Go, Zig and ccache pointed at the caches outside the clone,
# the tool caches checked against their seals first.
cache_prepare() {
  local cache
  cache=$(kovo_cache_dir)
  kovo_release cache prepare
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
