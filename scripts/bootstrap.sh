#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need.
# Idempotent, and quiet when everything is already present.
set -euo pipefail
# ccache: the C++ builds keep their results outside the clone (scripts/test.sh).
packages=(cmake make g++ libboost1.81-dev libssl-dev zlib1g-dev rapidjson-dev libgtest-dev libgmock-dev
          golang-go clang-16 libclang-rt-16-dev ca-certificates g++-mingw-w64-x86-64-posix
          libz-mingw-w64-dev wine wine64 libgnutls30 strace ccache)
# The macOS binary: Zig links Debian's LLVM 16, whose tools strip and join the
# slices; zlib's and OpenSSL's sources are fetched and unpacked the Debian way.
packages+=(llvm-16 libllvm16 libclang-cpp16 libz3-4 dpkg-dev curl)
# The Linux arm64 binary: Debian's cross compiler, and qemu to run it in the tests.
packages+=(g++-aarch64-linux-gnu qemu-user-static)
# The release: its signature (minisign), the SBOM check's validator (npm;
# a Node.js from elsewhere may already be there).
packages+=(minisign)
# The same-bits check explains a difference with Debian's diffoscope.
packages+=(diffoscope-minimal)
command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
