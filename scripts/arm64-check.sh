#!/usr/bin/env bash
# Checks kovo-linux-arm64 in dist/ or KOVO_DIST (made by scripts/release.sh) under user-mode
# emulation, with the test peers of the normal build (build/): its structure
# (aarch64, no dynamic section, no interpreter); the end-to-end suite with the
# binary run by qemu-aarch64-static; then the main paths in an empty root and,
# traced, in a root whose nsswitch.conf names NSS modules, as
# scripts/release-check.sh does for the amd64 binary, with the emulator (a
# static program itself) copied into each root.
# binfmt_misc need not be registered: every run goes through qemu explicitly,
# with -L / (no interpreter prefix: without it qemu looks each path up under
# its default prefix first and keeps a cache of them, hundreds of MiB for a
# deep directory walk). Every -test.run selection must select tests that ran
# (scripts/common.sh).
# The six cases of TestAnswersAreBounded (256 MiB bodies: about 94 s of the
# suite's 160 s under emulation on an idle machine) are left out, to keep the
# step within 6 minutes; KOVO_ARM64_BOUNDED=1 runs them too.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
. scripts/common.sh
. scripts/root-wrapper.sh
version=$(kovo_version)
bin=$(realpath -m "${KOVO_DIST:-dist}")/kovo-linux-arm64

fail() {
  echo "arm64 check: $*" >&2
  exit 1
}

[ -f "$bin" ] || fail "$bin is missing; run scripts/release.sh"
qemu=$(command -v qemu-aarch64-static) || fail "qemu-aarch64-static not found (bash scripts/bootstrap.sh installs it)"
for peer in kovo_fakehost lifecycle_fakeapi kovo_hostcall; do
  [ -x "build/tests/$peer" ] || fail "build/tests/$peer is missing; build the normal build first"
done
kovo_release static -machine aarch64 "$bin"
# Debian's emulator is a static PIE: no interpreter, no library needed.
if LC_ALL=C readelf -l "$qemu" | grep -q INTERP || LC_ALL=C readelf -d "$qemu" | grep -q NEEDED; then
  fail "$qemu is not a static program: it cannot run inside an empty root"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The harness names the plugin kovo (the help text is built from argv[0]),
# and so are the wrapper and the file qemu runs.
mkdir "$work/bin" "$work/arm64"
cp "$bin" "$work/arm64/kovo"
cat >"$work/bin/kovo" <<WRAPPER
#!/bin/sh
exec "$qemu" -L / "$work/arm64/kovo" "\$@"
WRAPPER
chmod +x "$work/bin/kovo"

export GOCACHE=${GOCACHE:-$top/build/go-cache} GOPATH=$top/build/go-path GOFLAGS=-mod=mod GOTOOLCHAIN=local \
  GOPROXY=off CGO_ENABLED=0
(cd tests && go test -c -o "$work/e2e.test" ./e2e)
# KOVO_EMULATED: memory bounds allow for the emulator's own memory.
peers=(KOVO_FAKEHOST="$top/build/tests/kovo_fakehost" KOVO_FAKEAPI="$top/build/tests/lifecycle_fakeapi"
  KOVO_VERSION="$version" KOVO_EMULATED=1)

# The whole suite, selected by test name as scripts/wine-test.sh does.
selection=.
if [ "${KOVO_ARM64_BOUNDED:-0}" != 1 ]; then
  names=$(env KOVO_BIN="$work/bin/kovo" "${peers[@]}" "$work/e2e.test" -test.list . |
    grep -vx TestAnswersAreBounded) ||
    fail "cannot list the end-to-end tests"
  selection="^($(paste -sd'|' <<<"$names"))\$"
  echo "arm64 check: TestAnswersAreBounded (256 MiB bodies) left out" >&2
fi
(cd tests/e2e && go_test_checked "$selection" -- env KOVO_BIN="$work/bin/kovo" \
  KOVO_HOSTCALL="$top/build/tests/kovo_hostcall" "${peers[@]}" \
  "$work/e2e.test" -test.v -test.count=1 -test.timeout=20m -test.run "$selection")

# A fresh root per run holding the emulator, the plugin and /etc/hosts (see
# scripts/root-wrapper.sh).
root_wrapper "$work/kovo-in-root" "$bin" --emulator "$qemu"
main='TestMarketplace|TestBackup|TestRestore|TestListBackups|TestGetStatus'
inroot="^(TestInstallHandsTheRecordToTheHost|TestUnreachableHost|$main)\$"
(cd tests/e2e && go_test_checked "$inroot" -- env KOVO_BIN="$work/kovo-in-root" "${peers[@]}" \
  "$work/e2e.test" -test.v -test.count=1 -test.run "$inroot")

# Traced: once the emulator starts, neither it nor the plugin it runs (whose
# file accesses it makes) may open a shared object, or even look for one.
traces=$work/traces
mkdir "$traces"
traced="^($main|TestNamesResolvedInTheRoot)\$"
(cd tests/e2e && go_test_checked "$traced" -- env KOVO_BIN="$work/kovo-in-root" KOVO_ROOT_NSS=1 \
  KOVO_TRACE_DIR="$traces" KOVO_IN_ROOT=1 "${peers[@]}" "$work/e2e.test" -test.v -test.count=1 \
  -test.run "$traced")
[ -n "$(ls "$traces")" ] || fail "no traced run"
opened=$(awk '
  FNR == 1 { started = 0 }
  started && /open(at)?\(/ && /\.so[."]/ { print FILENAME ": " $0 }
  /execve\("\/qemu-aarch64-static"/ && / = 0$/ { started = 1 }
' "$traces"/run.*)
[ -z "$opened" ] || fail "the emulated plugin opened shared objects:"$'\n'"$opened"
grep -l 'execve("/qemu-aarch64-static"' "$traces"/run.* >/dev/null || fail "the traces show no run of the plugin"
grep -q 'openat(.*"/kovo"' "$traces"/run.* || fail "the traces show no start of /kovo under the emulator"
echo "arm64 check: $bin passed under qemu-user, in an empty root and traced"
