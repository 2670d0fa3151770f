#!/usr/bin/env bash
# Signs a release's checksums.txt with minisign: DIST/checksums.txt.minisig.
# Run it after scripts/release.sh; the build never sees the signing secret.
# Settings (docs/settings.md):
#   KOVO_SIGNING_KEY     the minisign secret key file, outside the clone
#   KOVO_SIGNING_PUBKEY  the project's published public key: its base64 line
#                        (as in `minisign -P`) or a .pub file. The signature is
#                        verified against it, never against a key derived from
#                        the secret one, so a signature that users cannot
#                        check with the published key fails here.
# The key's password goes to minisign alone: typed at its prompt, or given on
# this script's standard input (`pass show kovo | bash scripts/sign.sh`);
# never in the environment. Before signing, every file of DIST must be listed
# in checksums.txt with its right sum (the repository document list too).
# The trusted comment is fixed text, so the same key and file give the same
# signature.
# Usage: sign.sh [DIST]            (default: KOVO_DIST or dist)
#        sign.sh --selftest [DIST] signs a copy of checksums.txt with a
#        throwaway key, verifies it, and shows that a changed byte and another
#        public key each fail.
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
[ -z "${KOVO_SIGNING_PASSWORD+set}" ] ||
  fail "KOVO_SIGNING_PASSWORD is set: the password is typed at minisign's prompt or given on standard input, never in the environment"
command -v minisign >/dev/null || fail "minisign is not installed (Debian package minisign)"
[ -f "$sums" ] || fail "$sums is missing; run scripts/release.sh"
comment="kovo $(kovo_version) checksums.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every file of the folder is covered, and its sum is right.
covered() {
  local f name
  for f in "$dist"/*; do
    name=${f##*/}
    case $name in checksums.txt | checksums.txt.minisig) continue ;; esac
    awk -v n="$name" '$2 == n || $2 == "*" n { found = 1 } END { exit !found }' "$sums" ||
      fail "checksums.txt does not cover $name"
  done
  (cd "$dist" && sha256sum --quiet --strict -c checksums.txt) >&2 || fail "checksums.txt does not match the files of $dist"
}

# public_key VALUE: the key line of VALUE (a .pub file or the line itself).
public_key() {
  if [ -f "$1" ]; then tail -n 1 "$1"; else printf '%s\n' "$1"; fi
}

# verify FILE SIG KEYLINE: minisign's own check, and the trusted comment.
verify() {
  minisign -V -m "$1" -x "$2" -P "$3" 2>"$work/verify.err" | grep -qxF "Trusted comment: $comment"
}

if [ "$selftest" = 1 ]; then
  covered
  minisign -G -W -p "$work/test.pub" -s "$work/test.key" >/dev/null
  minisign -G -W -p "$work/other.pub" -s "$work/other.key" >/dev/null
  cp "$sums" "$work/checksums.txt"
  for sig in first second; do
    minisign -S -s "$work/test.key" -m "$work/checksums.txt" -x "$work/$sig.minisig" -t "$comment" </dev/null >/dev/null
  done
  cmp -s "$work/first.minisig" "$work/second.minisig" || fail "two signatures of one file with one key differ"
  verify "$work/checksums.txt" "$work/first.minisig" "$(public_key "$work/test.pub")" ||
    fail "the throwaway signature does not verify"
  ! verify "$work/checksums.txt" "$work/first.minisig" "$(public_key "$work/other.pub")" ||
    fail "the signature verifies with another public key"
  # One changed byte: the signature must no longer verify.
  printf '%s' "$(head -c 1 "$work/checksums.txt" | tr '0-9a-f' '1-9a-f0')" |
    dd of="$work/checksums.txt" bs=1 count=1 conv=notrunc status=none
  ! verify "$work/checksums.txt" "$work/first.minisig" "$(public_key "$work/test.pub")" ||
    fail "a changed checksums.txt still verifies"
  echo "sign: self-test: checksums.txt covers every file; a throwaway key signs it, the same twice; its public key verifies it, another key and a changed byte fail"
  exit 0
fi

[ -n "${KOVO_SIGNING_KEY:-}" ] || fail "KOVO_SIGNING_KEY names no secret key file"
[ -n "${KOVO_SIGNING_PUBKEY:-}" ] || fail "KOVO_SIGNING_PUBKEY is not set: the published public key to verify the signature against"
key=$(realpath -m "$KOVO_SIGNING_KEY")
[ -f "$key" ] || fail "KOVO_SIGNING_KEY names no file: $KOVO_SIGNING_KEY"
case "$key" in
"$kovo_root"/*) fail "the signing key is inside the repository; keep it outside" ;;
esac
pub=$(public_key "$KOVO_SIGNING_PUBKEY")
covered
rm -f "$dist/checksums.txt.minisig"
# minisign reads the password from the terminal, or from this standard input.
minisign -S -s "$key" -m "$sums" -x "$work/checksums.txt.minisig" -t "$comment" >/dev/null ||
  fail "minisign could not sign $sums"
verify "$sums" "$work/checksums.txt.minisig" "$pub" ||
  { cat "$work/verify.err" >&2; fail "the signature does not verify with KOVO_SIGNING_PUBKEY ($pub): wrong public key, or a key pair that does not belong together"; }
mv "$work/checksums.txt.minisig" "$dist/checksums.txt.minisig"
echo "sign: $dist/checksums.txt.minisig, verified with the public key $pub"
