#!/usr/bin/env bash
# Moves release.lock to the newest version of each input that Debian's signed
# indexes list for its Debian release (the release itself, its -updates and
# its -security suites), and prints what changed. apt reads the indexes with
# a configuration of its own (its own lists and sources, amd64 and arm64,
# binary and source indexes) and checks their signatures with the Debian
# archive keyring; the SHA-256 and pool path of each file are taken from
# those indexes.
#
# Usage: scripts/lock-update.sh           rewrite release.lock
#        scripts/lock-update.sh --check   only print the entries that are
#                                         behind (one line each), change
#                                         nothing, and never fail: each
#                                         line, or that the indexes could
#                                         not be read, is a "step note:"
#                                         line (the test command's table)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/lock.sh
mode=${1:-update}
if [ "$mode" = --check ]; then
  # A check only notes what it cannot do.
  lock_fail() {
    echo "step note: release.lock not compared: $*"
    exit 0
  }
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -f "$keyring" ] || lock_fail "no $keyring (package debian-archive-keyring)"

apt_dir=$(kovo_cache_dir)/lock-apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
{
  for release in bookworm trixie; do
    for kind in deb deb-src; do
      echo "$kind [arch=amd64,arm64 signed-by=$keyring] http://deb.debian.org/debian $release main"
      echo "$kind [arch=amd64,arm64 signed-by=$keyring] http://deb.debian.org/debian $release-updates main"
      echo "$kind [arch=amd64,arm64 signed-by=$keyring] http://deb.debian.org/debian-security $release-security main"
    done
  done
} >"$apt_dir/sources.list"
apt=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::status=/dev/null -o Dir::Cache="$apt_dir/cache"
  -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts=/dev/null
  -o APT::Architecture=amd64 -o APT::Architectures::=amd64 -o APT::Architectures::=arm64
  -o APT::Sandbox::User=root)
if ! apt-get "${apt[@]}" -qq update; then
  if [ "$mode" = --check ]; then
    echo "step note: release.lock not compared: Debian's indexes could not be read"
    exit 0
  fi
  lock_fail "cannot read Debian's signed indexes (deb.debian.org)"
fi

# Every name asked once: "NAME ARCH INDEX SUITE VERSION" per version listed
# (ARCH as asked; INDEX Packages or Sources).
specs=()
while read -r target kind name version arch suite sum path; do
  case $kind in
    # Both forms: packages of all architectures show only under the plain name.
    deb | tool) specs+=("$name:$arch" "$name") ;;
    src) specs+=("$name") ;;
  esac
done < <(lock_entries)
listed=$(apt-cache "${apt[@]}" madison "${specs[@]}" 2>/dev/null | awk -F'|' '
  { gsub(/^ +| +$/, "", $1); sub(/:.*/, "", $1); gsub(/^ +| +$/, "", $2); split($3, w, " "); suite = w[2]; sub(/\/.*/, "", suite)
    if (w[3] == "Sources") print $1, "-", "Sources", suite, $2; else print $1, w[3], w[4], suite, $2 }')

# newest NAME ARCH RELEASE KIND: "VERSION SUITE" of the newest version listed
# for the release (its own, -updates and -security suites).
newest() {
  local name=$1 arch=$2 release=$3 kind=$4
  local index=Packages
  [ "$kind" = src ] && index=Sources
  awk -v n="$name" -v a="$arch" -v r="$release" -v i="$index" '
    $1 == n && $3 == i && (i == "Sources" || $2 == a || $2 == "all") && ($4 == r || index($4, r "-") == 1) { print $5, $4 }' \
    <<<"$listed" | sort -u | {
    best="" best_suite=""
    while read -r version suite; do
      if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best"; then best=$version best_suite=$suite; fi
    done
    [ -n "$best" ] && echo "$best $best_suite"
  }
}

# The binary packages' stanzas, asked for at once.
debs=()
declare -A want=()
while read -r target kind name version arch suite sum path; do
  [ "$kind" = deb ] || continue
  read -r new new_suite < <(newest "$name" "$arch" "${suite%%-*}" deb) ||
    lock_fail "Debian's ${suite%%-*} indexes list no $name for $arch"
  want[$target/$name]="$new $new_suite"
  debs+=("$name:$arch=$new")
done < <(lock_entries)
stanzas=$(apt-cache "${apt[@]}" show "${debs[@]}" 2>/dev/null | awk '
  /^Package: / { p = $2 } /^Version: / { v = $2 } /^Architecture: / { a = $2 }
  /^Filename: / { f = $2 } /^SHA256: / { s = $2 }
  /^$/ { if (p != "") print p, v, a, f, s; p = "" } END { if (p != "") print p, v, a, f, s }')

changed=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT
while IFS= read -r line; do
  if [[ $line =~ ^[[:space:]]*(#|$) ]]; then
    printf '%s\n' "$line" >>"$out"
    continue
  fi
  read -r target kind name version arch suite sum path <<<"$line"
  if [ "$kind" = file ]; then
    printf '%s\n' "$line" >>"$out"
    continue
  fi
  release=${suite%%-*}
  new_sum=$sum new_path=$path
  case $kind in
    deb)
      read -r new new_suite <<<"${want[$target/$name]}"
      read -r new_path new_sum < <(awk -v n="$name" -v v="$new" -v a="$arch" \
        '$1 == n && $2 == v && ($3 == a || $3 == "all") { print $4, $5; exit }' <<<"$stanzas") ||
        lock_fail "the index gives no file of $name $new"
      ;;
    src)
      read -r new new_suite < <(newest "$name" "$arch" "$release" src) ||
        lock_fail "Debian's $release indexes list no source of $name"
      # The upstream archive of the source package (the .orig tarball).
      read -r url file size new_sum < <(apt-get "${apt[@]}" source --print-uris "$name=$new" 2>/dev/null |
        grep "^'" | grep -E "\.orig\.tar\.[a-z0-9]+'" | head -1) || lock_fail "no source archive of $name $new"
      new_sum=${new_sum#SHA256:}
      url=${url//\'/}
      new_path=${url#*deb.debian.org/debian*/}
      ;;
    tool)
      read -r new new_suite < <(newest "$name" "$arch" "$release" tool) ||
        lock_fail "Debian's $release indexes list no $name"
      ;;
  esac
  [ -n "$new_sum" ] && [ -n "$new_path" ] || lock_fail "the index gives no file of $name $new"
  if [ "$new" != "$version" ] || [ "$new_sum" != "$sum" ]; then
    changed=$((changed + 1))
    echo "$target $name: $version -> $new ($new_suite)"
    [ "$mode" != --check ] || echo "step note: release.lock behind Debian: $target $name $version -> $new"
  fi
  printf '%s\n' "$target $kind $name $new $arch $new_suite $new_sum $new_path" >>"$out"
done <"$kovo_lock_file"

if [ "$mode" = --check ]; then
  exit 0
fi
if [ "$changed" -gt 0 ]; then
  # Columns aligned, comments kept.
  awk '/^[[:space:]]*(#|$)/ { print; next } { printf "%-12s %-5s %-28s %-28s %-6s %-17s %s %s\n", $1, $2, $3, $4, $5, $6, $7, $8 }' \
    "$out" >"$kovo_lock_file"
  echo "lock-update: $changed entries moved; build and check the release (scripts/release.sh, scripts/release-check.sh)"
else
  echo "lock-update: every entry is at the newest version listed"
fi
