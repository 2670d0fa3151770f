#!/usr/bin/env bash
# Signs a release's checksums.txt with minisign: DIST/checksums.txt.minisig,
# when KOVO_SIGNING_KEY names a minisign secret key file (a setting of the
# person releasing, never a file of the repository); KOVO_SIGNING_PASSWORD is
# its password, unset for a key made without one (minisign -G -W). The
# trusted comment is fixed text, so the same key and file give the same
# signature. The signature is verified with the key's public half.
# Usage: sign.sh [DIST]            (default: KOVO_DIST or dist)
#        sign.sh --selftest [DIST] signs a copy of checksums.txt with a
#        throwaway key, verifies it, and shows that a changed byte fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

selftest=0
if [ "${1:-}" = --selftest ]; then
  selftest=1
  shift
fi
dist=$(realpath -m "${1:-${KOVO_DIST:-dist}}")
sums=$dist/checksums.txt

fail() {
  echo "sign: $*" >&2
  exit 1
}
if [ "$selftest" = 0 ] && [ -z "${KOVO_SIGNING_KEY:-}" ]; then
  echo "sign: no KOVO_SIGNING_KEY: checksums.txt not signed" >&2
  exit 0
fi
command -v minisign >/dev/null || fail "minisign is not installed (Debian package minisign)"
[ -f "$sums" ] || fail "$sums is missing; run scripts/release.sh"
comment="kovo $(kovo_version) checksums.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# sign KEY FILE SIG: the password, if any, on minisign's standard input.
sign() {
  printf '%s\n' "${KOVO_SIGNING_PASSWORD:-}" |
    minisign -S -s "$1" -m "$2" -x "$3" -t "$comment" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; fail "minisign could not sign $2"; }
}

if [ "$selftest" = 1 ]; then
  unset KOVO_SIGNING_PASSWORD
  minisign -G -W -p "$work/test.pub" -s "$work/test.key" >/dev/null
  cp "$sums" "$work/checksums.txt"
  sign "$work/test.key" "$work/checksums.txt" "$work/first.minisig"
  sign "$work/test.key" "$work/checksums.txt" "$work/checksums.txt.minisig"
  cmp -s "$work/first.minisig" "$work/checksums.txt.minisig" ||
    fail "two signatures of one file with one key differ"
  minisign -Vm "$work/checksums.txt" -p "$work/test.pub" | grep -qxF "Trusted comment: $comment" ||
    fail "the throwaway signature does not verify"
  # One changed byte: the signature must no longer verify.
  printf '%s' "$(head -c 1 "$work/checksums.txt" | tr '0-9a-f' '1-9a-f0')" |
    dd of="$work/checksums.txt" bs=1 count=1 conv=notrunc status=none
  if minisign -Vm "$work/checksums.txt" -p "$work/test.pub" >/dev/null 2>&1; then
    fail "a changed checksums.txt still verifies"
  fi
  echo "sign: self-test: a throwaway key signs checksums.txt, minisign -V verifies it, a changed byte fails"
  exit 0
fi

key=$(realpath -m "$KOVO_SIGNING_KEY")
[ -f "$key" ] || fail "KOVO_SIGNING_KEY names no file: $KOVO_SIGNING_KEY"
case "$key" in
"$kovo_root"/*) fail "the signing key is inside the repository; keep it outside" ;;
esac
sign "$key" "$sums" "$dist/checksums.txt.minisig"
printf '%s\n' "${KOVO_SIGNING_PASSWORD:-}" | minisign -R -s "$key" -p "$work/release.pub" >/dev/null 2>&1 ||
  fail "cannot derive the public key of $KOVO_SIGNING_KEY"
minisign -Vm "$sums" -x "$dist/checksums.txt.minisig" -p "$work/release.pub" >/dev/null ||
  fail "the signature of checksums.txt does not verify"
echo "sign: $dist/checksums.txt.minisig, public key: $(tail -n 1 "$work/release.pub")"
