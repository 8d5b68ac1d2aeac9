#!/usr/bin/env bash
# Runs the cross-built test programs (make windows) under Wine, one program per suite, and says
# for each whether it passed, failed or was not run. The Firebird suites run only where a
# Windows Firebird client is at hand (fbclient.dll beside the tests, or $BOOKMOVE_FBCLIENT as a
# Windows file name); otherwise they are reported as NOT RUN, never as passed.
# ODBC goes through Wine's odbc32 to the host's unixODBC: the drivers are registered here under
# the names they have on Windows, so the tests use Windows connection strings.
set -uo pipefail
build=$(realpath "${1:-build-windows}")
bin=$build/bin

export WINEPREFIX=${WINEPREFIX:-$build/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko to install
export WINEARCH=win64

lib_of() {
  for f in "$@"; do [ -f "$f" ] && { echo "$f"; return; }; done
  echo "missing: $1" >&2
}
odbc=$build/odbc
mkdir -p "$odbc"
cat > "$odbc/odbcinst.ini" <<INI
[SQLite3 ODBC Driver]
Driver=$(lib_of /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so)

[SQL Server]
Driver=$(lib_of /usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so /usr/lib/odbc/libtdsodbc.so)
INI
: > "$odbc/odbc.ini"
export ODBCSYSINI=$odbc ODBCINSTINI=odbcinst.ini ODBCINI=$odbc/odbc.ini

# Suites that need no Firebird client.
plain=(encoding_test platform_test access_layer_test definitions_test trigger_lists_test
       standin_tests conformance_standin odbc_driver_test conformance_odbc_sqlite)
# The console: its cases without a Firebird database here, the others with the Firebird suites.
cli_plain='Cli.HelpAndBadInput:Cli.ChineseArgumentsAndAMissingFirebirdClient'
firebird=(conformance_firebird standard_workflow_test stock_maintenance_test bigcustomer_fixture_test
          converter_dm_test qc_import_test gz70_import_test gms_import_test qim_import_test qim2_import_test)

have_firebird=no
if [ -f "$bin/fbclient.dll" ] || [ -n "${BOOKMOVE_FBCLIENT:-}" ]; then have_firebird=yes; fi

wineboot -i > /dev/null 2>&1
wineserver -p 2> /dev/null  # one server for all the runs

passed=0 failed=0 not_run=0
failed_suites=()
log=$build/windows-test-logs
mkdir -p "$log"

run_suite() {  # name [gtest filter [log name]]
  local name=$1 filter=${2:-*} logname=${3:-$1}
  if [ ! -f "$bin/$name.exe" ]; then
    echo "FAILED   $name: $bin/$name.exe was not built"
    failed=$((failed + 1)); failed_suites+=("$name"); return
  fi
  (cd "$bin" && timeout 900 wine "$name.exe" --gtest_filter="$filter" --gtest_color=no) > "$log/$logname.log" 2>&1
  local rc=$?
  local ok bad
  ok=$(grep -c '^\[       OK \]' "$log/$logname.log")
  bad=$(grep -c '^\[  FAILED  \] .*(' "$log/$logname.log")
  passed=$((passed + ok)); failed=$((failed + bad))
  if [ $rc -eq 0 ] && [ "$bad" -eq 0 ] && [ "$ok" -gt 0 ]; then
    echo "passed   $name: $ok tests"
  else
    [ "$bad" -eq 0 ] && failed=$((failed + 1))
    failed_suites+=("$name")
    echo "FAILED   $name: $ok passed, $bad failed, exit code $rc (log: $log/$logname.log)"
    grep '^\[  FAILED  \] .*(' "$log/$logname.log" | sed 's/^/         /'
  fi
}

not_run() {  # name reason
  local count
  count=$( (cd "$bin" && wine "$1.exe" --gtest_list_tests ${3:+--gtest_filter="$3"}) 2>/dev/null | grep -c '^  ')
  not_run=$((not_run + count))
  echo "NOT RUN  $1: $count tests ($2)"
}

echo "Windows test programs under $(wine --version) in $WINEPREFIX"
for s in "${plain[@]}"; do run_suite "$s"; done
run_suite cli_test "$cli_plain"
if [ $have_firebird = yes ]; then
  for s in "${firebird[@]}"; do run_suite "$s"; done
  run_suite cli_test "-$cli_plain" cli_test_firebird
else
  why="no Windows Firebird client: put fbclient.dll and its plugins in $bin"
  for s in "${firebird[@]}"; do not_run "$s" "$why"; done
  not_run cli_test "$why" "-$cli_plain"
fi
wineserver -k 2> /dev/null

echo "windows-test: $passed passed, $failed failed, $not_run skipped"
[ $failed -eq 0 ]
