#!/usr/bin/env bash
# Checks that the same sources give the same bits. Clones the commit into a
# new folder outside the clone (the files git tracks or would track laid
# over it as they are in the working tree), builds there again and compares
# with the release in KOVO_DIST (default dist/):
#   scripts/repro-check.sh         the Linux amd64 binary, compiled without
#                                  the compiler cache
#   scripts/repro-check.sh --all   the whole release (scripts/release.sh)
#                                  with every cache empty (its own KOVO_CACHE,
#                                  Zig's and Go's caches, no ccache): each
#                                  file of the folder must be the same. Give
#                                  both builds the same KOVO_RELEASE_URL,
#                                  which `list` holds (its default names the
#                                  folder).
# Prints each file's SHA-256 in both builds; fails on any difference, which
# Debian's diffoscope explains (its report in the file the message names).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
dist=$(realpath -m "${KOVO_DIST:-dist}")

fail() {
  echo "repro-check: $*" >&2
  exit 1
}
command -v diffoscope >/dev/null || fail "diffoscope is not installed (bash scripts/bootstrap.sh installs it)"

[ -f "$dist/kovo-linux-amd64" ] || fail "no release in $dist (bash scripts/release.sh)"
copy=$(mktemp -d "${TMPDIR:-/tmp}/kovo-repro.XXXXXX")
trap 'rm -rf "$copy"' EXIT
# A clone at the same commit (the notices and SBOM name it and take its
# time), with the working tree's files as they are laid over it.
git clone -q --shared --no-checkout "$kovo_root" "$copy/src"
git -C "$copy/src" checkout -q --detach "$(git rev-parse HEAD)"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] && printf '%s\0' "$f"
done | tar --null -T - -cf - | tar -xf - -C "$copy/src"
echo "repro-check: building again in $copy/src"

# The reports outlive the copy: build/repro/NAME.diffoscope.txt.
reports=$kovo_root/build/repro
rm -rf "$reports"

compare() {
  local name=$1 a=$2 b=$3 sa sb
  sa=$(sha256sum <"$a" | cut -d' ' -f1)
  sb=$(sha256sum <"$b" | cut -d' ' -f1)
  if [ "$sa" = "$sb" ]; then
    echo "same  $sa  $name"
    return
  fi
  echo "DIFF  $sa  $name (release)"
  echo "      $sb  $name (again)"
  mkdir -p "$reports"
  diffoscope --no-progress --text "$reports/$name.diffoscope.txt" "$a" "$b" >/dev/null 2>&1 || true
  echo "      diffoscope's report: $reports/$name.diffoscope.txt"
  head -n 40 "$reports/$name.diffoscope.txt" | sed 's/^/      /'
  return 1
}

status=0
if [ "${1:-}" = --all ]; then
  [ -n "${KOVO_RELEASE_URL:-}" ] || fail "--all needs KOVO_RELEASE_URL, the same as the release's"
  (cd "$copy/src" && unset ZIG_GLOBAL_CACHE_DIR ZIG_LOCAL_CACHE_DIR &&
    KOVO_CACHE=$copy/cache GOCACHE=$copy/cache/go-build CCACHE_DISABLE=1 KOVO_DIST=$copy/dist \
      bash scripts/release.sh) >"$copy/build.log" 2>&1 ||
    { tail -30 "$copy/build.log" >&2; fail "the second build failed"; }
  [ "$(cd "$dist" && ls)" = "$(cd "$copy/dist" && ls)" ] || { status=1; echo "DIFF  the folders hold other files"; }
  for f in "$dist"/*; do
    [ -f "$copy/dist/${f##*/}" ] && { compare "${f##*/}" "$f" "$copy/dist/${f##*/}" || status=1; }
  done
else
  (cd "$copy/src" && KOVO_CCACHE=OFF bash scripts/linux-build.sh) >"$copy/build.log" 2>&1 ||
    { tail -30 "$copy/build.log" >&2; fail "the second build failed"; }
  compare kovo-linux-amd64 "$dist/kovo-linux-amd64" "$copy/src/build-linux-amd64/kovo-stripped" || status=1
fi
[ "$status" = 0 ] || fail "the builds differ"
