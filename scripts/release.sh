#!/usr/bin/env bash
# Builds the release artifacts into dist/ (or the folder KOVO_DIST names):
#   kovo-linux-amd64         one fully static, optimised, stripped binary
#   kovo-linux-arm64         the same for 64-bit ARM (scripts/arm64-build.sh);
#                            not in list: the host's format has no such platform
#   kovo-windows-amd64.exe   the Windows binary (MinGW-w64, static)
#   kovo-darwin-universal    the macOS binary (x86_64 and arm64 in one file,
#                            built with Zig), when Zig is at hand
#   checksums.txt            sha256sum lines of the binaries
#   list                     a plugin repository document in the host's
#                            format (SHA-1 checksums), so that dist/ served
#                            over HTTP is a plugin repository
# Settings from the environment: KOVO_VERSION (default: the file VERSION),
# KOVO_RELEASE_URL (where the files will be downloaded from; default: a
# file:// URL of the folder), KOVO_DIST (the folder; default dist/, emptied
# first), KOVO_RELEASE_WINDOWS=0 to leave the Windows binary out,
# KOVO_RELEASE_ARM64=0 to leave the Linux arm64 binary out,
# ZIG (the Zig 0.11.0 for the macOS binary; default: zig on PATH; with none,
# the release has no macOS binary).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
bash scripts/bootstrap.sh
jobs=${JOBS:-$(nproc)}

version=$(kovo_version)
dist=$(realpath -m "${KOVO_DIST:-dist}")
base_url=${KOVO_RELEASE_URL:-file://$dist}
base_url=${base_url%/}
max_bytes=$((12 * 1024 * 1024))

fail() {
  echo "release: $*" >&2
  exit 1
}

. scripts/lock.sh
# Exactly the inputs release.lock names: the tools installed at their
# versions, the libraries and headers unpacked from checked packages.
lock_check_tools
inputs=$PWD/build-release-inputs
rm -rf "$inputs" && mkdir -p "$inputs"
sysroot=$PWD/build-sysroot/linux-amd64
lock_sysroot linux-amd64 "$sysroot"
out=build-linux-amd64
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-amd64.cmake -DKOVO_SYSROOT="$sysroot" \
  -DCMAKE_BUILD_TYPE=Release -DKOVO_VERSION="$version" -DKOVO_WERROR=ON \
  -DKOVO_LINK_MAP="$PWD/$out/kovo.map" >/dev/null
cmake --build "$out" -j"$jobs" --target kovo
lock_linked "$out/kovo.map" "$out/cli" >"$inputs/kovo-linux-amd64.linked"
lock_check_symbols "$inputs/kovo-linux-amd64.linked" x86_64-linux-gnu-nm "$sysroot"

rm -rf "$dist"
mkdir -p "$dist"
linux=kovo-linux-amd64
x86_64-linux-gnu-strip -o "$dist/$linux" "$out/kovo"

# One file that runs anywhere: no dynamic section at all, and small enough to download.
if ! LC_ALL=C readelf -d "$dist/$linux" | grep -q "There is no dynamic section"; then
  fail "$linux is not linked statically"
fi
size=$(stat -c %s "$dist/$linux")
[ "$size" -le "$max_bytes" ] || fail "$linux is $size bytes, more than $max_bytes"

files=("$linux")
arm64=kovo-linux-arm64
if [ "${KOVO_RELEASE_ARM64:-1}" != 0 ]; then
  KOVO_VERSION="$version" bash scripts/arm64-build.sh
  cp build-arm64/kovo-stripped "$dist/$arm64"
  LC_ALL=C readelf -h "$dist/$arm64" | grep -q 'Machine: *AArch64' || fail "$arm64 is not an aarch64 program"
  if ! LC_ALL=C readelf -d "$dist/$arm64" | grep -q "There is no dynamic section" ||
    LC_ALL=C readelf -l "$dist/$arm64" | grep -q INTERP; then
    fail "$arm64 is not linked statically"
  fi
  size=$(stat -c %s "$dist/$arm64")
  [ "$size" -le "$max_bytes" ] || fail "$arm64 is $size bytes, more than $max_bytes"
  files+=("$arm64")
fi
windows=kovo-windows-amd64.exe
if [ "${KOVO_RELEASE_WINDOWS:-1}" != 0 ]; then
  KOVO_VERSION="$version" bash scripts/windows-build.sh
  cp build-windows/kovo.exe "$dist/$windows"
  files+=("$windows")
fi

macos=kovo-darwin-universal
if [ -n "${ZIG:-}" ] || command -v zig >/dev/null; then
  KOVO_VERSION="$version" bash scripts/macos-build.sh
  cp build-macos/kovo "$dist/$macos"
  size=$(stat -c %s "$dist/$macos")
  [ "$size" -le "$max_bytes" ] || fail "$macos is $size bytes, more than $max_bytes"
  files+=("$macos")
else
  echo "release: no Zig (set ZIG or put zig on PATH): no macOS binary" >&2
fi

bash scripts/repo-list.sh "$dist" "$base_url" "$version"

echo "release $version in $dist:"
(cd "$dist" && ls -l "${files[@]}" checksums.txt list | awk '{print "  " $5 "\t" $9}')
