#!/usr/bin/env bash
# Checks the release in dist/ (or KOVO_DIST; made by scripts/release.sh) with the test peers
# of the normal build (build/): the end-to-end suite's main paths with the
# Linux binary started inside an empty root directory (only the binary, the
# test authority and /etc/hosts), so that a missing library or file cannot
# hide; then the repository document and an install through it; then the
# macOS binary's structure; then the Linux arm64 binary under qemu-user
# (scripts/arm64-check.sh). First the bill of materials and the notices
# (kovo-release sbom-check). Every -run selection must select tests that ran.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/root-wrapper.sh
version=$(kovo_version)
dist=$(realpath -m "${KOVO_DIST:-dist}")
bin=$dist/kovo-linux-amd64
[ -x "$bin" ] || { echo "release check: $bin is missing; run scripts/release.sh" >&2; exit 1; }
kovo_release static -machine x86-64 "$bin"
# The SBOM against CycloneDX's schema, and against what each binary links.
kovo_release sbom-check -dist "$dist" -version "$version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The plugin as the harness starts it, but run by chroot in a fresh empty
# root per run; the authority named by SSL_CERT_FILE is copied in.
root_wrapper "$work/kovo-in-empty-root" "$bin"

export GOCACHE=${GOCACHE:-$PWD/build/go-cache} GOPATH=$PWD/build/go-path GOFLAGS=-mod=mod GOTOOLCHAIN=local \
  GOPROXY=off CGO_ENABLED=0
top=$PWD
gotest_select_binary >/dev/null
cd tests
main='^(TestInstallHandsTheRecordToTheHost|TestUnreachableHost|TestMarketplace|TestBackup|TestRestore|TestListBackups|TestGetStatus)$'
KOVO_BIN="$work/kovo-in-empty-root" KOVO_FAKEHOST=$top/build/tests/kovo_fakehost \
  KOVO_FAKEAPI=$top/build/tests/lifecycle_fakeapi KOVO_VERSION="$version" \
  go_test_checked "$main" -- go test -v -count=1 ./e2e -run "$main"

# Name resolution and shared libraries: the main paths again and the
# resolution suite, with the plugin in a root whose nsswitch.conf names NSS
# modules (mdns4_minimal, resolve, myhostname, sss) before dns, its /etc
# completed by the files a test puts in KOVO_ROOT_ETC, and every run traced:
# once /kovo is started, no process of it may open a shared object.
traces=$work/traces
mkdir "$traces"
root_wrapper "$work/kovo-in-traced-root" "$bin" KOVO_ROOT_NSS=1 KOVO_TRACE_DIR="$traces"
traced='^(TestMarketplace|TestBackup|TestRestore|TestListBackups|TestGetStatus|TestNamesResolvedInTheRoot)$'
KOVO_BIN="$work/kovo-in-traced-root" KOVO_IN_ROOT=1 KOVO_FAKEHOST=$top/build/tests/kovo_fakehost \
  KOVO_FAKEAPI=$top/build/tests/lifecycle_fakeapi KOVO_VERSION="$version" \
  go_test_checked "$traced" -- go test -v -count=1 ./e2e -run "$traced"
[ -n "$(ls "$traces")" ] || { echo "release check: no traced run" >&2; exit 1; }
# Every line after the start of /kovo is the plugin's (chroot has become it).
opened=$(awk '
  FNR == 1 { started = 0 }
  started && /open(at)?\(/ && /\.so[."]/ { print FILENAME ": " $0 }
  /execve\("\/kovo"/ && / = 0$/ { started = 1 }
' "$traces"/run.*)
if [ -n "$opened" ]; then
  echo "release check: the plugin opened shared objects:" >&2
  echo "$opened" >&2
  exit 1
fi
grep -l 'execve("/kovo"' "$traces"/run.* >/dev/null ||
  { echo "release check: the traces show no run of /kovo" >&2; exit 1; }
# --- end of the name resolution block ---

KOVO_DIST=$dist KOVO_FAKEHOST=$top/build/tests/kovo_fakehost KOVO_SOURCE_DIR=$top \
  KOVO_VERSION="$version" go test -count=1 ./release

# The macOS binary, built whenever Zig is at hand, checked by its structure
# against the stub of macOS 11's libSystem it was linked with (nothing here
# runs Mach-O code).
zig=${ZIG:-$(command -v zig || true)}
if [ -n "$zig" ]; then
  # Zig names its lib directory relative to where it runs.
  lib=$(cd "$top" && realpath "$("$zig" env | sed -n 's/^ *"lib_dir": *"\(.*\)",*$/\1/p')")
  KOVO_DIST=$dist KOVO_MACOS_STUBS=$lib/libc/darwin/libSystem.11.tbd \
    go_test_checked '^TestMacOSBinary$' -- go test -v -count=1 ./release -run '^TestMacOSBinary$'
fi
# The Linux arm64 binary, when the release has one: the same checks under qemu-user.
[ ! -f "$dist/kovo-linux-arm64" ] || bash "$top/scripts/arm64-check.sh"
echo "release check: $dist passed in an empty root and through a repository"
