#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-16, AddressSanitizer + UndefinedBehavior-
# Sanitizer) in build-fuzz and runs each for TARGET-SECONDS, one after the
# other, then prints executions, coverage and findings per target. Exits
# non-zero when any target found something (crash, sanitizer report, leak,
# time-out, memory limit).
#
#   scripts/fuzz-long.sh TARGET-SECONDS [TARGET...]
#
# TARGET is the name before _fuzz (gob, json, url, ...); all by default.
# Seeds come from tests/fuzz/TARGET/ (never written to); what the runs learn
# is kept in build-fuzz/corpus/TARGET/ and reused by the next run; findings
# go to build-fuzz/findings/ and logs to build-fuzz/logs/. FUZZ_JOBS=2 runs
# two targets at a time. FUZZ_BUILD names another build folder already
# configured with -DKOVO_FUZZ=ON -DKOVO_SANITIZE=ON (the test command's
# sanitizer build): its targets are brought up to date and used.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 TARGET-SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

build=${FUZZ_BUILD:-build-fuzz}
if [[ -z ${FUZZ_BUILD:-} ]]; then
  CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -DKOVO_FUZZ=ON -DKOVO_SANITIZE=ON \
    -DKOVO_GO_TESTS=OFF -DKOVO_WERROR=ON >/dev/null
elif ! grep -qx 'KOVO_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null ||
  ! grep -qx 'KOVO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "fuzz: $build is not a build with -DKOVO_FUZZ=ON -DKOVO_SANITIZE=ON" >&2
  exit 2
fi
cmake --build "$build" --target fuzz_targets -j"${JOBS:-$(nproc)}"

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi

mkdir -p "$build/corpus" "$build/findings" "$build/logs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# run TARGET: one run of one target; its log tells the rest.
run() {
  local name=$1
  local seeds=tests/fuzz/$name
  local corpus=$build/corpus/$name
  local log=$build/logs/$name.log
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/findings/$name-")
  [[ -f tests/fuzz/$name.dict ]] && args+=(-dict="tests/fuzz/$name.dict")
  local dirs=("$corpus")
  [[ -d $seeds ]] && dirs+=("$seeds")
  mkdir -p "$corpus"
  set +e
  "$build/fuzz/${name}_fuzz" "${args[@]}" "${dirs[@]}" >"$log" 2>&1
  echo $? >"$log.status"
  set -e
}

# report TARGET: one line of figures; fails when the run found something.
report() {
  local name=$1
  local log=$build/logs/$name.log
  local status
  status=$(cat "$log.status")
  local execs cov ft corpus finding
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [[ -n $execs ]] || execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  corpus=$(find "$build/corpus/$name" -type f | wc -l)
  finding=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
  printf '%-10s executions %10s   coverage %5s   features %6s   corpus %5s   ' \
    "$name" "${execs:-0}" "${cov:-0}" "${ft:-0}" "$corpus"
  if [[ $status == 0 ]]; then
    echo "findings none"
    return 0
  fi
  echo "FINDING (status $status): ${finding:-see $log}"
  grep -m1 -E 'ERROR: |runtime error: |SUMMARY: ' "$log" | sed 's/^/           /' || true
  return 1
}

jobs=${FUZZ_JOBS:-1}
for ((i = 0; i < ${#targets[@]}; i += jobs)); do
  for name in "${targets[@]:i:jobs}"; do run "$name" & done
  wait
done

failed=0
echo "fuzzing, ${seconds} s per target:"
for name in "${targets[@]}"; do report "$name" || failed=1; done
exit "$failed"
