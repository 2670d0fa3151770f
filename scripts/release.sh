#!/usr/bin/env bash
# Builds the release artifacts into dist/ (or the folder KOVO_DIST names):
#   kovo-linux-amd64         one fully static, optimised, stripped binary
#   kovo-linux-arm64         the same for 64-bit ARM (scripts/arm64-build.sh);
#                            not in list: the host's format has no such platform
#   kovo-windows-amd64.exe   the Windows binary (MinGW-w64, static)
#   kovo-darwin-universal    the macOS binary (x86_64 and arm64 in one file,
#                            built with Zig)
#   BINARY.notices.txt       the licence texts and notices of everything
#                            linked into each binary
#   sbom.cdx.json            the bill of materials (CycloneDX 1.5)
#   list                     a plugin repository document in the host's
#                            format (SHA-1 checksums), so that dist/ served
#                            over HTTP is a plugin repository
#   checksums.txt            sha256sum lines of every file above
# A release is every platform or a failure: a binary that cannot be built
# stops it, unless KOVO_RELEASE_OMIT names it as left out on purpose (then
# list's description and the summary say so). scripts/sign.sh signs it.
# Settings (docs/settings.md): KOVO_VERSION (default: the file VERSION),
# KOVO_RELEASE_URL (where the files will be downloaded from; default: a
# file:// URL of the folder), KOVO_DIST (the folder; default dist/, emptied
# first), KOVO_RELEASE_OMIT (binaries left out: any of linux-arm64,
# windows-amd64, darwin-universal), ZIG (the Zig 0.11.0 for the macOS binary;
# default: zig on PATH).
# Usage: release.sh            builds every binary, then the release
#        release.sh --built    the release of the binaries built already
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
bash scripts/bootstrap.sh
built=0
[ "${1:-}" != --built ] || built=1

version=$(kovo_version)
dist=$(realpath -m "${KOVO_DIST:-dist}")
base_url=${KOVO_RELEASE_URL:-file://$dist}
base_url=${base_url%/}
max_bytes=$((12 * 1024 * 1024))

fail() {
  echo "release: $*" >&2
  exit 1
}

# What the release leaves out on purpose; everything else must be built.
omitted=()
omit=${KOVO_RELEASE_OMIT:-}
for name in ${omit//,/ }; do
  case $name in
  linux-arm64 | windows-amd64 | darwin-universal) omitted+=("kovo-$name") ;;
  *) fail "KOVO_RELEASE_OMIT: $name is no binary that may be left out (linux-arm64, windows-amd64, darwin-universal)" ;;
  esac
done
wanted() {
  local o
  for o in "${omitted[@]}"; do [ "$o" != "$1" ] || return 1; done
}
if [ "$built" = 0 ] && wanted kovo-darwin-universal && [ -z "${ZIG:-}" ] && ! command -v zig >/dev/null; then
  fail "no Zig for the macOS binary (set ZIG to a Zig 0.11.0, or put zig on PATH); to release without it, set KOVO_RELEASE_OMIT=darwin-universal"
fi

# Every build takes exactly the inputs release.lock names (kovo-release lock):
# the tools installed at their versions, the libraries and headers unpacked
# from checked packages; each lists the files its link took in
# build-release-inputs. With --built, the binaries the build scripts made
# already (the test command builds each once, in steps of its own).
kovo_release lock tools
if [ "$built" = 0 ]; then
  rm -rf build-release-inputs
  bash scripts/linux-build.sh
  if wanted kovo-linux-arm64; then bash scripts/arm64-build.sh; fi
  if wanted kovo-windows-amd64; then bash scripts/windows-build.sh; fi
  if wanted kovo-darwin-universal; then bash scripts/macos-build.sh; fi
fi

rm -rf "$dist"
mkdir -p "$dist"
files=()
# take FILE BUILT: the binary a build script made, into the release.
take() {
  [ -f "$2" ] || fail "$2 is missing (its build script did not run)"
  [ -f "build-release-inputs/$1.linked" ] || fail "build-release-inputs/$1.linked is missing (its build script did not run)"
  cp "$2" "$dist/$1"
  local size
  size=$(stat -c %s "$dist/$1")
  [ "$size" -le "$max_bytes" ] || fail "$1 is $size bytes, more than $max_bytes"
  files+=("$1")
}

# One file that runs anywhere: no dynamic section at all, and small enough to download.
linux=kovo-linux-amd64
take "$linux" build-linux-amd64/kovo-stripped
kovo_release static -machine x86-64 -max "$max_bytes" "$dist/$linux"
arm64=kovo-linux-arm64
if wanted "$arm64"; then
  take "$arm64" build-arm64/kovo-stripped
  kovo_release static -machine aarch64 -max "$max_bytes" "$dist/$arm64"
fi
if wanted kovo-windows-amd64; then take kovo-windows-amd64.exe build-windows/kovo.exe; fi
if wanted kovo-darwin-universal; then take kovo-darwin-universal build-macos/kovo; fi

# Each binary's third-party notices and the release's SBOM, from what its
# link took; then list (naming what is left out on purpose) and checksums.txt
# (covering list).
kovo_release notices -dist "$dist" -version "$version"
kovo_release sbom -dist "$dist" -version "$version"
kovo_release repo-list -dist "$dist" -url "$base_url" -version "$version" -omit "${omitted[*]}"

echo "release $version in $dist:"
(cd "$dist" && ls -l "${files[@]}" ./*.notices.txt sbom.cdx.json checksums.txt list | awk '{print "  " $5 "\t" $9}')
[ ${#omitted[@]} = 0 ] || echo "release: left out on purpose (KOVO_RELEASE_OMIT): ${omitted[*]}"
echo "release: not signed; sign with scripts/sign.sh (docs/verifying.md)"
