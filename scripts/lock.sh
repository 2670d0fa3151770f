# Sourced by the release scripts: the outside inputs of a release, as the
# file release.lock names them, each checked against its SHA-256 before use.
# Needs common.sh.
#
# release.lock has one input per line (blank lines and # comments aside):
#   TARGET KIND NAME VERSION ARCH SUITE SHA256 PATH
# TARGET  which build takes it: linux-amd64, linux-arm64 (a sysroot each),
#         windows, headers (header-only libraries of every build), macos
#         (sources built for macOS), toolchain (compilers and tools)
# KIND    deb   a binary package of Debian's archive, unpacked into the
#               target's sysroot (PATH: its file in the archive's pool)
#         src   one file of a source package of Debian's archive (PATH as for
#               deb); the lines of one NAME and VERSION are the package: its
#               .dsc, upstream archive (and signature) and Debian's changes
#         tool  a package installed on the build machine; its version must
#               be the one named and its files as dpkg installed them
#         file  a file taken from the shared toolchains (PATH: its name)
# SUITE   the suite whose signed index listed it (bookworm-security, trixie,
#         ...); scripts/lock-update.sh moves every entry to the newest
#         version of its Debian release.

kovo_lock_file=$kovo_root/release.lock

lock_fail() {
  echo "lock: $*" >&2
  exit 1
}

# lock_entries [TARGET [KIND]]: the entries, comments left out.
lock_entries() {
  awk -v t="${1:-}" -v k="${2:-}" '!/^[[:space:]]*(#|$)/ && (t == "" || $1 == t) && (k == "" || $2 == k)' \
    "$kovo_lock_file"
}

# lock_url SUITE PATH: where Debian's archive serves a pool file.
lock_url() {
  local archive=debian
  [[ $1 == *-security ]] && archive=debian-security
  printf 'https://deb.debian.org/%s/%s\n' "$archive" "$2"
}

# lock_fetch SHA256 PATH SUITE: prints the path of the file, taken from the
# cache outside the clone or downloaded into it, and checked either way.
lock_fetch() {
  local sum=$1 path=$2 suite=$3
  local dir file
  dir=$(kovo_cache_dir)/inputs/$sum
  file=$dir/$(basename "$path")
  if [ -f "$file" ] && echo "$sum  $file" | sha256sum -c --quiet --strict - >/dev/null 2>&1; then
    printf '%s\n' "$file"
    return
  fi
  mkdir -p "$dir"
  curl -fsS --retry 3 -o "$file.part" "$(lock_url "$suite" "$path")" ||
    lock_fail "cannot download $(basename "$path") from Debian's archive"
  echo "$sum  $file.part" | sha256sum -c --quiet --strict - >/dev/null 2>&1 ||
    { rm -f "$file.part"; lock_fail "$(basename "$path") does not have the SHA-256 that release.lock names"; }
  mv -f "$file.part" "$file"
  printf '%s\n' "$file"
}

# lock_sysroot TARGET DIR: the target's deb entries (and the header-only
# libraries) unpacked into DIR, each package checked first; kept while the
# lock's entries stay the same. DIR/.packages lists "NAME VERSION ARCH
# SHA256 SUITE PATH" per package, DIR/.files/NAME the files it brought.
lock_sysroot() {
  local target=$1 dir=$2
  local wanted
  wanted=$( (lock_entries "$target" deb; lock_entries headers deb) | sha256sum | cut -c1-32)
  if [ -f "$dir/.lock" ] && [ "$(cat "$dir/.lock")" = "$wanted" ]; then return; fi
  echo "lock: unpacking the $target sysroot into $dir" >&2
  rm -rf "$dir"
  mkdir -p "$dir/.files"
  local t kind name version arch suite sum path deb
  while read -r t kind name version arch suite sum path; do
    deb=$(lock_fetch "$sum" "$path" "$suite")
    [ "$(dpkg-deb -f "$deb" Package)=$(dpkg-deb -f "$deb" Version)" = "$name=$version" ] ||
      lock_fail "$deb is not $name $version"
    dpkg-deb -x "$deb" "$dir"
    dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $6 }' >"$dir/.files/$name"
    echo "$name $version $arch $sum $suite $path" >>"$dir/.packages"
  done < <(lock_entries "$target" deb; lock_entries headers deb)
  echo "$wanted" >"$dir/.lock"
}

# lock_source NAME: prints the path of the checked upstream archive of the
# macos entry NAME.
lock_source() {
  local t kind name version arch suite sum path
  read -r t kind name version arch suite sum path < <(lock_entries macos src | awk -v n="$1" '$3 == n && $8 ~ /\.orig\.tar\.gz$/') ||
    lock_fail "release.lock names no source of $1"
  lock_fetch "$sum" "$path" "$suite"
}

# lock_version TARGET NAME: the version the lock names.
lock_version() {
  lock_entries "$1" | awk -v n="$2" '$3 == n { print $4; exit }'
}

# lock_check_tools: every tool entry installed at its version, its files as
# dpkg installed them. Once per release: the builds it starts inherit the
# result (for the same tool entries).
lock_check_tools() {
  local t kind name version arch suite sum path have checked
  checked=$(lock_entries toolchain tool | sha256sum | cut -c1-32)
  [ "${KOVO_TOOLS_CHECKED:-}" != "$checked" ] || return 0
  while read -r t kind name version arch suite sum path; do
    have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || lock_fail "$name is not installed"
    [ "$have" = "$version" ] ||
      lock_fail "$name is $have here, release.lock names $version (bash scripts/lock-update.sh moves the lock)"
    dpkg --verify "$name" >/dev/null 2>&1 || lock_fail "files of $name differ from what dpkg installed (dpkg --verify $name)"
  done < <(lock_entries toolchain tool)
  export KOVO_TOOLS_CHECKED=$checked
}

# lock_file NAME FILE: checks FILE against the file entry NAME.
lock_check_file() {
  local t kind name version arch suite sum path
  read -r t kind name version arch suite sum path < <(lock_entries toolchain file | awk -v n="$1" '$3 == n') ||
    lock_fail "release.lock names no file $1"
  echo "$sum  $2" | sha256sum -c --quiet --strict - >/dev/null 2>&1 || lock_fail "$2 is not the $1 $version that release.lock names"
}

# lock_linked MAP DIR: the files a GNU ld link took code from, one absolute
# path each, from its map file (-Wl,-Map; DIR is the folder the link ran in,
# which relative paths start from): every archive a member was taken from
# and every object file loaded whole (not the linker's own stubs).
lock_linked() {
  awk '
    /^Archive member included/ { members = 1; next }
    members && /^[A-Z]/ { members = 0 }
    members && /^[^ \t]/ { f = $1; sub(/\(.*$/, "", f); print f }
    /^LOAD / && $2 ~ /\// && $2 !~ /\.a$/ { print $2 }' "$1" |
    while read -r f; do (cd "$2" && realpath -m "$f"); done | LC_ALL=C sort -u
}

# lock_check_symbols LINKED NM SYSROOT: every symbol that a library of the
# sysroot (the files of LINKED inside it) leaves undefined is defined by a
# file of the same link or by the C library's own archives in SYSROOT (a
# library built for a newer C library would name symbols this one lacks),
# but for the symbols the linker itself provides. NM is the target's nm.
lock_check_symbols() {
  local linked=$1 nm=$2 sysroot=$3 libs=() f
  while read -r f; do
    case $f in "$sysroot"/*) libs+=("$f") ;; esac
  done <"$linked"
  [ ${#libs[@]} -gt 0 ] || return 0
  local defined undefined missing
  defined=$( (cat "$linked"; grep -s '\.a$' "$sysroot/.files/libc6-dev" | sed "s#^#$sysroot#") |
    xargs "$nm" -g --defined-only -P 2>/dev/null | awk '{ print $1 }' | LC_ALL=C sort -u) || true
  # (nm fails on the linker scripts among them, such as libm.a; a list that
  # came out short only makes the check stricter.)
  # Undefined and not weak: weak references may stay unresolved.
  undefined=$("$nm" -g -u -P "${libs[@]}" 2>/dev/null | awk '$2 == "U" { print $1 }' |
    grep -Ev '^(_DYNAMIC|_GLOBAL_OFFSET_TABLE_|__ehdr_start|_end|_edata|__bss_start|__(pre)?init_array_(start|end)|__fini_array_(start|end)|__tls_get_addr|_TLS_MODULE_BASE_)$' |
    LC_ALL=C sort -u) || true
  missing=$(LC_ALL=C comm -23 <(echo "$undefined") <(echo "$defined"))
  if [ -n "$missing" ]; then
    echo "lock: symbols the linked libraries need and neither the link nor the C library defines:" >&2
    echo "$missing" | head -20 | sed 's/^/  /' >&2
    return 1
  fi
}

# lock_deb_file TARGET NAME PATH: prints where the file PATH of the deb entry
# NAME of TARGET is, taken out of the checked package once and kept beside it
# in the cache (a tool the build runs, such as an emulator).
lock_deb_file() {
  local t kind name version arch suite sum path deb dir
  read -r t kind name version arch suite sum path < <(lock_entries "$1" deb | awk -v n="$2" '$3 == n') ||
    lock_fail "release.lock names no $2 for $1"
  dir=$(kovo_cache_dir)/inputs/$sum/files
  if [ ! -f "$dir$3" ]; then
    deb=$(lock_fetch "$sum" "$path" "$suite")
    rm -rf "$dir.new" && mkdir -p "$dir.new"
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir.new" ".$3" || lock_fail "$2 $version holds no $3"
    rm -rf "$dir" && mv "$dir.new" "$dir"
  fi
  printf '%s\n' "$dir$3"
}

# lock_record_link BUILD BINARY NM SYSROOT: after a GNU ld link in the folder
# BUILD (its map in BUILD/kovo.map), lists the files it took code from in
# KOVO_RELEASE_INPUTS/BINARY.linked (default build-release-inputs) and checks
# their symbols against SYSROOT's C library (lock_check_symbols).
lock_record_link() {
  local inputs=${KOVO_RELEASE_INPUTS:-$kovo_root/build-release-inputs}
  mkdir -p "$inputs"
  lock_linked "$1/kovo.map" "$1/cli" >"$inputs/$2.linked"
  lock_check_symbols "$inputs/$2.linked" "$3" "$4"
}
