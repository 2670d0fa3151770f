#!/usr/bin/env bash
# Builds the plugin and runs every test: the unit and end-to-end suites in a
# Release build (warnings are errors), the macOS binary (built in the
# background from the start, as it is the longest step), the Windows build,
# the unit and end-to-end suites again in a clang build under AddressSanitizer
# + UndefinedBehaviorSanitizer and a short fuzzing run of every reader of
# outside input from the same build, then the release (scripts/release.sh,
# into build/test-dist/: the user's dist/ is left alone) checked in an empty
# root and through a plugin repository, its Linux arm64 binary under
# qemu-user, and the release under the real cf hosts of ../shared/hosts
# (scripts/realcf-test.sh). The Windows binary's cases under Wine run beside
# the compiles; its install through the repository and the real-cf suite
# beside the release check.
# Any failure or fuzzing finding fails the run; it ends with a table of the
# steps and their seconds.
#
# Each step's output goes to build/test-logs/STEP.log and is shown when the
# step fails. Caches kept between runs live outside the clone (see
# scripts/cache.sh): ccache, Go's build cache, Zig's cache and the macOS
# zlib/OpenSSL builds. JOBS (default: all cores) is the parallelism of each
# compile.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/cache.sh
bash scripts/bootstrap.sh
export JOBS=${JOBS:-$(nproc)}
logs=$PWD/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
run_start=$(date +%s)

# Caches outside the clone, each checked before use (scripts/cache.sh).
cache_prepare
export KOVO_DIST=$PWD/build/test-dist

# --- steps: step NAME COMMAND... runs a step now; step_bg NAME COMMAND...
# starts it beside the others; step_wait NAME waits for one started so.
declare -A step_pid=() step_seconds=() step_cpu=() step_status=()
step_order=()

# run_step NAME COMMAND...: the step with its output in its log; its
# seconds, status and processor seconds (user + system of what it ran) in
# the log folder.
run_step() {
  local name=$1
  shift
  (
    start=$(date +%s)
    code=0
    KOVO_STEP_NOTES=$logs/$name.notes KOVO_STEP_SKIPPED=$logs/$name.skipped "$@" >"$logs/$name.log" 2>&1 \
      </dev/null || code=$?
    # times writes to a file: in a command substitution it would count that
    # subshell's own (no) children.
    times >"$logs/$name.times"
    cpu=$(tail -n 1 "$logs/$name.times" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%.0f", s }')
    echo "$(($(date +%s) - start)) $code $cpu" >"$logs/$name.result"
    exit $code
  )
}

# finish NAME: reads the step's result; on failure shows its log and stops.
finish() {
  local name=$1 seconds code cpu
  read -r seconds code cpu <"$logs/$name.result"
  step_seconds[$name]=$seconds
  step_cpu[$name]=$cpu
  step_status[$name]=$code
  if [ "$code" != 0 ]; then
    echo "test: step $name failed (status $code); its log, $logs/$name.log:" >&2
    tail -n 200 "$logs/$name.log" >&2
    table >&2
    exit 1
  fi
  echo "test: $name passed (${seconds} s, processor ${cpu} s)"
}

step() {
  step_order+=("$1")
  echo "test: $1 ..."
  run_step "$@" || true
  finish "$1"
}

step_bg() {
  step_order+=("$1")
  echo "test: $1 started beside the others"
  # Its own process group, so that stopping it stops all it started.
  set -m
  run_step "$@" &
  step_pid[$1]=$!
  set +m
}

step_wait() {
  wait "${step_pid[$1]}" || true
  finish "$1"
}

# step_skip NAME REASON: a step that does not run here, shown so in the table.
# A step's own script skips itself by writing its reason to KOVO_STEP_SKIPPED.
step_skip() {
  step_order+=("$1")
  step_status[$1]=0
  echo "$2" >"$logs/$1.skipped"
  echo "test: $1 skipped: $2"
}

# table: the steps, their seconds (and processor seconds: user + system of
# their processes, on a shared machine the steadier figure), their status
# and the notes they left.
table() {
  echo
  printf '%-14s %8s %10s  %s\n' step seconds processor result
  local name
  for name in "${step_order[@]}"; do
    local result=running
    if [ -n "${step_status[$name]:-}" ]; then
      result=passed
      [ ! -s "$logs/$name.skipped" ] || result="skipped: $(head -n 1 "$logs/$name.skipped")"
      [ "${step_status[$name]}" = 0 ] || result="FAILED (${step_status[$name]})"
    fi
    printf '%-14s %8s %10s  %s\n' "$name" "${step_seconds[$name]:--}" "${step_cpu[$name]:--}" "$result"
    if [ -s "$logs/$name.notes" ]; then sed 's/^/               note: /' "$logs/$name.notes"; fi
  done
  printf '%-14s %8s\n' total "$(($(date +%s) - run_start))"
}

# At the end, early or not: the steps still running are stopped, and the
# tool caches sealed (an interrupted run leaves them unsealed, so the next
# run does not trust them).
end_run() {
  local pid
  for pid in "${step_pid[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  cache_seal
}
trap end_run EXIT

# --- the steps. A new step is one line; one that waits on emulation or I/O
# may go beside the compiles with step_bg.
asan_env=(env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

if [ -n "${ZIG:-}" ] || command -v zig >/dev/null; then
  step_bg macos nice -n 10 bash scripts/macos-build.sh
else
  step_skip macos "no Zig"
fi
step docs bash -c 'cd tools/docscheck && GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local CGO_ENABLED=0 go test -count=1 . && go run . -root ../..'
step build bash -c 'cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKOVO_WERROR=ON >/dev/null &&
  cmake --build build -j"$JOBS"'
step ctest ctest --test-dir build --output-on-failure -j"$JOBS"
step windows bash scripts/windows-build.sh
# The Wine cases wait on emulation: beside a compile that yields to them.
step_bg wine env KOVO_WINE_PART=cases bash scripts/wine-test.sh
# One clang build under the sanitizers serves the suites (with every fuzz
# seed replayed) and the fuzzing, so the code is compiled once for both; at
# -O1 with assertions on: fast enough to fuzz, still a debug build.
step asan-build nice -n 5 bash -c 'CC=clang-16 CXX=clang++-16 cmake -S . -B build-asan -DKOVO_WERROR=ON \
  -DKOVO_SANITIZE=ON -DKOVO_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null && cmake --build build-asan -j"$JOBS"'
step asan-ctest "${asan_env[@]}" ctest --test-dir build-asan --output-on-failure -j"$JOBS"
step fuzz env FUZZ_BUILD=build-asan FUZZ_SECONDS="${FUZZ_SECONDS:-15}" bash scripts/fuzz-smoke.sh
[ -z "${step_pid[macos]:-}" ] || step_wait macos
step_wait wine
# release.lock against Debian's signed indexes: a hash that disagrees or a
# version no longer listed fails the step; an entry behind is a note.
step_bg lock bash scripts/lock-update.sh --check
step release bash scripts/release.sh
step sign bash scripts/sign.sh --selftest "$KOVO_DIST"
step release-tool bash -c 'cd tools/release && GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local CGO_ENABLED=0 go test -count=1 ./...'
# The same bits from another folder: the Linux amd64 binary built again
# without the compiler cache, beside the release check.
step_bg repro bash scripts/repro-check.sh
step_bg wine-install env KOVO_WINE_PART=install bash scripts/wine-test.sh
step_bg realcf bash scripts/realcf-test.sh
step release-check bash scripts/release-check.sh
step_wait wine-install
step_wait realcf
step_wait repro
step_wait lock

table
