#!/usr/bin/env bash
# Benchmarks (never part of the test command): runs every script in
# scripts/bench/, or those named (bash scripts/bench.sh startup listing).
# Each prints its figures as ratios against a baseline run side by side in
# the same run, since absolute times drift on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
# What only the benchmarks use.
for p in hyperfine curl time; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends "$p" >/dev/null
  fi
done
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for script in scripts/bench/*.sh; do names+=("$(basename "$script" .sh)"); done
fi
for name in "${names[@]}"; do
  echo "== $name"
  bash "scripts/bench/$name.sh"
  echo
done
