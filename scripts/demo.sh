#!/usr/bin/env bash
# Builds the plugin and shows it at work. The fake host CLI (tests/fakehost)
# runs the plugin the way `cf` does, for a user logged in to a sample space
# (tests/demo/host.json). The space's postgres-kovo offering publishes a
# lifecycle API, served by the fake lifecycle API (tests/fakeapi, scripted by
# tests/demo/api.json) over TLS on 127.0.0.1 with a throw-away certificate
# authority that only this demo trusts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh demo
# A build folder of its own, so that build/ keeps its settings: unoptimised
# and without debug information, which halves the compile time of the plugin
# (the demo's time is mostly the compile on a fresh machine); only the plugin
# and the two fakes.
build=build-demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 >/dev/null
cmake --build "$build" -j"$(nproc)" --target kovo kovo_fakehost lifecycle_fakeapi >/dev/null

work=$(mktemp -d)
api_pid=""
cleanup() {
  if [ -n "$api_pid" ]; then
    kill "$api_pid" 2>/dev/null || true
    wait "$api_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tests/lifecycle_fakeapi" -scenario tests/demo/api.json -ca "$work/ca.pem" \
  -record "$work/requests.jsonl" -urls "$work/urls.json" >/dev/null &
api_pid=$!
for _ in $(seq 100); do
  [ -s "$work/urls.json" ] && break
  sleep 0.1
done
base=$(sed -n 's/.*"base":"\([^"]*\)".*/\1/p' "$work/urls.json" 2>/dev/null || true)
if [ -z "$base" ]; then
  echo "demo: the fake lifecycle API did not start" >&2
  exit 1
fi
sed "s#{base}#$base#g" tests/demo/host.json >"$work/host.json"
export SSL_CERT_FILE="$work/ca.pem"

# cf WORDS...: the plugin under the fake host, as `cf WORDS...` would run it.
cf() {
  "$build/tests/kovo_fakehost" -scenario "$work/host.json" -- "$build/kovo" "$@"
}

# show [INPUT] -- WORDS...: prints the command line, then runs it with both
# output streams on the terminal (and INPUT, if any, as standard input).
show() {
  local input=""
  if [ "$1" != "--" ]; then
    input=$1
    shift
  fi
  shift
  if [ -n "$input" ]; then
    echo "\$ echo $input | cf $*"
    echo "$input" | cf "$@" 2>&1 || echo "(exit status $?)"
  else
    echo "\$ cf $*"
    cf "$@" 2>&1 </dev/null || echo "(exit status $?)"
  fi
  echo
}

echo "Lifecycle API of postgres-kovo: $base/v1 (user alice, org acme, space dev)"
echo
show -- kovo marketplace
show -- kovo backup orders-db
show -- kovo list-backups orders-db
show -- kovo get-status orders-db
show y -- kovo restore orders-db backup-20240305 --restore-point latest
# To a point in time, from another instance (its GUID: cf service NAME --guid).
show -- kovo restore orders-db 2c9e4b71-5a0d-4f3e-8c6b-1d7a9e0f3b25 --restore-point point-in-time \
  --target-time 2024-03-05T14:00:00Z --force
show -- kovo list-backups no-such-db
