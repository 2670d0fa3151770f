#!/usr/bin/env bash
# Cross-builds the plugin for 64-bit Windows with MinGW-w64 into
# build-windows/kovo.exe: statically linked, needing only DLLs that come with
# Windows. -O2, as GCC 12 gives false -Wrestrict warnings at -O3. zlib and the
# header-only libraries come from release.lock (unpacked into
# build-sysroot/windows), the compiler and its runtime are the installed
# MinGW-w64 packages the lock names. The link itself strips (-s) and writes no
# time stamp: binutils' strip would write the current time into the PE header.
# The version text comes from KOVO_VERSION
# (default: the project's); the list of linked files goes to
# KOVO_RELEASE_INPUTS (default build-release-inputs).
# Usage: bash scripts/windows-build.sh   (KOVO_VERSION=1.2.3 to set it)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
out=build-windows
kovo_release lock tools
sysroot=$PWD/build-sysroot/windows
kovo_release lock sysroot windows "$sysroot"
# Always given, so that a version from an earlier run does not stay in the cache.
version=$(kovo_version)
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/windows-amd64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s -DKOVO_WERROR=ON -DKOVO_WINDOWS_SYSROOT="$sysroot" \
  -DRAPIDJSON_INCLUDE_DIR="$sysroot/usr/include" -DKOVO_VERSION="$version" \
  -DKOVO_LINK_MAP="$PWD/$out/kovo.map" >/dev/null
cmake --build "$out" --target kovo -j"${JOBS:-$(nproc)}"
kovo_release record -build "$out" -binary kovo-windows-amd64.exe -nm x86_64-w64-mingw32-nm -sysroot "$sysroot"
