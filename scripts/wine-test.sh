#!/usr/bin/env bash
# Runs the Windows build (build-windows/kovo.exe, see windows-build.sh) under
# Wine against the fake host and the fake lifecycle API on loopback, through
# the end-to-end suite with KOVO_BIN pointing at a Wine wrapper: install,
# every subcommand's main path, the prompt over a pipe, and failures of each
# layer. Certificates: one test authority is put into the Wine prefix's
# trusted roots for the run, so the Windows store's verification is what is
# tested; a fresh authority stands for "not trusted". Every -run selection
# must select cases that ran. Lines of Wine's own on the plugin's standard
# error (a "wine client error:", an err:/fixme: line of a Wine module) are
# left out of what the cases compare and counted at the end; a case whose
# failure still shows such a line elsewhere is run once more and named at the
# end (both also as "step note:" lines for the test command's table); any other failure,
# or a second one, fails the run at once.
# Usage: bash scripts/wine-test.sh [cases|install]   (after
# scripts/windows-build.sh; KOVO_DIST names the release folder of the install
# check, default dist/; "cases" or "install" runs only the cases or only the
# install check; KOVO_WINE_RUN=PATTERN runs only the cases PATTERN selects)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
root=$PWD
dist=$(realpath -m "${KOVO_DIST:-dist}")
out=$root/build-windows
exe=$out/kovo.exe
[ -x "$exe" ] || { echo "wine test: $exe missing (run scripts/windows-build.sh)" >&2; exit 1; }
start=$(date +%s)

# Debian's 64-bit loader; `wine` itself is a wrapper that prefers the 32-bit one.
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
# A throw-away prefix, made once (no Mono or Gecko: nothing here needs them).
# Wine's error class stays on, so that a program Wine fails to start (an exit
# status without a word of the program's) names the cause in the log; the
# suites leave Wine's own lines out of what they compare.
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$loader" wineboot -i >/dev/null 2>&1
fi

# The Go cache of the Linux build, when there is one, spares rebuilding the standard library.
export GOCACHE=${GOCACHE:-$root/build/go-cache} GOPATH=$out/go-path GOFLAGS=-mod=mod GOTOOLCHAIN=local GOPROXY=off \
  CGO_ENABLED=0
peers=$out/wine-peers
mkdir -p "$peers"
gotest_select_binary >/dev/null
(cd tests && go build -o "$peers/fakehost" ./fakehost && go build -o "$peers/fakeapi" ./fakeapi &&
  go test -c -o "$peers/e2e.test" ./e2e)
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -static \
  -o "$peers/trust_ca.exe" tests/wine/trust_ca.cpp -lcrypt32

# A fresh authority for this run, trusted in the prefix's store.
rm -f "$peers/authority.pem"
"$peers/fakeapi" -authority "$peers/authority.pem" -ca "$peers/ca.pem" -record /dev/null \
  -watch-stdin </dev/null >/dev/null
"$loader" "$peers/trust_ca.exe" "$peers/ca.pem"

cat >"$peers/kovo" <<WRAPPER
#!/bin/sh
exec "$loader" "$exe" "\$@"
WRAPPER
chmod +x "$peers/kovo"
# One Wine server for the prefix through the whole suite, rather than one per run.
server=$(dirname "$loader")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
"$server" -p 30 2>/dev/null || true

export KOVO_WINE=1 KOVO_BIN=$peers/kovo KOVO_FAKEHOST=$peers/fakehost KOVO_FAKEAPI=$peers/fakeapi \
  KOVO_FAKEAPI_AUTHORITY=$peers/authority.pem KOVO_VERSION=$(kovo_version) KOVO_WINE_NOISE=$peers/noise
# The cases run under Wine, by test and case name.
selections=(
  'TestInstallHandsTheRecordToTheHost|TestInstallFailures|TestUnreachableHost|TestTokenOnlyInAuthorization|TestReaderOfOutputGone|TestRestorePromptAtWineConsole|TestProxyOverPlainHTTP'
  'TestBackup/^(accepted|host_name_resolved|202_with_user_message|500_without_message|certificate_not_trusted|host_skips_validation)$'
  'TestRestore/^(forced|answer_y|answer_yes_with_carriage_return|capital_Yes_asked_again,_then_n|no_input|input_ends_mid-line|latest,_confirmed)$'
  'TestListBackups/^(sorted,_default_limit|no_backups|not_found)$'
  'TestGetStatus/^(backup|restore_to_a_target_time|no_operation)$'
  'TestMarketplace/^(two_pages|alias,_no_offerings)$'
  'TestRunFailures/^(host_gone_mid-run|unknown_subcommand)$'
  'TestHostFaults/^(closed_before_the_space|token_refused)$'
  'TestAnswersAreBounded/^listing,_(gzip_bomb|endless_body)$'
  'TestKovoAPIPasswordHidden|TestOutputWriteFailures|TestUnicodeNames|TestPaginationLinksStayOnTheApi'
  'TestLocationPasswordsHidden/cases/^(redirect_to_plain_http_refused|Location_that_does_not_parse)$'
  'TestSettingsFailClearly/cases/^(proxy_with_a_bad_escape_in_its_password|lower-case_proxy_with_a_bad_port|port_70000_direct|20-digit_port_direct|port_0_direct|port_70000_through_an_HTTP_proxy|proxy_on_port_70000)$'
  'TestHostileAnswers/^(gzip_of_empty_stored_blocks|gzip_as_a_transfer_coding|bare_LF_line_ends|chunk_extensions_and_a_trailer|header_over_1_MiB,_then_its_end|interim_answer_and_nothing_after|interim_answer_before_the_answer|six_interim_answers)$'
  'TestLifecycleAPIFaults/^(backup:_reset|list-backups:_body_cut_short|list-backups:_503_with_a_cut_body|list-backups:_corrupt_gzip|list-backups:_10_MB_of_garbage|backup:_accepted,_body_never_ends|certificate_for_another_host|expired_certificate|TLS_1.3_only|expired_certificate,_validation_skipped)$'
  'TestNumericHostsAreNames'
)
# run_cases PATTERN: the cases PATTERN selects; failures listed in $peers/failures.
run_cases() {
  (cd tests/e2e && go_test_checked "$1" -failures "$peers/failures" -- \
    "$peers/e2e.test" -test.v -test.count=1 -test.run "$1")
}
[ -z "${KOVO_WINE_RUN:-}" ] || selections=("$KOVO_WINE_RUN")
status=0
rerun=()
part=${1:-all}
# The cases' list of Wine's own lines, kept after them for the summary's note.
[ "$part" = install ] || rm -f "$peers/noise"
[ "$part" != install ] || selections=()
for selection in "${selections[@]}"; do
  rm -f "$peers/failures"
  code=0
  run_cases "$selection" || code=$?
  [ $code = 0 ] && continue
  # Only a failure that shows Wine's own lines, and nothing else, earns a second run.
  if [ $code = 3 ] || [ ! -s "$peers/failures" ] || grep -qv '^wine ' "$peers/failures"; then
    echo "wine test: failed in $selection" >&2
    status=1
    break
  fi
  # Read through descriptor 3: the cases' own standard input stays the script's.
  mv "$peers/failures" "$peers/retry"
  while read -r _ name <&3; do
    echo "wine test: $name failed with a Wine-internal line on its output; running it once more" >&2
    rm -f "$peers/failures"
    if ! run_cases "$name"; then
      echo "wine test: $name failed again" >&2
      status=1
      break 2
    fi
    rerun+=("$name")
  done 3<"$peers/retry"
done
# The release's win64 entry, installed through the repository document as the
# host does, then started under Wine (when scripts/release.sh made dist/).
if [ "$part" = install ] && ! grep -q '"win64"' "$dist/list" 2>/dev/null; then
  echo "wine test: $dist/list has no win64 entry" >&2
  status=1
fi
if [ $status = 0 ] && [ "$part" != cases ] && grep -q '"win64"' "$dist/list" 2>/dev/null; then
  cat >"$peers/run-installed" <<RUNNER
#!/bin/sh
port=\$1 exe=\$2
shift 2
exec "$loader" "\$exe" "\$port" "\$@"
RUNNER
  chmod +x "$peers/run-installed"
  install_run() {
    (cd tests && KOVO_DIST=$dist KOVO_SOURCE_DIR=$root KOVO_PLATFORM=win64 \
      KOVO_PLATFORM_RUNNER=$peers/run-installed go_test_checked TestInstallFromServedRepository -- \
      go test -v -count=1 -run TestInstallFromServedRepository ./release)
  }
  # Once more after a failure (a Wine start beside the real-cf suite's Wine
  # has exited 1 without a word); a second failure fails, and a pass on the
  # second run is noted in the table.
  if ! install_run; then
    if install_run; then
      echo "step note: the install through the repository passed on its second run under Wine"
    else
      status=1
    fi
  fi
fi
"$server" -k 2>/dev/null || true
for name in "${rerun[@]}"; do
  echo "step note: passed on its second run after a Wine-internal line: $name"
done
if [ "$part" != install ] && [ -s "$peers/noise" ]; then
  echo "step note: Wine's own lines left out of standard error: $(grep -c '' "$peers/noise") (listed in $peers/noise)"
fi
echo "wine test: $(($(date +%s) - start)) s"
exit $status
