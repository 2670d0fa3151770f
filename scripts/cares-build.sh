#!/usr/bin/env bash
# Makes a static c-ares for the development and test builds (the release
# builds link the c-ares of their sysroot, see cmake/linux-sysroot.cmake):
# libcares.a and its headers in PREFIX/lib and PREFIX/include, from the
# libc-ares-dev package that release.lock names for the target (Debian 13's
# 1.34 line), checked against its SHA-256 and kept in the cache outside the
# clone (kovo-release lock).
#
# Usage: scripts/cares-build.sh [PREFIX]
# Settings from the environment:
#   CC            the C compiler of the target (default: cc); its
#                 -dumpmachine names the target when CARES_HOST is unset
#   CARES_HOST    the target's triple (x86_64-linux-gnu, aarch64-linux-gnu)
#   OBJCOPY       the target's objcopy (default: HOST-objcopy, else objcopy)
# PREFIX defaults to build-cares/VERSION/HOST. The prefix is printed last.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
root=$PWD
cache=$root/build-cares

fail() {
  echo "cares-build: $*" >&2
  exit 1
}

host=${CARES_HOST:-$(${CC:-cc} -dumpmachine)} || fail "cannot ask ${CC:-cc} for its target"
case $host in
  x86_64-linux-gnu | x86_64-pc-linux-gnu) host=x86_64-linux-gnu arch=amd64 ;;
  aarch64-linux-gnu | aarch64-unknown-linux-gnu) host=aarch64-linux-gnu arch=arm64 ;;
  *) fail "no Debian architecture known for $host" ;;
esac
objcopy=${OBJCOPY:-$(command -v "$host-objcopy" || command -v objcopy || true)}
[ -n "$objcopy" ] || fail "no objcopy found (binutils)"
read -r _ _ _ version _ _ sum _ < <(kovo_release lock entries "linux-$arch" deb | awk '$3 == "libc-ares-dev"') ||
  fail "release.lock names no libc-ares-dev for $arch"
prefix=${1:-$cache/$version/$host}
stamp="c-ares $version $arch $sum"
if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$stamp" ]; then
  echo "$prefix"
  exit 0
fi
deb=$(kovo_release lock fetch "linux-$arch" libc-ares-dev)

echo "cares-build: c-ares $version for $host into $prefix" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/x" || fail "cannot unpack $deb"
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
cp "$work"/x/usr/include/ares*.h "$prefix/include/"
cp "$work/x/usr/lib/$host/libcares.a" "$prefix/lib/"
# Built against glibc 2.41, which calls strtoul by its C23 name; c-ares
# parses with base 10 only, where the two are the same, so the build
# machine's older C library serves these test builds under the old name.
# The release builds link it with the C library it was built for.
"$objcopy" --redefine-sym __isoc23_strtoul=strtoul "$prefix/lib/libcares.a" ||
  fail "$objcopy cannot rename a symbol in libcares.a"
echo "$stamp" >"$prefix/.built"
echo "$prefix"
