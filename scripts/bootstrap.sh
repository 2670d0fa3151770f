#!/usr/bin/env bash
# Installs the Debian packages that building and testing need: everything by
# default (scripts/test.sh), or with `demo` only what scripts/demo.sh uses
# (the plugin, the Go fakes it runs under, and the c-ares download).
# Idempotent, and quiet when everything is already present.
#
# Usage: scripts/bootstrap.sh [demo]
set -euo pipefail
# The plugin and its unit tests (CMake configures them with it), the Go test
# peers, and curl with the roots to fetch c-ares from Debian's archive.
packages=(cmake make g++ libboost1.81-dev libssl-dev zlib1g-dev rapidjson-dev libgtest-dev libgmock-dev
          golang-go ca-certificates curl)
case ${1:-} in
  demo) ;;
  "")
    # ccache: the C++ builds keep their results outside the clone (scripts/test.sh).
    packages+=(clang-16 libclang-rt-16-dev g++-mingw-w64-x86-64-posix
               libz-mingw-w64-dev wine wine64 libgnutls30 strace ccache)
    # The macOS binary: Zig links Debian's LLVM 16, whose tools strip and join the
    # slices; zlib's and OpenSSL's sources are fetched and unpacked the Debian way.
    packages+=(llvm-16 libllvm16 libclang-cpp16 libz3-4 dpkg-dev)
    # The Linux arm64 binary: Debian's cross compiler, and qemu to run it in the tests.
    packages+=(g++-aarch64-linux-gnu qemu-user-static)
    # The release: its signature (minisign), the SBOM check's validator (npm;
    # a Node.js from elsewhere may already be there).
    packages+=(minisign)
    # The same-bits check explains a difference with Debian's diffoscope.
    packages+=(diffoscope-minimal)
    command -v npm >/dev/null || packages+=(nodejs npm)
    ;;
  *)
    echo "usage: scripts/bootstrap.sh [demo]" >&2
    exit 2
    ;;
esac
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
