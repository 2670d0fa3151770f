#!/usr/bin/env bash
# Builds the plugin and shows it at work.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
echo '$ build/kovo'
build/kovo || true
