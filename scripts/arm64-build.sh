#!/usr/bin/env bash
# Cross-builds the plugin for Linux on 64-bit ARM into build-arm64/kovo: one
# fully static, stripped aarch64 file, like the amd64 release binary.
# Debian's cross compiler (g++-aarch64-linux-gnu, its glibc and libstdc++ in
# /usr/aarch64-linux-gnu) builds it against the arm64 packages of OpenSSL and
# zlib in the versions installed here for amd64, and the same c-ares as the
# amd64 release (scripts/cares-build.sh, for aarch64). Those packages
# are downloaded and unpacked into build-arm64/sysroot, never installed: apt
# runs with a configuration of its own (architecture arm64, its own state,
# cache and source list, an empty status file), so the system's packages and
# dpkg's architectures stay as they are. The sysroot is reused while the
# versions stay the same.
# Settings from the environment: KOVO_VERSION (default: the project's), JOBS
# (default: all cores), KOVO_ARM64_CARES: the prefix of a c-ares built for
# aarch64-linux-gnu (PREFIX/include/ares.h, PREFIX/lib/libcares.a; default:
# made by scripts/cares-build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-arm64
sysroot=$out/sysroot
jobs=${JOBS:-$(nproc)}

fail() {
  echo "arm64-build: $*" >&2
  exit 1
}

for tool in aarch64-linux-gnu-g++ aarch64-linux-gnu-strip dpkg-deb apt-get curl; do
  command -v "$tool" >/dev/null || fail "$tool not found (bash scripts/bootstrap.sh installs it)"
done
. scripts/common.sh
version=$(kovo_version)

installed() { dpkg-query -W -f="\${$2}" "$1" 2>/dev/null || fail "$1 is not installed"; }
packages=(libssl-dev zlib1g-dev)
if [ -n "${KOVO_ARM64_CARES:-}" ]; then
  cares=$(cd "$KOVO_ARM64_CARES" 2>/dev/null && pwd) || fail "KOVO_ARM64_CARES=$KOVO_ARM64_CARES is not a folder"
else
  cares=$(CC=aarch64-linux-gnu-gcc bash scripts/cares-build.sh) || fail "no c-ares for aarch64"
fi
[ -f "$cares/include/ares.h" ] && [ -f "$cares/lib/libcares.a" ] ||
  fail "$cares holds no include/ares.h and lib/libcares.a"
# What the sysroot holds: each package at the version the amd64 release links.
wanted=""
for pkg in "${packages[@]}"; do
  wanted+="$pkg=$(installed "$pkg" Version)"$'\n'
done
wanted=${wanted%$'\n'}

if [ ! -f "$sysroot/.unpacked" ] || [ "$(cat "$sysroot/.unpacked")" != "$wanted" ]; then
  echo "arm64-build: arm64 packages into $sysroot:" $wanted
  apt_dir=$out/apt
  rm -rf "$sysroot" "$apt_dir"
  mkdir -p "$sysroot" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" \
    "$apt_dir/parts" "$apt_dir/debs"
  : >"$apt_dir/status"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  key=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "deb [arch=arm64 signed-by=$key] http://deb.debian.org/debian $codename main"
    echo "deb [arch=arm64 signed-by=$key] http://deb.debian.org/debian $codename-updates main"
    echo "deb [arch=arm64 signed-by=$key] http://deb.debian.org/debian-security $codename-security main"
  } >"$apt_dir/sources.list"
  cat >"$apt_dir/apt.conf" <<CONF
APT::Architecture "arm64";
APT::Architectures { "arm64"; };
APT::Sandbox::User "root";
Dir::State "$apt_dir/state";
Dir::State::status "$apt_dir/status";
Dir::Cache "$apt_dir/cache";
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/parts";
Dir::Etc::Preferences "/dev/null";
Dir::Etc::PreferencesParts "$apt_dir/parts";
CONF
  export APT_CONFIG=$apt_dir/apt.conf
  apt-get -qq update || fail "cannot read Debian's arm64 index (deb.debian.org)"
  for line in $wanted; do
    pkg=${line%%=*} ver=${line#*=}
    if ! (cd "$apt_dir/debs" && apt-get -qq download "$pkg=$ver" >/dev/null 2>&1); then
      # Superseded by a later update: still in the archive's pool, over HTTPS.
      src=$(installed "$pkg" source:Package)
      letter=${src:0:1}
      [[ $src == lib* ]] && letter=${src:0:4}
      deb=${pkg}_${ver#*:}_arm64.deb
      for pool in debian/pool/main debian-security/pool/updates/main ""; do
        [ -n "$pool" ] || fail "no arm64 $pkg $ver in Debian's archive"
        curl -fsS -o "$apt_dir/debs/$deb" "https://deb.debian.org/$pool/$letter/$src/$deb" 2>/dev/null && break
      done
      echo "arm64-build: $pkg $ver is no longer in Debian's index; taken from its pool ($pool)" >&2
    fi
  done
  for deb in "$apt_dir"/debs/*.deb; do
    # The file must be what was asked for, whichever way it came.
    got="$(dpkg-deb -f "$deb" Package)=$(dpkg-deb -f "$deb" Version) $(dpkg-deb -f "$deb" Architecture)"
    grep -qxF "${got% *}" <<<"$wanted" && [ "${got#* }" = arm64 ] || fail "unexpected package $got in $deb"
    dpkg-deb -x "$deb" "$sysroot"
  done
  # Header-only libraries, the same on every platform; nothing else of the
  # system's include folder (its glibc and OpenSSL headers are amd64's).
  for lib in boost rapidjson; do
    ln -s "/usr/include/$lib" "$sysroot/usr/include/$lib"
  done
  rm -rf "$apt_dir"
  printf '%s' "$wanted" >"$sysroot/.unpacked"
fi

# Warnings are not errors here, as in the amd64 release (false -Wrestrict of g++ 12 at -O3).
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKOVO_ARM64_SYSROOT="$sysroot" -DKOVO_CARES_ROOT="$cares" -DKOVO_VERSION="$version" -DKOVO_WERROR=OFF >/dev/null
cmake --build "$out" --target kovo -j"$jobs"
aarch64-linux-gnu-strip -o "$out/kovo-stripped" "$out/kovo"
echo "arm64-build: $out/kovo-stripped ($(stat -c %s "$out/kovo-stripped") bytes)"
