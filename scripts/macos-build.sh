#!/usr/bin/env bash
# Cross-builds the plugin for macOS into build-macos/kovo: one universal
# Mach-O file with an x86_64 and an arm64 slice (macOS 11 and later), each
# statically holding libc++, OpenSSL and zlib and loading only libSystem.
# Zig 0.11.0 is the compiler and linker (its macOS headers, libSystem stubs and
# libc++; it signs arm64 code ad hoc); zlib and OpenSSL are built per target
# from the Debian source packages release.lock names (kovo-release lock: every
# file of each fetched from Debian's archive and checked against its SHA-256,
# then unpacked with Debian's patches by dpkg-source -x), with only what a
# TLS 1.2 client needs, so that no path or time of the build is recorded in
# them. Zig's linker strips (-s): the symbol table's debugging entries name
# the object files by their paths, and the linker's UUID is a hash of what it
# writes, so a build in another folder would get another UUID. zlib/OpenSSL per target and each finished slice are
# kept in the cache outside the clone (scripts/cache.sh), keyed by their exact
# inputs and checked before use; Zig's own cache is there too.
# Settings from the environment: ZIG (default: zig on PATH), KOVO_VERSION
# (default: the file VERSION), JOBS (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/cache.sh
root=$PWD
out=$root/build-macos
jobs=${JOBS:-$(nproc)}

fail() {
  echo "macos-build: $*" >&2
  exit 1
}

zig=${ZIG:-$(command -v zig || true)}
[ -n "$zig" ] || fail "no Zig found: set ZIG to a zig 0.11.0 binary or put zig on PATH"
[ -x "$zig" ] || fail "ZIG=$zig is not an executable file"
zig=$(cd "$(dirname "$zig")" && pwd)/$(basename "$zig")
zig_version=$("$zig" version) || fail "$zig does not run"
[ "$zig_version" = 0.11.0 ] || fail "$zig is Zig $zig_version; this build needs Zig 0.11.0"
for tool in llvm-ar-16 llvm-ranlib-16 llvm-nm-16 llvm-objcopy-16 llvm-strip-16 llvm-lipo-16 dpkg-source; do
  command -v "$tool" >/dev/null || fail "$tool not found (bash scripts/bootstrap.sh installs it)"
done
version=$(kovo_version)

# Zig builds libc++ and compiler-rt once per target into its cache.
cache=$(kovo_cache_dir)
export ZIG_GLOBAL_CACHE_DIR=${ZIG_GLOBAL_CACHE_DIR:-$cache/zig/global}
export ZIG_LOCAL_CACHE_DIR=${ZIG_LOCAL_CACHE_DIR:-$cache/zig/local}
# What every output depends on: Zig itself (by content, not by where it is).
zig_id="zig $zig_version $(sha256sum "$zig" | cut -c1-32)"
mkdir -p "$out/bin"

# This Zig was built for a processor with AMD's SSE4a and the SHA extensions:
# where they are missing, its own linker stops on an illegal instruction
# (status 132). Links then run under qemu-user (Debian 13's, from
# release.lock: Debian 12's lacks the SHA instructions) with a processor
# model that has them; compiles stay native (Zig hands them to clang).
emulate=""
probe=$(mktemp -d)
echo 'int main(void) { return 0; }' >"$probe/p.c"
# probe_link [RUNNER...]: the status of Zig's links of a C program for both
# targets (in a shell of its own, which reports an illegal instruction quietly).
probe_link() {
  bash -c 'for target in x86_64 aarch64; do
      "$@" "$ZIG" cc -target $target-macos.11.0 "$PROBE/p.c" -o "$PROBE/p-$target" || exit
    done' probe "$@" >/dev/null 2>&1
}
export ZIG=$zig PROBE=$probe
probe_status=0
probe_link || probe_status=$?
if [ "$probe_status" = 132 ]; then
  emulate="$(kovo_release lock deb-file emulator qemu-user /usr/bin/qemu-x86_64) -cpu max"
  echo "macos-build: this processor lacks instructions Zig was built for; Zig links under qemu-user"
  # shellcheck disable=SC2086
  probe_link $emulate || fail "Zig cannot link for macOS here, not even under $emulate"
elif [ "$probe_status" != 0 ]; then
  fail "$zig cannot link a C program for macOS"
fi
rm -rf "$probe"

# Compiler wrappers per target: the target says the architecture, so "-arch X"
# is dropped, and so is "-Wl,-v" (CMake's probe passes it; zig rejects it).
for arch in x86_64 aarch64; do
  for lang in cc c++; do
    cat >"$out/bin/$arch-$lang" <<SH
#!/bin/sh
export ZIG_GLOBAL_CACHE_DIR="\${ZIG_GLOBAL_CACHE_DIR:-$ZIG_GLOBAL_CACHE_DIR}"
export ZIG_LOCAL_CACHE_DIR="\${ZIG_LOCAL_CACHE_DIR:-$ZIG_LOCAL_CACHE_DIR}"
skip=0
run=""
link=1
for arg do
  shift
  if [ \$skip = 1 ]; then skip=0; continue; fi
  case \$arg in
    -arch) skip=1; continue ;;
    -Wl,-v) continue ;;
    -c | -E | -S | -M | -MM | -v | --version) link=0 ;;
  esac
  set -- "\$@" "\$arg"
done
[ \$link = 0 ] || run="$emulate"
exec \$run "$zig" $lang -target $arch-macos.11.0 "\$@"
SH
    chmod +x "$out/bin/$arch-$lang"
  done
done
# wrapper_text NAME: the wrapper with the places of Zig and its caches left
# out, for the cache keys (a clone elsewhere reuses what this one built).
wrapper_text() {
  sed -e "s#$zig#ZIG#g" -e "s#$ZIG_GLOBAL_CACHE_DIR#CACHE#g" -e "s#$ZIG_LOCAL_CACHE_DIR#CACHE#g" "$out/bin/$1"
}

# Header-only libraries, the same on every platform, from release.lock.
headers=$root/build-sysroot/macos
kovo_release lock sysroot macos "$headers"
openssl_version=$(kovo_release lock version macos openssl)
zlib_version=$(kovo_release lock version macos zlib)
# source_files NAME: the checked files of the source package NAME (its .dsc,
# upstream archive and Debian's changes), linked into one folder under the
# names the .dsc gives them; prints the .dsc's path.
source_files() {
  kovo_release lock source macos "$1" "$out/sources/$1"
}
openssl_dsc=$(source_files openssl)
zlib_dsc=$(source_files zlib)
# What the sources are, for the cache keys: every locked file's SHA-256.
sources_id=$(kovo_release lock entries macos src | awk '{ print $3, $4, $7 }')

# unpack DSC DEST: the source package with Debian's patches applied.
unpack() {
  rm -rf "$2"
  dpkg-source --no-copy -x "$1" "$2" >/dev/null || fail "dpkg-source cannot unpack $1"
}
# OpenSSL for a TLS 1.2 client only. Everything it offers or accepts stays:
# the default cipher suites (ECDHE, DHE and RSA key exchange; RSA, ECDSA and
# DSA signatures; AES-GCM, AES-CBC, ChaCha20-Poly1305; SHA-1/2), the default
# groups and signature algorithms (X25519/X448, P-256/384/521, ffdhe, Ed25519,
# Ed448, RSA-PSS), TLS 1.3 (refused by the pinned version, with the same
# alert) and certificate checking. Left out: ciphers and digests no default
# suite uses, DTLS, PSK/SRP, engines and loadable modules, and the CMS, OCSP,
# timestamp and certificate-transparency layers and QUIC (the client never
# asks for them).
openssl_options=(no-shared no-tests -DOPENSSL_NO_APPLE_CRYPTO_RANDOM
  no-aria no-bf no-blake2 no-camellia no-cast no-des no-idea no-md4 no-mdc2 no-ocb
  no-rc2 no-rc4 no-rmd160 no-scrypt no-seed no-siphash no-siv no-sm2 no-sm3 no-sm4
  no-whirlpool no-dtls no-srtp no-sctp no-psk no-srp no-engine no-dso no-module
  no-legacy no-cms no-ocsp no-ts no-ct no-ui-console no-ec2m no-gost no-quic)

# Static zlib and OpenSSL for one target into build-macos/deps/ARCH: from the
# cache when it holds them for these exact inputs, else built and stored.
build_deps() {
  local arch=$1 openssl_target=$2
  local prefix=$out/deps/$arch
  local key
  key=$(cache_key "$zig_id" "$sources_id" "$arch $openssl_target" \
    "$(declare -f compile_deps)" "${openssl_options[*]}" "$(wrapper_text "$arch-cc")")
  [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$key" ] && return
  if cache_fetch macos-deps "$key" "$prefix"; then
    echo "macos-build: zlib and OpenSSL for $arch-macos from the cache"
  else
    compile_deps "$arch" "$openssl_target" "$prefix"
    cache_store macos-deps "$key" "$prefix"
  fi
  echo "$key" >"$prefix/.built"
}

compile_deps() {
  local arch=$1 openssl_target=$2 prefix=$3
  echo "macos-build: zlib $zlib_version and OpenSSL $openssl_version for $arch-macos"
  rm -rf "$prefix" "$out/work/$arch"
  mkdir -p "$out/work/$arch"
  unpack "$zlib_dsc" "$out/work/$arch/zlib"
  unpack "$openssl_dsc" "$out/work/$arch/openssl"
  # The compilers by name only: OpenSSL records its compiler command line.
  local path=$out/bin:$PATH
  (
    cd "$out/work/$arch/zlib"
    # zlib still has K&R definitions, which clang 16 warns about.
    PATH=$path CC="$arch-cc" AR=llvm-ar-16 RANLIB=llvm-ranlib-16 CFLAGS="-O2 -Wno-deprecated-non-prototype" \
      ./configure --static --prefix="$prefix" >/dev/null
    PATH=$path make -j"$jobs" libz.a >/dev/null
    mkdir -p "$prefix/lib" "$prefix/include"
    cp libz.a "$prefix/lib/" && cp zlib.h zconf.h "$prefix/include/"
  ) || fail "zlib for $arch failed"
  (
    # zig has no CommonCrypto headers: entropy then comes from getentropy.
    # Fixed folders (never present on a Mac, so no configuration file is
    # read) rather than the build's, and the time of Debian's last change as
    # build time, as Debian's own builds take it.
    cd "$out/work/$arch/openssl"
    export SOURCE_DATE_EPOCH
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
    PATH=$path ./Configure "$openssl_target" "${openssl_options[@]}" \
      --prefix=/opt/kovo-openssl --openssldir=/opt/kovo-openssl/ssl --libdir=lib \
      CC="$arch-cc" AR=llvm-ar-16 RANLIB=llvm-ranlib-16 >/dev/null
    PATH=$path make -j"$jobs" build_libs >/dev/null
    PATH=$path make install_dev DESTDIR="$out/work/$arch/stage" >/dev/null
    mkdir -p "$prefix"
    cp -a "$out/work/$arch/stage/opt/kovo-openssl/." "$prefix/"
    # Zig 0.11's linker refuses an absolute symbol ("unhandled symbol type:
    # absolute"): OpenSSL's ChaCha20 for SVE assembles with one (mixin, a
    # local of the assembler). A member with one loses its local symbols;
    # its functions and the symbols its relocations name stay.
    lib=$prefix/lib/libcrypto.a
    for member in $(llvm-nm-16 -A "$lib" 2>/dev/null |
      awk '$(NF-1) == "a" { sub(/:$/, "", $1); n = split($1, p, ":"); print p[n] }' | sort -u); do
      (cd "$out/work/$arch" && llvm-ar-16 x "$lib" "$member" && llvm-objcopy-16 --discard-all "$member" &&
        llvm-ar-16 r "$lib" "$member")
    done
    llvm-ranlib-16 "$lib"
  ) || fail "OpenSSL for $arch failed"
  rm -rf "$out/work/$arch"
}

# The plugin for one target, stripped into build-macos/kovo-ARCH: from the
# cache when it holds the slice of exactly these sources, toolchain, libraries
# and version, else built and stored.
build_plugin() {
  local arch=$1 toolchain=$2
  local key
  key=$(cache_key "$zig_id" "$(cat "$out/deps/$arch/.built")" "$version" "$(declare -f compile_plugin)" \
    "$(cmake --version | head -1)" "$(kovo_release lock entries headers; kovo_release lock entries toolchain tool)" \
    "$(cache_files_key cli cmake CMakeLists.txt)" "$(wrapper_text "$arch-c++")")
  if cache_fetch macos-plugin "$key" "$out/cached-$arch"; then
    echo "macos-build: the $arch slice from the cache"
    mv -f "$out/cached-$arch/kovo-$arch" "$out/cached-$arch/kovo-$arch.linked" "$out/" && rm -rf "$out/cached-$arch"
    return
  fi
  compile_plugin "$arch" "$toolchain"
  rm -rf "$out/cached-$arch" && mkdir -p "$out/cached-$arch" && cp "$out/kovo-$arch" "$out/kovo-$arch.linked" "$out/cached-$arch/"
  cache_store macos-plugin "$key" "$out/cached-$arch"
  rm -rf "$out/cached-$arch"
}

compile_plugin() {
  local arch=$1 toolchain=$2
  local dir=$out/$arch
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DKOVO_WERROR=ON -DKOVO_CCACHE=OFF -DKOVO_VERSION="$version" -DRAPIDJSON_INCLUDE_DIR="$headers/usr/include" \
    -DBOOST_BEAST_INCLUDE_DIR="$headers/usr/include" >/dev/null
  # Zig's linker keeps no map: what the link read comes from its command
  # line, which ZIG_VERBOSE_LINK prints.
  ZIG_VERBOSE_LINK=1 cmake --build "$dir" --target kovo -j"$jobs" 2>&1 | tee "$dir/build.log"
  kovo_release linked -zig "$dir/build.log" -output kovo -dir "$dir/cli" -o "$out/kovo-$arch.linked"
  llvm-strip-16 -o "$out/kovo-$arch" "$dir/kovo"
}

build_deps x86_64 darwin64-x86_64-cc
build_deps aarch64 darwin64-arm64-cc
build_plugin x86_64 macos-x86_64.cmake
build_plugin aarch64 macos-arm64.cmake
rm -f "$out/kovo"
llvm-lipo-16 -create "$out/kovo-x86_64" "$out/kovo-aarch64" -output "$out/kovo"
# What the link took: the libraries built here and Zig's own runtime.
inputs=${KOVO_RELEASE_INPUTS:-$root/build-release-inputs}
mkdir -p "$inputs"
cat "$out/kovo-x86_64.linked" "$out/kovo-aarch64.linked" >"$inputs/kovo-darwin-universal.linked"
echo "macos-build: $out/kovo ($(stat -c %s "$out/kovo") bytes)"
