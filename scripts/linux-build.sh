#!/usr/bin/env bash
# Builds the Linux amd64 release binary into build-linux-amd64/kovo-stripped:
# one fully static, stripped file, against the amd64 sysroot of release.lock
# (kovo-release lock: Debian 13's C library, libstdc++, libgcc, OpenSSL, zlib,
# zstd and c-ares, checked and unpacked into build-sysroot/linux-amd64), with
# the compiler and linker the lock names. Writes the files the link took to
# KOVO_RELEASE_INPUTS (default build-release-inputs) and checks their symbols.
# Settings from the environment: KOVO_VERSION (default: the project's), JOBS
# (default: all cores), KOVO_CCACHE=OFF to compile without ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
root=$PWD
out=$root/build-linux-amd64
version=$(kovo_version)
kovo_release lock tools
sysroot=$root/build-sysroot/linux-amd64
kovo_release lock sysroot linux-amd64 "$sysroot"
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-amd64.cmake -DKOVO_SYSROOT="$sysroot" \
  -DCMAKE_BUILD_TYPE=Release -DKOVO_VERSION="$version" -DKOVO_WERROR=ON \
  -DKOVO_CCACHE="${KOVO_CCACHE:-ON}" -DKOVO_LINK_MAP="$out/kovo.map" >/dev/null
cmake --build "$out" -j"${JOBS:-$(nproc)}" --target kovo
x86_64-linux-gnu-strip -o "$out/kovo-stripped" "$out/kovo"
kovo_release record -build "$out" -binary kovo-linux-amd64 -nm x86_64-linux-gnu-nm -sysroot "$sysroot"
echo "linux-build: $out/kovo-stripped ($(stat -c %s "$out/kovo-stripped") bytes)"
