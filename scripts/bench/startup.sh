#!/usr/bin/env bash
# Start-up and backup cost of the release binary, each side by side with a
# baseline in the same hyperfine run:
#   1. exec to exit without a host (the plugin run on its own) against a
#      statically linked program that does nothing;
#   2. SendMetadata under the fake host against the fake host running the
#      program that does nothing;
#   3. `kovo backup` under the fake host against `curl` sending the same POST
#      to the same fake lifecycle API, both trusting the system roots (the
#      fake API's authority is added to the system store for the run).
# Goals: the plugin's own start within 3 ms of doing nothing; the backup at
# most 0.5x curl's wall time.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -x dist/kovo-linux-amd64 ] || KOVO_RELEASE_OMIT="linux-arm64 windows-amd64 darwin-universal" bash scripts/release.sh >/dev/null
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target kovo_fakehost lifecycle_fakeapi >/dev/null
kovo=$PWD/dist/kovo-linux-amd64
fakehost=$PWD/build/tests/kovo_fakehost
runs=${BENCH_RUNS:-200}

work=$(mktemp -d)
api_pid=""
store=/usr/local/share/ca-certificates/kovo-bench-authority.crt
cleanup() {
  [ -z "$api_pid" ] || kill "$api_pid" 2>/dev/null || true
  if [ -f "$store" ]; then
    rm -f "$store"
    update-ca-certificates >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

printf 'int main(void) { return 0; }\n' | gcc -O2 -static -x c - -o "$work/nothing"
echo '{}' >"$work/empty.json"

# compare NAME BASELINE CANDIDATE [HYPERFINE-OPTIONS]: mean times,
# difference and ratio.
compare() {
  local name=$1 baseline=$2 candidate=$3
  shift 3
  hyperfine -N "$@" --warmup 10 --runs "$runs" --export-csv "$work/r.csv" \
    -n baseline "$baseline" -n candidate "$candidate" >/dev/null 2>&1
  awk -F, -v name="$name" 'NR == 2 { b = $2 } NR == 3 { c = $2 }
    END { printf "%-34s baseline %7.2f ms   kovo %7.2f ms   difference %+6.2f ms   ratio %.2f\n",
          name, b * 1000, c * 1000, (c - b) * 1000, c / b }' "$work/r.csv"
}

# On its own the plugin says so and exits with status 1.
compare "start, no host" "$work/nothing" "$kovo" --ignore-failure
compare "SendMetadata under the fake host" \
  "$fakehost -scenario $work/empty.json -- $work/nothing" \
  "$fakehost -scenario $work/empty.json -- $kovo SendMetadata"

build/tests/lifecycle_fakeapi -scenario tests/demo/api.json -ca "$work/ca.pem" \
  -record /dev/null -urls "$work/urls.json" >/dev/null &
api_pid=$!
for _ in $(seq 100); do
  [ -s "$work/urls.json" ] && break
  sleep 0.1
done
# The name localhost, so that the certificate check uses a host name.
base=$(sed -n 's/.*"localhost":"\([^"]*\)".*/\1/p' "$work/urls.json")
cp "$work/ca.pem" "$store"
update-ca-certificates >/dev/null 2>&1
sed "s#{base}#$base#g" tests/demo/host.json >"$work/host.json"
guid=7d3f6a2e-1c4b-4e8a-9b2d-3f5e8c1a0b42
body='{"plan_id": "postgres-small-id", "service_id": "postgres-kovo-id"}'
# hyperfine -N splits the command into words, honouring the quotes.
curl_cmd="curl -sS -o /dev/null -f --tlsv1.2 --tls-max 1.2 -X POST"
curl_cmd+=" -H 'Authorization: bearer eyJhbGciOiJSUzI1NiJ9.demo.signature'"
curl_cmd+=" -H 'Content-Type: application/json' --data '$body' $base/v1/service_instances/$guid/backup"
unset SSL_CERT_FILE SSL_CERT_DIR
"$fakehost" -scenario "$work/host.json" -- "$kovo" kovo backup orders-db >/dev/null
eval "$curl_cmd"
compare "backup, end to end (vs curl)" "$curl_cmd" \
  "$fakehost -scenario $work/host.json -- $kovo kovo backup orders-db"
echo "(the plugin's figure includes the fake host's start and the host calls of the resolution)"
