#!/usr/bin/env bash
# Makes a static c-ares for the development and test builds (the release
# builds link the c-ares of their sysroot, see cmake/linux-sysroot.cmake)
# from the libc-ares-dev package release.lock names for the target, and
# prints its prefix (kovo-release cares).
# Usage: scripts/cares-build.sh [PREFIX]   (default build-cares/VERSION/HOST)
# Settings: CC (its -dumpmachine names the target when CARES_HOST is unset),
# CARES_HOST, OBJCOPY (default: HOST-objcopy, else objcopy).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
host=${CARES_HOST:-$(${CC:-cc} -dumpmachine)} || { echo "cares-build: cannot ask ${CC:-cc} for its target" >&2; exit 1; }
kovo_release cares -host "$host" ${OBJCOPY:+-objcopy "$OBJCOPY"} ${1:+-prefix "$1"}
