#!/usr/bin/env bash
# Runs the steps of the test command (the Makefile) and keeps their record in
# build/test-logs:
#   step.sh start NAME...         a new run of these steps: the folder
#                                 emptied, the time and the steps kept
#   step.sh run NAME COMMAND...   COMMAND as the step NAME, its output in
#                                 NAME.log; its seconds, status and processor
#                                 seconds (user + system of what it ran) in
#                                 NAME.result. A line "step note: TEXT" of its
#                                 output is a note of the table, "step
#                                 skipped: REASON" marks it skipped. On a
#                                 failure: the end of its log and the table,
#                                 then every step of the run is stopped.
#   step.sh skip NAME REASON      a step that does not run here
#   step.sh table NAME...         the table of the steps, in this order
set -euo pipefail
cd "$(dirname "$0")/.."
logs=$PWD/build/test-logs

table() {
  echo
  printf '%-14s %8s %10s  %s\n' step seconds processor result
  local name seconds code cpu result
  for name in "$@"; do
    seconds=- code="" cpu=- result=running
    [ ! -f "$logs/$name.result" ] || read -r seconds code cpu <"$logs/$name.result"
    if [ -n "$code" ]; then
      result=passed
      if [ "$code" != 0 ]; then
        result="FAILED ($code)"
      elif [ -s "$logs/$name.skipped" ]; then
        result="skipped: $(head -n 1 "$logs/$name.skipped")"
      fi
    elif [ ! -f "$logs/$name.log" ]; then
      result="not run"
    fi
    printf '%-14s %8s %10s  %s\n' "$name" "$seconds" "$cpu" "$result"
    [ ! -s "$logs/$name.notes" ] || sed 's/^/               note: /' "$logs/$name.notes"
  done
  printf '%-14s %8s\n' total "$(($(date +%s) - $(cat "$logs/.start")))"
}

case ${1:-} in
start)
  shift
  rm -rf "$logs" && mkdir -p "$logs" && date +%s >"$logs/.start" && echo "$*" >"$logs/.steps"
  ;;
run)
  name=$2
  shift 2
  echo "test: $name ..."
  start=$(date +%s)
  code=0
  "$@" >"$logs/$name.log" 2>&1 </dev/null || code=$?
  # times writes to a file: in a command substitution it would count that
  # subshell's own (no) children.
  times >"$logs/$name.times"
  cpu=$(tail -n 1 "$logs/$name.times" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%.0f", s }')
  sed -n 's/^step note: //p' "$logs/$name.log" >"$logs/$name.notes"
  sed -n 's/^step skipped: //p' "$logs/$name.log" >"$logs/$name.skipped"
  echo "$(($(date +%s) - start)) $code $cpu" >"$logs/$name.result"
  if [ "$code" = 0 ]; then
    echo "test: $name passed ($(cut -d' ' -f1 "$logs/$name.result") s, processor $cpu s)"
    exit 0
  fi
  {
    echo "test: step $name failed (status $code); its log, $logs/$name.log:"
    tail -n 200 "$logs/$name.log"
    # shellcheck disable=SC2046
    table $(cat "$logs/.steps" 2>/dev/null || echo "$name")
  } >&2
  # The whole run stops: make and every step still running share this
  # process group.
  kill -TERM -- "-$(ps -o pgid= -p $$ | tr -d ' ')" 2>/dev/null || true
  exit "$code"
  ;;
skip)
  echo "test: $2 skipped: $3"
  echo "$3" >"$logs/$2.skipped"
  echo "- 0 -" >"$logs/$2.result"
  ;;
table)
  shift
  table "$@"
  ;;
*)
  echo "usage: step.sh start NAME... | run NAME COMMAND... | skip NAME REASON | table NAME..." >&2
  exit 2
  ;;
esac
