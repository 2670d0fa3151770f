#!/usr/bin/env bash
# repo-list.sh DIST BASE_URL VERSION [OMITTED...]: writes DIST/list, the
# plugin repository document in the host's format, offering the release
# binaries in DIST that the host can install, each downloadable at
# BASE_URL/<file name> and checked by the host through its SHA-1, its
# description naming the binaries OMITTED on purpose; then DIST/checksums.txt,
# sha256sum lines of the binaries, their notices, the SBOM and list.
set -euo pipefail
dist=$1
base_url=${2%/}
version=$3
shift 3
omitted=("$@")

for value in "$base_url" "$version"; do
  case $value in *'"'* | *'\'* | *[[:cntrl:]]*)
    echo "repo-list: quotes, backslashes and control characters are not allowed: $value" >&2
    exit 1
    ;;
  esac
done

# Each release file and the host's platform for it. The host's format has no
# Linux ARM platform (its installer asks for linux64 on any 64-bit Linux), so
# the arm64 file is released with a checksum but never offered in the list.
files=()
binaries=""
for entry in kovo-linux-amd64:linux64 kovo-linux-arm64: kovo-windows-amd64.exe:win64 kovo-darwin-universal:osx; do
  file=${entry%%:*} platform=${entry#*:}
  [ -f "$dist/$file" ] || continue
  files+=("$file")
  [ -n "$platform" ] || continue
  sha1=$(sha1sum "$dist/$file" | cut -d' ' -f1)
  [ -z "$binaries" ] || binaries+=","
  binaries+="{\"platform\":\"$platform\",\"url\":\"$base_url/$file\",\"checksum\":\"$sha1\"}"
done
if [ -z "$binaries" ]; then
  echo "repo-list: no release binary for a platform of the host in $dist" >&2
  exit 1
fi
# The notices and the SBOM too, so that a signature covers them.
extra=()
for f in "${files[@]}"; do [ -f "$dist/$f.notices.txt" ] && extra+=("$f.notices.txt"); done
[ -f "$dist/sbom.cdx.json" ] && extra+=(sbom.cdx.json)
description="Backup and restore of data-service instances through their lifecycle API (cf kovo)"
[ ${#omitted[@]} = 0 ] || description+=". Left out of this release on purpose: ${omitted[*]}"
cat >"$dist/list" <<JSON
{"plugins":[{"name":"Solvane","description":"$description","version":"$version","binaries":[$binaries]}]}
JSON
(cd "$dist" && sha256sum "${files[@]}" "${extra[@]}" list >checksums.txt)
