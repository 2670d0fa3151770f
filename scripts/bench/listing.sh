#!/usr/bin/env bash
# Listing benchmark: "kovo list-backups" under the fake host against a plain
# Go program (tests/benchlist) that fetches the same answer over TLS, decodes
# it with encoding/json, sorts it with sort.Slice and prints the same report.
# Answers of 10,000, 100,000 and 1,000,000 backups in random order are served
# by the fake lifecycle API over TLS from a file. Both outputs must be
# byte-identical. Runs alternate (kovo first, then Go first); the table shows
# medians of wall time, the median of the paired wall-time ratios, the
# median CPU time (user + system) of each program and its ratio, and peak
# RSS from /usr/bin/time (for kovo its own process, measured from inside
# the fake host; the body's size for comparison).
#
# Environment: LISTING_SIZES (default "10000 100000 1000000"), LISTING_REPS
# (paired runs per size, default 7), BENCH_BUILD (build directory, default
# build), BENCH_PLUGIN (another plugin binary to measure, for example an
# older build; nothing is built then).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
sizes=${LISTING_SIZES:-"10000 100000 1000000"}
reps=${LISTING_REPS:-7}
build=${BENCH_BUILD:-build}
[ -x /usr/bin/time ] || { echo "listing: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

plugin=${BENCH_PLUGIN:-}
if [ -z "$plugin" ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j2 --target kovo >/dev/null
  plugin=$root/$build/kovo
fi
work=$(mktemp -d)
api_pid=""
cleanup() {
  [ -n "$api_pid" ] && kill "$api_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
(cd tests && go build -o "$work/fakeapi" ./fakeapi && go build -o "$work/fakehost" ./fakehost &&
  go build -o "$work/benchlist" ./benchlist)

# The plugin under the fake host, timed by /usr/bin/time from inside, so that
# the peak RSS is the plugin's own.
cat >"$work/timed-kovo" <<SH
#!/bin/sh
exec /usr/bin/time -f "%M %U %S" -o "$work/rss" "$plugin" "\$@"
SH
chmod +x "$work/timed-kovo"

now() { date +%s%N; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

printf '%-9s %8s %9s %9s %7s %10s %10s %7s %9s %9s %8s\n' backups "body MB" "kovo ms" "Go ms" \
  ratio "kovo CPU" "Go CPU" ratio "kovo RSS" "Go RSS" RSS/body
for n in $sizes; do
  "$work/benchlist" gen -n "$n" -seed 1 >"$work/body.json"
  body=$(stat -c %s "$work/body.json")
  printf '{"routes":[{"method":"GET","path":"/backups","body_file":"%s"}]}\n' "$work/body.json" \
    >"$work/api.json"
  rm -f "$work/urls"
  "$work/fakeapi" -scenario "$work/api.json" -ca "$work/ca.pem" -record /dev/null \
    -urls "$work/urls" >/dev/null </dev/null &
  api_pid=$!
  for _ in $(seq 100); do [ -s "$work/urls" ] && break; sleep 0.1; done
  base=$(sed 's/.*"base":"\([^"]*\)".*/\1/' "$work/urls")
  "$work/benchlist" scenario -url "$base" >"$work/host.json"
  export SSL_CERT_FILE="$work/ca.pem"

  run_kovo() {
    local start end
    start=$(now)
    "$work/fakehost" -scenario "$work/host.json" -- "$work/timed-kovo" kovo list-backups my-db \
      -l "$n" >"$work/kovo.out"
    end=$(now)
    echo $(((end - start) / 1000)) >>"$work/kovo.us"
    read -r rss user sys <"$work/rss"
    echo "$rss" >>"$work/kovo.rss"
    awk -v u="$user" -v s="$sys" 'BEGIN {print (u + s) * 1000}' >>"$work/kovo.cpu"
  }
  run_go() {
    local start end
    start=$(now)
    /usr/bin/time -f "%M %U %S" -o "$work/rss" "$work/benchlist" list \
      -url "$base/backups?limit=$n&service_instance_guid=db-guid" >"$work/go.out"
    end=$(now)
    echo $(((end - start) / 1000)) >>"$work/go.us"
    read -r rss user sys <"$work/rss"
    echo "$rss" >>"$work/go.rss"
    awk -v u="$user" -v s="$sys" 'BEGIN {print (u + s) * 1000}' >>"$work/go.cpu"
  }
  rm -f "$work"/*.us "$work"/*.rss "$work"/*.cpu "$work/ratios"
  run_kovo
  run_go  # warm-up pair, not counted
  cmp -s "$work/kovo.out" "$work/go.out" || {
    echo "listing: outputs differ at $n backups" >&2
    diff "$work/kovo.out" "$work/go.out" | head -5 >&2
    exit 1
  }
  rm -f "$work"/*.us "$work"/*.rss "$work"/*.cpu
  for rep in $(seq "$reps"); do
    if [ $((rep % 2)) -eq 1 ]; then run_kovo; run_go; else run_go; run_kovo; fi
    k=$(tail -1 "$work/kovo.us"); g=$(tail -1 "$work/go.us")
    awk -v k="$k" -v g="$g" 'BEGIN {print k / g}' >>"$work/ratios"
  done
  cmp -s "$work/kovo.out" "$work/go.out" || { echo "listing: outputs differ at $n backups" >&2; exit 1; }
  kovo_ms=$(median <"$work/kovo.us" | awk '{printf "%.1f", $1 / 1000}')
  go_ms=$(median <"$work/go.us" | awk '{printf "%.1f", $1 / 1000}')
  ratio=$(median <"$work/ratios" | awk '{printf "%.2f", $1}')
  kovo_cpu=$(median <"$work/kovo.cpu")
  go_cpu=$(median <"$work/go.cpu")
  kovo_rss=$(median <"$work/kovo.rss")
  go_rss=$(median <"$work/go.rss")
  awk -v n="$n" -v b="$body" -v km="$kovo_ms" -v gm="$go_ms" -v r="$ratio" -v kc="$kovo_cpu" \
    -v gc="$go_cpu" -v kr="$kovo_rss" -v gr="$go_rss" 'BEGIN {
      printf "%-9s %8.1f %9s %9s %6sx %8.0fms %8.0fms %6.2fx %8.1fM %8.1fM %7.2fx\n", n, b / 1e6,
        km, gm, r, kc, gc, (gc > 0 ? kc / gc : 0), kr / 1024, gr / 1024, kr * 1024 / b }'
  kill "$api_pid" 2>/dev/null || true
  wait "$api_pid" 2>/dev/null || true
  api_pid=""
done
