#!/usr/bin/env bash
# Short fuzzing run for CI: builds the fuzz targets in build-fuzz (or uses
# those of FUZZ_BUILD, see fuzz-long.sh) and runs each for FUZZ_SECONDS (25
# by default), about three minutes for all. Prints the executions per target
# and exits non-zero on any finding.
set -euo pipefail
exec bash "$(dirname "$0")/fuzz-long.sh" "${FUZZ_SECONDS:-25}"
