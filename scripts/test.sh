#!/usr/bin/env bash
# Builds the plugin and runs every test: installs what they need, points the
# caches kept between runs at their folders outside the clone (each checked
# against its seal first, see scripts/cache.sh), then runs the steps the
# Makefile declares (`make help` lists them) and seals the caches again.
# Any failure or fuzzing finding fails the run; it ends with a table of the
# steps, their seconds and notes. Settings: docs/settings.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/cache.sh
bash scripts/bootstrap.sh
cache_prepare

# make in a process group of its own: a failing step stops that group (every
# step still running) and this script still seals the caches.
status=0
set -m
make ci &
pid=$!
set +m
trap 'kill -TERM -- "-$pid" 2>/dev/null || true' INT TERM
wait "$pid" || status=$?
cache_seal
exit "$status"
