#!/usr/bin/env bash
# Builds the release artifacts into dist/ (or the folder KOVO_DIST names):
#   kovo-linux-amd64         one fully static, optimised, stripped binary
#   kovo-linux-arm64         the same for 64-bit ARM (scripts/arm64-build.sh);
#                            not in list: the host's format has no such platform
#   kovo-windows-amd64.exe   the Windows binary (MinGW-w64, static)
#   kovo-darwin-universal    the macOS binary (x86_64 and arm64 in one file,
#                            built with Zig), when Zig is at hand
#   BINARY.notices.txt       the licence texts and notices of everything
#                            linked into each binary
#   sbom.cdx.json            the bill of materials (CycloneDX 1.5)
#   checksums.txt            sha256sum lines of the binaries, notices, SBOM and list
#   checksums.txt.minisig    its signature, when KOVO_SIGNING_KEY is set
#   list                     a plugin repository document in the host's
#                            format (SHA-1 checksums), so that dist/ served
#                            over HTTP is a plugin repository
# Settings from the environment: KOVO_VERSION (default: the file VERSION),
# KOVO_RELEASE_URL (where the files will be downloaded from; default: a
# file:// URL of the folder), KOVO_DIST (the folder; default dist/, emptied
# first), KOVO_RELEASE_WINDOWS=0 to leave the Windows binary out,
# KOVO_RELEASE_ARM64=0 to leave the Linux arm64 binary out,
# ZIG (the Zig 0.11.0 for the macOS binary; default: zig on PATH; with none,
# the release has no macOS binary), KOVO_SIGNING_KEY (a minisign secret key
# outside the clone; KOVO_SIGNING_PASSWORD its password, if it has one).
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

# Every build takes exactly the inputs release.lock names (kovo-release
# lock): the tools installed at their versions, the libraries and headers
# unpacked from checked packages; each lists the files its link took.
export KOVO_RELEASE_INPUTS=$PWD/build-release-inputs
rm -rf "$KOVO_RELEASE_INPUTS"
KOVO_VERSION="$version" bash scripts/linux-build.sh

rm -rf "$dist"
mkdir -p "$dist"
linux=kovo-linux-amd64
cp build-linux-amd64/kovo-stripped "$dist/$linux"

# One file that runs anywhere: no dynamic section at all, and small enough to download.
kovo_release static -machine x86-64 -max "$max_bytes" "$dist/$linux"

files=("$linux")
arm64=kovo-linux-arm64
if [ "${KOVO_RELEASE_ARM64:-1}" != 0 ]; then
  KOVO_VERSION="$version" bash scripts/arm64-build.sh
  cp build-arm64/kovo-stripped "$dist/$arm64"
  kovo_release static -machine aarch64 -max "$max_bytes" "$dist/$arm64"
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

# Each binary's third-party notices and the release's SBOM, from what its
# link took; then list and checksums.txt (covering list).
kovo_release notices -dist "$dist" -version "$version"
kovo_release sbom -dist "$dist" -version "$version"
kovo_release repo-list -dist "$dist" -url "$base_url" -version "$version"
# checksums.txt signed with minisign when KOVO_SIGNING_KEY names a secret key.
bash scripts/sign.sh "$dist"

echo "release $version in $dist:"
(cd "$dist" && ls -l "${files[@]}" ./*.notices.txt sbom.cdx.json checksums.txt list | awk '{print "  " $5 "\t" $9}')
