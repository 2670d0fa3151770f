#!/usr/bin/env bash
# Checks the SBOM and notices of a release folder (made by
# scripts/release-notices.sh): sbom.cdx.json valid against CycloneDX's
# published JSON schema (strict), with the validator of the npm package
# @cyclonedx/cyclonedx-library pinned by scripts/sbom-validate's
# package-lock.json (installed with npm ci into the cache outside the clone,
# kept while the lock stays the same); a copy with a field the schema lacks
# must be refused; then every file each binary's link read named as its
# dependency with the locked version and SHA-256, each binary's SHA-256 the
# file's, and each notices file holding every component's copyright.
# Usage: sbom-check.sh [DIST]   (default: KOVO_DIST or dist)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
dist=$(realpath -m "${1:-${KOVO_DIST:-dist}}")
sbom=$dist/sbom.cdx.json

fail() {
  echo "sbom check: $*" >&2
  exit 1
}
[ -f "$sbom" ] || fail "$sbom is missing; run scripts/release.sh"

validator=$(kovo_cache_dir)/sbom-validate
if ! cmp -s scripts/sbom-validate/package-lock.json "$validator/package-lock.json" ||
  [ ! -d "$validator/node_modules/@cyclonedx/cyclonedx-library" ]; then
  rm -rf "$validator"
  mkdir -p "$validator"
  cp scripts/sbom-validate/package.json scripts/sbom-validate/package-lock.json "$validator/"
  (cd "$validator" && npm ci --omit=optional --ignore-scripts --no-audit --no-fund --loglevel=error >&2) ||
    { rm -rf "$validator"; fail "npm ci of the validator failed"; }
fi
validate() {
  NODE_PATH=$validator/node_modules node scripts/sbom-validate/validate.js "$@"
}

validate "$sbom" || fail "$sbom does not follow CycloneDX's schema"

# The validator must refuse what the schema forbids.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed '0,/"bomFormat"/s//"kovoNoSuchField": true,\n  "bomFormat"/' "$sbom" >"$work/broken.cdx.json"
if validate "$work/broken.cdx.json" >/dev/null 2>&1; then
  fail "the validator took an SBOM with a field CycloneDX's schema lacks"
fi

bash scripts/release-notices.sh --check "$dist"
