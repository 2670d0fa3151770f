#!/usr/bin/env bash
# Runs the release under real builds of cf (tests/realcf): the Linux binary
# under each Linux cf, the Windows binary under each cf.exe through Wine, all
# logged in to a stand-in Cloud Controller with API v2 on, off and removed.
#
# The hosts: the tarballs of ../shared/hosts (beside the repository, or beside
# the one it was cloned from), each checked against the SHA-256 in that
# folder's README and unpacked once into build-realcf/hosts. KOVO_CF=PATH and
# KOVO_CF_EXE=PATH run one's own cf (Linux) and cf.exe (Windows) instead.
# With neither and no hosts folder the run is skipped with one line, unless
# KOVO_REQUIRE_REAL_CF=1, which makes it fail.
#
# The binaries, from the environment: KOVO_REALCF_PLUGIN (default
# KOVO_DIST or dist/: kovo-linux-amd64), KOVO_REALCF_PLUGIN_EXE (default
# dist/kovo-windows-amd64.exe, else build-windows/kovo.exe) and
# KOVO_REALCF_DIST (the release folder whose list the Linux hosts install
# from; default dist). Build them first: scripts/release.sh (and
# scripts/windows-build.sh when the release has no Windows binary).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/common.sh
out=$root/build-realcf
start=$(date +%s)

fail() {
  echo "realcf test: $*" >&2
  exit 1
}

linux_hosts=()
windows_hosts=()
if [ -n "${KOVO_CF:-}" ] || [ -n "${KOVO_CF_EXE:-}" ]; then
  [ -z "${KOVO_CF:-}" ] || linux_hosts+=("$(realpath "$KOVO_CF")")
  [ -z "${KOVO_CF_EXE:-}" ] || windows_hosts+=("$(realpath "$KOVO_CF_EXE")")
else
  origin=$(git config --get remote.origin.url 2>/dev/null || true)
  shared=""
  for dir in ../shared/hosts "${origin%/}/../shared/hosts"; do
    if [ -f "$dir/README.md" ]; then shared=$dir; break; fi
  done
  if [ -z "$shared" ]; then
    message="no real cf: no ../shared/hosts beside the repository, and KOVO_CF / KOVO_CF_EXE are not set"
    [ "${KOVO_REQUIRE_REAL_CF:-0}" != 1 ] || fail "$message"
    echo "step skipped: $message"
    exit 0
  fi
  # The README's table: | `FILE` | ... | `SHA-256` |
  table=$(sed -n 's/^| `\(cf-[^`]*\.tar\.xz\)` |.*| `\([0-9a-f]\{64\}\)` |$/\1 \2/p' "$shared/README.md")
  [ -n "$table" ] || fail "$shared/README.md lists no host tarball with its SHA-256"
  mkdir -p "$out/hosts"
  while read -r file sum; do
    [ -f "$shared/$file" ] || fail "$shared/$file is missing"
    name=${file%.tar.xz}
    dest=$out/hosts/$name
    # Unpacked once; the sum of the tarball it came from is kept beside it.
    if [ "$(cat "$dest.sha256" 2>/dev/null)" != "$sum" ]; then
      echo "$sum  $shared/$file" | sha256sum -c --quiet - || fail "$shared/$file does not have its SHA-256 $sum"
      rm -rf "$dest" && mkdir -p "$dest" && tar -xJf "$shared/$file" -C "$dest"
      echo "$sum" >"$dest.sha256"
    fi
    case $name in
      *windows*) windows_hosts+=("$dest/cf.exe") ;;
      *) linux_hosts+=("$dest/cf") ;;
    esac
  done <<<"$table"
fi

release=$(realpath -m "${KOVO_DIST:-$root/dist}")
plugin=${KOVO_REALCF_PLUGIN:-$release/kovo-linux-amd64}
plugin_exe=${KOVO_REALCF_PLUGIN_EXE:-$release/kovo-windows-amd64.exe}
[ -n "${KOVO_REALCF_PLUGIN_EXE:-}" ] || [ -f "$plugin_exe" ] || plugin_exe=$root/build-windows/kovo.exe
dist=${KOVO_REALCF_DIST:-$release}
if [ ${#linux_hosts[@]} -gt 0 ]; then
  [ -f "$plugin" ] || fail "$plugin is missing (run scripts/release.sh)"
  [ -f "$dist/list" ] || fail "$dist/list is missing (run scripts/release.sh)"
fi
[ ${#windows_hosts[@]} -eq 0 ] || [ -f "$plugin_exe" ] || fail "$plugin_exe is missing (run scripts/windows-build.sh)"

# The Go cache of the Linux build, when there is one, spares rebuilding the standard library.
export GOCACHE=${GOCACHE:-$root/build/go-cache} GOPATH=$out/go-path GOFLAGS=-mod=mod GOTOOLCHAIN=local GOPROXY=off \
  CGO_ENABLED=0
mkdir -p "$out"
(cd tests && go test -c -o "$out/realcf.test" ./realcf)

join() {
  local IFS=:
  echo "$*"
}
export KOVO_CF_HOSTS KOVO_CF_EXE_HOSTS KOVO_PLUGIN=$plugin KOVO_PLUGIN_EXE=$plugin_exe KOVO_DIST=$dist \
  KOVO_AUTHORITY=$out/authority.pem KOVO_VERSION=$(kovo_version)
KOVO_CF_HOSTS=$(join "${linux_hosts[@]}")
KOVO_CF_EXE_HOSTS=$(join "${windows_hosts[@]}")

server=""
if [ ${#windows_hosts[@]} -gt 0 ]; then
  # A prefix of its own, made once, whose certificate store trusts the test
  # authority (tests/wine/trust_ca.cpp), kept with it in build-realcf/.
  loader=/usr/lib/wine/wine64
  [ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
  # Wine's error class stays on: a program Wine cannot start then says why
  # (the suites leave Wine's own lines out of what they compare).
  export KOVO_WINE=$loader WINEPREFIX=$out/wineprefix WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$loader" wineboot -i >/dev/null 2>&1
  fi
  if [ ! -f "$out/trust_ca.exe" ]; then
    x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -static \
      -o "$out/trust_ca.exe" tests/wine/trust_ca.cpp -lcrypt32
  fi
  export KOVO_TRUST_CA=$out/trust_ca.exe
  server=$(dirname "$loader")/wineserver
  [ -x "$server" ] || server=$(command -v wineserver)
  "$server" -p 30 2>/dev/null || true
fi

status=0
(cd tests/realcf && "$out/realcf.test" -test.count=1 -test.timeout=30m ${KOVO_REALCF_FLAGS:-}) || status=1
[ -z "$server" ] || "$server" -k 2>/dev/null || true
echo "realcf test: $(($(date +%s) - start)) s (hosts: $(join "${linux_hosts[@]}" "${windows_hosts[@]}"))"
exit $status
