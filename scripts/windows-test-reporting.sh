#!/usr/bin/env bash
# Checks how scripts/windows-test.sh reports the Firebird suites, on a few suites of the cross
# build: without a Windows Firebird client they are NOT RUN with their number of cases, never
# counted as passed, and the run still passes; with a client named that cannot load, they run
# and fail, and so does the run.
# Usage: windows-test-reporting.sh [BUILD_FOLDER]   (build-windows by default)
set -uo pipefail
build=${1:-build-windows}
here=$(dirname "$0")
if [ -f "$build/bin/fbclient.dll" ]; then
  echo "windows-test reporting: not checked, a Windows Firebird client is in $build/bin"
  exit 0
fi
export WINDOWS_TEST_ONLY="encoding_test conformance_firebird cli_test_firebird"
export WINDOWS_TEST_LOGS=$build/windows-test-reporting-logs
problems=0
expect() {  # what text
  if grep -qE -- "$2" <<< "$out"; then echo "  ok: $1"; else echo "  WRONG: $1"; problems=$((problems + 1)); fi
}

echo "windows-test reporting, without a Windows Firebird client:"
unset BOOKMOVE_FBCLIENT
out=$(bash "$here/windows-test.sh" "$build" 2>&1); rc=$?
expect "the plain suite passes" '^passed   encoding_test: [0-9]+ passed'
expect "the Firebird conformance suite is not run, with its cases counted" '^NOT RUN  conformance_firebird: [1-9][0-9]* tests \(no Windows Firebird client'
expect "the console's Firebird cases are not run" '^NOT RUN  cli_test_firebird: [1-9][0-9]* tests'
expect "the closing count names them as not run, none passed" '^windows-test: [0-9]+ passed, 0 failed, 0 skipped, [1-9][0-9]* not run \(no Windows Firebird client\)$'
[ $rc -eq 0 ] || { echo "  WRONG: the run failed (exit code $rc)"; problems=$((problems + 1)); }

echo "windows-test reporting, with a Firebird client named that cannot load:"
out=$(BOOKMOVE_FBCLIENT='C:\no-firebird-here\fbclient.dll' bash "$here/windows-test.sh" "$build" 2>&1); rc=$?
expect "the Firebird conformance suite runs and fails" '^FAILED   conformance_firebird: [0-9]+ passed, [1-9][0-9]* failed'
expect "the console's Firebird cases run and fail" '^FAILED   cli_test_firebird: '
expect "the closing count has no case not run" '^windows-test: [0-9]+ passed, [1-9][0-9]* failed, [0-9]+ skipped, 0 not run$'
[ $rc -ne 0 ] || { echo "  WRONG: the run passed"; problems=$((problems + 1)); }

[ $problems -eq 0 ] && echo "windows-test reporting: as it should be" || echo "windows-test reporting: $problems wrong"
[ $problems -eq 0 ]
