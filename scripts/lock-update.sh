#!/usr/bin/env bash
# Moves release.lock to the newest version of each input that Debian's signed
# indexes list for its Debian release (the release, its -updates and
# -security suites; apt fetches the indexes and checks their signatures with
# the Debian archive keyring) and prints what changed.
# Usage: scripts/lock-update.sh           rewrite release.lock
#        scripts/lock-update.sh --check   change nothing; fail when an entry's
#                                         SHA-256 disagrees with the indexes or
#                                         its version is no longer listed; an
#                                         entry behind is a "step note:" line
#                                         (a note of the test command's table)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
if [ "${1:-}" = --check ]; then
  kovo_release lock check
else
  kovo_release lock update
fi
