#!/usr/bin/env bash
# Cross-builds the plugin for 64-bit Windows with MinGW-w64 into
# build-windows/kovo.exe: statically linked, needing only DLLs that come with
# Windows. -O2, as GCC 12 gives false -Wrestrict warnings at -O3. The version
# text comes from KOVO_VERSION (default: the project's).
# Usage: bash scripts/windows-build.sh   (KOVO_VERSION=1.2.3 to set it)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
out=build-windows
mkdir -p "$out/include"
# RapidJSON is header-only and the same on every platform.
ln -sfn /usr/include/rapidjson "$out/include/rapidjson"
# Always given, so that a version from an earlier run does not stay in the cache.
version=$(kovo_version)
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/windows-amd64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKOVO_WERROR=ON -DRAPIDJSON_INCLUDE_DIR="$PWD/$out/include" -DKOVO_VERSION="$version" >/dev/null
cmake --build "$out" --target kovo -j"${JOBS:-$(nproc)}"
x86_64-w64-mingw32-strip "$out/kovo.exe"
