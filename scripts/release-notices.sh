#!/usr/bin/env bash
# Writes, beside the binaries of a release folder, each binary's third-party
# notices (BINARY.notices.txt: the licence texts and notices of everything
# linked into it, where the exact source of its LGPL/GPL parts is and how to
# relink) and the release's CycloneDX SBOM (sbom.cdx.json), from the files
# each link took code from (BINARY.linked) mapped to the inputs of
# release.lock they came from (scripts/sbom). Fails when a linked file maps
# to no locked input. Byte for byte the same for the same commit and inputs:
# the SBOM's time is SOURCE_DATE_EPOCH, else the commit's.
# Usage: release-notices.sh [--check] [DIST]   (default: KOVO_DIST or dist)
# --check compares the SBOM and notices already there with the binaries and
# their link inputs instead (scripts/sbom-check.sh runs it).
# Settings: KOVO_RELEASE_INPUTS (the folder of the BINARY.linked files;
# default build-release-inputs); for the macOS binary's Zig runtime,
# KOVO_ZIG_ROOT (the unpacked Zig 0.11.0 folder; default: the one of ZIG or
# of zig on PATH, else the licence files of the locked tarball, found in
# KOVO_TOOLCHAINS or ../shared/toolchains).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/lock.sh

mode=()
if [ "${1:-}" = --check ]; then
  mode=(-check)
  shift
fi
dist=$(realpath -m "${1:-${KOVO_DIST:-dist}}")

fail() {
  echo "release notices: $*" >&2
  exit 1
}

# The program, built once per change of its source.
bin=$kovo_root/build/tools/sbom
if [ ! -x "$bin" ] || [ -n "$(find scripts/sbom -newer "$bin" -name '*.go' -print -quit)" ]; then
  mkdir -p "$(dirname "$bin")"
  (cd scripts/sbom && GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local CGO_ENABLED=0 go build -o "$bin" .) ||
    fail "cannot build scripts/sbom"
fi

when=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}
[ -n "$when" ] || fail "no SOURCE_DATE_EPOCH and no git commit to take the time from"
commit=$(git rev-parse HEAD 2>/dev/null || echo unknown)

args=()
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -e "$dist/kovo-darwin-universal" ]; then
  # The macOS link's sources and Zig's runtime: their own licence files.
  while read -r _ _ name _; do
    args+=(-source "$name=$(lock_source "$name")")
  done < <(lock_entries macos src)
  # Zig's licence files: from the Zig that linked it (ZIG, or zig on PATH,
  # as macos-build.sh finds it), else from the locked tarball.
  zig=${KOVO_ZIG_ROOT:-}
  if [ -z "$zig" ]; then
    zig_bin=${ZIG:-$(command -v zig || true)}
    [ -z "$zig_bin" ] || zig=$(dirname "$(dirname "$(realpath "$zig_bin")")")
  fi
  if [ ! -f "$zig/lib/zig/libcxx/LICENSE.TXT" ]; then
    read -r _ _ _ _ _ _ _ tarball < <(lock_entries toolchain file | awk '$3 == "zig"')
    origin=$(git config --get remote.origin.url 2>/dev/null || true)
    found=""
    for dir in ${KOVO_TOOLCHAINS:+"$KOVO_TOOLCHAINS"} ../shared/toolchains "${origin%/}/../shared/toolchains"; do
      [ -f "$dir/$tarball" ] && found=$dir/$tarball && break
    done
    [ -n "$found" ] || fail "no Zig (KOVO_ZIG_ROOT, ZIG, zig on PATH) and no $tarball in ../shared/toolchains"
    lock_check_file zig "$found"
    tar -xJf "$found" -C "$work" --wildcards '*/LICENSE' '*/LICENSE.TXT' 2>/dev/null || true
    zig=$work/zig
  fi
  args+=(-zig "$zig")
fi

"$bin" "${mode[@]}" -root "$kovo_root" -dist "$dist" -inputs "${KOVO_RELEASE_INPUTS:-$kovo_root/build-release-inputs}" -version "$(kovo_version)" -commit "$commit" -time "$when" \
  "${args[@]}"
