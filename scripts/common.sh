# Sourced by the scripts, from the repository's root.
kovo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# kovo_version: the version text, KOVO_VERSION when set, else the file VERSION
# (which CMake reads too).
kovo_version() {
  if [ -n "${KOVO_VERSION:-}" ]; then
    printf '%s\n' "$KOVO_VERSION"
    return
  fi
  local version=""
  read -r version <"$kovo_root/VERSION" || true
  [ -n "$version" ] || { echo "the file VERSION is empty" >&2; return 1; }
  printf '%s\n' "$version"
}

# kovo_cache_dir: the folder of caches kept from one run to the next, outside
# the clone (KOVO_CACHE, default ~/.cache/kovo), so a fresh clone finds them.
kovo_cache_dir() {
  local dir=${KOVO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kovo}
  mkdir -p "$dir" && printf '%s\n' "$dir"
}

# go_test_checked PATTERN [-failures FILE] -- COMMAND...: runs COMMAND (a
# `go test -v` or a test binary with -test.v), its output shown, and returns
# its status; 3 when an alternative of PATTERN (its -run selection) selected
# no test that ran. -failures FILE: see scripts/gotest-select/main.go.
go_test_checked() {
  local pattern=$1
  shift
  local extra=()
  if [ "$1" = -failures ]; then
    extra=(-failures "$2")
    shift 2
  fi
  shift
  local checker
  checker=$(gotest_select_binary) || return 1
  local statuses
  set +e
  "$@" 2>&1 | "$checker" "${extra[@]}" "$pattern"
  statuses=("${PIPESTATUS[@]}")
  set -e
  [ "${statuses[1]}" = 0 ] || return 3
  return "${statuses[0]}"
}

# gotest_select_binary: builds scripts/gotest-select (with the rule for Wine's
# own lines from tests/wine) once per run and prints its path.
gotest_select_binary() {
  local bin=$kovo_root/build/tools/gotest-select
  if [ ! -x "$bin" ] || [ -n "$(find "$kovo_root/scripts/gotest-select" "$kovo_root/tests/wine" -newer "$bin" \
    \( -name '*.go' -o -name go.mod \) -print -quit)" ]; then
    mkdir -p "$(dirname "$bin")"
    (cd "$kovo_root/scripts/gotest-select" && GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local CGO_ENABLED=0 \
      go build -o "$bin" .) >&2 || return 1
  fi
  printf '%s\n' "$bin"
}

# kovo_release ARGS...: the release tool (tools/release: the lock, link
# records, notices, SBOM, the repository's list), built once per change of
# its source.
kovo_release() {
  local bin=$kovo_root/build/tools/kovo-release
  if [ ! -x "$bin" ] || [ -n "$(find "$kovo_root/tools/release" -newer "$bin" -name '*.go' -print -quit)" ]; then
    mkdir -p "$(dirname "$bin")"
    (cd "$kovo_root/tools/release" && GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local CGO_ENABLED=0 \
      go build -o "$bin.$$" . && mv -f "$bin.$$" "$bin") >&2 || return 1
  fi
  "$bin" -root "$kovo_root" "$@"
}
