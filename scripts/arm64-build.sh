#!/usr/bin/env bash
# Cross-builds the plugin for Linux on 64-bit ARM into build-arm64/kovo: one
# fully static, stripped aarch64 file, like the amd64 release binary.
# Debian's cross compiler (g++-12-aarch64-linux-gnu) builds it against the
# arm64 sysroot of release.lock (kovo-release lock): the C library, libstdc++,
# libgcc, OpenSSL, zlib, zstd and c-ares of Debian 13's arm64 packages,
# downloaded, checked and unpacked into build-sysroot/linux-arm64, never
# installed. The sysroot is reused while the lock's entries stay the same.
# Settings from the environment: KOVO_VERSION (default: the project's), JOBS
# (default: all cores), KOVO_RELEASE_INPUTS (where the list of linked files
# goes; default build-release-inputs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-arm64
jobs=${JOBS:-$(nproc)}

fail() {
  echo "arm64-build: $*" >&2
  exit 1
}

for tool in aarch64-linux-gnu-g++-12 aarch64-linux-gnu-strip dpkg-deb curl; do
  command -v "$tool" >/dev/null || fail "$tool not found (bash scripts/bootstrap.sh installs it)"
done
. scripts/common.sh
version=$(kovo_version)
kovo_release lock tools
sysroot=$root/build-sysroot/linux-arm64
kovo_release lock sysroot linux-arm64 "$sysroot"

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKOVO_SYSROOT="$sysroot" -DKOVO_VERSION="$version" -DKOVO_WERROR=ON \
  -DKOVO_LINK_MAP="$out/kovo.map" >/dev/null
cmake --build "$out" --target kovo -j"$jobs"
aarch64-linux-gnu-strip -o "$out/kovo-stripped" "$out/kovo"
kovo_release record -build "$out" -binary kovo-linux-arm64 -nm aarch64-linux-gnu-nm -sysroot "$sysroot"
echo "arm64-build: $out/kovo-stripped ($(stat -c %s "$out/kovo-stripped") bytes)"
