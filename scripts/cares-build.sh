#!/usr/bin/env bash
# Makes a static c-ares for linking into the plugin: libcares.a and its
# headers in PREFIX/lib and PREFIX/include, from Debian trixie's current
# c-ares (the 1.34 line), whatever Debian this machine runs. apt fetches the
# package through a configuration of its own (its own lists, cache and
# sources, trixie's signing keys from the Debian archive keyring) and checks
# it against the signed index as usual. The download is kept in
# build-cares/debs/ and taken again only for another version or architecture.
#
# Debian's archive serves trixie's built package (libc-ares-dev, which holds
# libcares.a) for every architecture; its source package cannot be fetched
# from the archive as reachable here, so the library is Debian's own build of
# that source, as Debian ships it to trixie.
#
# Usage: scripts/cares-build.sh [PREFIX]
# Settings from the environment:
#   CC            the C compiler of the target (default: cc); its
#                 -dumpmachine names the target when CARES_HOST is unset
#   CARES_HOST    the target's triple (x86_64-linux-gnu, aarch64-linux-gnu)
#   OBJCOPY       the target's objcopy (default: HOST-objcopy, else objcopy)
#   CARES_VERSION Debian's version of c-ares to take (default below)
# PREFIX defaults to build-cares/VERSION/HOST. The prefix is printed last.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=$root/build-cares

# Updating: set the version that trixie's index lists (the script says when
# it lists a newer one), run this script, and run scripts/release-check.sh.
version=${CARES_VERSION:-1.34.9-1~deb13u1}
suite=trixie
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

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
prefix=${1:-$cache/$version/$host}
stamp="c-ares $version $arch"
if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

# trixie's index is signed by its own keys, which the keyring must hold
# (apt's check of the index fails without them in any case; gpg says why).
[ -f "$keyring" ] || fail "no $keyring (package debian-archive-keyring)"
if command -v gpg >/dev/null; then
  gpg --no-default-keyring --keyring "$keyring" --with-colons --list-keys 2>/dev/null |
    grep -q '^uid:.*(13/trixie)' || fail "$keyring holds no key of Debian 13 (trixie)"
fi

deb=$cache/debs/libc-ares-dev_${version/:/%3a}_$arch.deb
if [ ! -f "$deb" ]; then
  apt_dir=$cache/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/state" \
    "$cache/debs"
  {
    echo "deb [signed-by=$keyring] http://deb.debian.org/debian $suite main"
    echo "deb [signed-by=$keyring] http://deb.debian.org/debian-security $suite-security main"
  } >"$apt_dir/sources.list"
  apt=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State="$apt_dir/state" -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::State::status=/dev/null -o Dir::Cache="$apt_dir/cache"
    -o APT::Architecture="$arch" -o APT::Architectures::="$arch"
    -o APT::Sandbox::User=root)
  apt-get "${apt[@]}" -qq update || fail "cannot read Debian's $suite index (deb.debian.org)"
  listed=$(apt-cache "${apt[@]}" policy "libc-ares-dev:$arch" | sed -n 's/^ *Candidate: //p')
  if [ -n "$listed" ] && [ "$listed" != "$version" ] &&
    dpkg --compare-versions "$listed" gt "$version"; then
    echo "cares-build: $suite now has c-ares $listed (this build takes $version)" >&2
  fi
  (cd "$cache/debs" && apt-get "${apt[@]}" -qq download "libc-ares-dev:$arch=$version") ||
    fail "cannot download libc-ares-dev:$arch $version from $suite"
  [ -f "$deb" ] || fail "apt saved no $deb"
fi

echo "cares-build: c-ares $version for $host into $prefix" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/x" || fail "cannot unpack $deb"
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
cp "$work"/x/usr/include/ares*.h "$prefix/include/"
cp "$work/x/usr/lib/$host/libcares.a" "$prefix/lib/"
# Built against glibc 2.41, which calls strtoul by its C23 name; c-ares
# parses with base 10 only, where the two are the same, so the C library of
# an older Debian serves it under the old name.
"$objcopy" --redefine-sym __isoc23_strtoul=strtoul "$prefix/lib/libcares.a" ||
  fail "$objcopy cannot rename a symbol in libcares.a"
echo "$stamp" >"$prefix/.built"
echo "$prefix"
