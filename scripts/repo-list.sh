#!/usr/bin/env bash
# repo-list.sh DIST BASE_URL VERSION: writes DIST/checksums.txt (sha256sum
# lines) and DIST/list, the plugin repository document in the host's format,
# for the release binaries present in DIST, each downloadable at
# BASE_URL/<file name> and checked by the host through its SHA-1.
set -euo pipefail
dist=$1
base_url=${2%/}
version=$3

for value in "$base_url" "$version"; do
  case $value in *'"'* | *'\'* | *[[:cntrl:]]*)
    echo "repo-list: quotes, backslashes and control characters are not allowed: $value" >&2
    exit 1
    ;;
  esac
done

files=()
binaries=""
for file in kovo-linux-amd64 kovo-windows-amd64.exe kovo-darwin-universal; do
  [ -f "$dist/$file" ] || continue
  case $file in
    *linux*) platform=linux64 ;;
    *windows*) platform=win64 ;;
    *darwin*) platform=osx ;;
  esac
  files+=("$file")
  sha1=$(sha1sum "$dist/$file" | cut -d' ' -f1)
  [ -z "$binaries" ] || binaries+=","
  binaries+="{\"platform\":\"$platform\",\"url\":\"$base_url/$file\",\"checksum\":\"$sha1\"}"
done
if [ ${#files[@]} -eq 0 ]; then
  echo "repo-list: no release binary in $dist" >&2
  exit 1
fi
(cd "$dist" && sha256sum "${files[@]}" >checksums.txt)
cat >"$dist/list" <<JSON
{"plugins":[{"name":"Solvane","description":"Backup and restore of data-service instances through their lifecycle API (cf kovo)","version":"$version","binaries":[$binaries]}]}
JSON
