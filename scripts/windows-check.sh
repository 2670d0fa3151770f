#!/usr/bin/env bash
# Compiles every source of the plugin for Windows with MinGW-w64 (syntax and
# warnings only, nothing is linked), so that the Windows halves of the
# console, the host connection and the transport keep building. The POSIX
# halves compile to nothing there; zlib comes from libz-mingw-w64-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=x86_64-w64-mingw32-g++-posix

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/include"
# RapidJSON's headers are the same on every platform.
ln -s /usr/include/rapidjson "$work/include/rapidjson"
version=$(sed -n 's/^set(KOVO_VERSION "\([^"]*\)".*/\1/p' CMakeLists.txt)
sed "s/@KOVO_VERSION@/$version/" cli/version.h.in >"$work/include/kovo_version.h"

sources=()
for source in cli/*.cpp cli/*/*.cpp; do
  case $source in *_test.cpp | *_fuzz.cpp) continue ;; esac
  sources+=("$source")
done
if ! printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} \
  "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I. -I"$work/include" {}; then
  echo "windows check: some sources do not compile for Windows" >&2
  exit 1
fi
echo "windows check: ${#sources[@]} sources compile for Windows"
