#!/usr/bin/env bash
# Builds the plugin and runs every test: the unit and end-to-end suites in a
# normal build, the release (scripts/release.sh: the static Linux binary,
# run in an empty root and installed through a plugin repository, and the
# Windows build, run under Wine), a short fuzzing run of every reader of
# outside input, then the unit and end-to-end suites
# again under AddressSanitizer + UndefinedBehaviorSanitizer. Any failure or
# fuzzing finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
jobs=$(nproc)

cmake -S . -B build -DKOVO_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
bash scripts/release.sh
bash scripts/release-check.sh
bash scripts/wine-test.sh

FUZZ_SECONDS=${FUZZ_SECONDS:-15} bash scripts/fuzz-smoke.sh

cmake -S . -B build-asan -DKOVO_WERROR=ON -DKOVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
