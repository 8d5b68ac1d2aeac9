#!/usr/bin/env bash
# Runs the cross-built test programs (make windows) under Wine, one program per suite, and says
# for each how many cases passed, failed or were skipped (with the reasons the tests give).
# The Firebird suites run only where a Windows Firebird client is at hand (fbclient.dll beside
# the tests, or $BOOKMOVE_FBCLIENT as a Windows file name); otherwise they are reported as
# NOT RUN, never as passed.
# ODBC goes through Wine's odbc32 to the host's unixODBC: the drivers are registered here under
# the names they have on Windows, so the tests use Windows connection strings.
# Usage: windows-test.sh [BUILD_FOLDER]   (build-windows by default)
# WINDOWS_TEST_ONLY="suite ..." runs only those suites (cli_test_firebird: the console's Firebird
# cases); WINDOWS_TEST_LOGS names the folder of the logs.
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
# FreeTDS stands in for Windows' "SQL Server" driver, which speaks TDS 7 only. Left to guess the
# protocol, FreeTDS tries Sybase's TDS 5.0 after a login that timed out, and against a server
# that never answers it then does not return at all.
export TDSVER=7.3

# The suites that need the Firebird client (the standard edition's databases are Firebird files;
# the imports from SQL Server shops run on the stand-in alone).
firebird=(conformance_firebird conformance_firebird3 standard_workflow_test stock_maintenance_test
          target_guard_test bigcustomer_fixture_test converter_dm_test
          gms_import_test lj_import_test qim_import_test qim2_import_test round_trip_test)
# Suites with cases of both kinds: the cases that need no Firebird database run here, the others
# (logged as <suite>_firebird) with the Firebird suites.
cli_plain='Cli.HelpAndBadInput:Cli.ChineseArgumentsAndAMissingFirebirdClient:Cli.EveryCommandAnswersHelpAndBadValuesSayWhy'
cli_plain+=':Cli.RunsATsqlScriptFromChineseNamedFiles:Cli.ImportsAQcShop*:Cli.ImportsAGz70Shop*:Cli.ImportsARuichenShop*'
cli_plain+=':CliImport.GyShop*:CliImport.Gz80Shop*:CliImport.YhShop*:CliScript.*'
reconcile_firebird='Integrity.OrphansOnAStandardTarget*'
declare -A plain_cases=([cli_test]="$cli_plain" [reconcile_test]="-$reconcile_firebird")
declare -A firebird_cases=([cli_test]="-$cli_plain" [reconcile_test]="$reconcile_firebird")

have_firebird=no
if [ -f "$bin/fbclient.dll" ] || [ -n "${BOOKMOVE_FBCLIENT:-}" ]; then have_firebird=yes; fi

wineboot -i > /dev/null 2>&1
wineserver -p 2> /dev/null  # one server for all the runs

passed=0 failed=0 skipped=0 not_run=0
log=${WINDOWS_TEST_LOGS:-$build/windows-test-logs}
rm -rf "$log"
mkdir -p "$log"

wanted() {  # name
  [ -z "${WINDOWS_TEST_ONLY:-}" ] && return 0
  local w
  for w in $WINDOWS_TEST_ONLY; do [ "$w" = "$1" ] && return 0; done
  return 1
}

run_suite() {  # name [gtest filter [log name]]
  local name=$1 filter=${2:-*} logname=${3:-$1}
  wanted "$logname" || return 0
  if [ ! -f "$bin/$name.exe" ]; then
    echo "FAILED   $name: $bin/$name.exe was not built"
    failed=$((failed + 1)); return
  fi
  (cd "$bin" && timeout 900 wine "$name.exe" --gtest_filter="$filter" --gtest_color=no) > "$log/$logname.log" 2>&1
  local rc=$? file=$log/$logname.log ok bad skip
  sed -i 's/\r$//' "$file"
  # One line per case ends in its time; the closing lists do not.
  ok=$(grep -cE '^\[       OK \] .* \([0-9]+ ms\)$' "$file")
  bad=$(grep -cE '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$file")
  skip=$(grep -cE '^\[  SKIPPED \] .* \([0-9]+ ms\)$' "$file")
  passed=$((passed + ok)); failed=$((failed + bad)); skipped=$((skipped + skip))
  local what="$ok passed"
  [ "$skip" -gt 0 ] && what="$what, $skip skipped"
  if [ $rc -eq 0 ] && [ "$bad" -eq 0 ] && [ "$ok" -gt 0 ]; then
    echo "passed   $logname: $what"
  else
    [ "$bad" -eq 0 ] && failed=$((failed + 1))  # the program itself failed (crash, timeout)
    local how="exit code $rc"
    [ $rc -eq 124 ] && how="stopped after 900 seconds"
    echo "FAILED   $logname: $what, $bad failed, $how (log: $file)"
    grep -E '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$file" | sed 's/^/         /'
  fi
  # Every skipped case with the reason it gives.
  awk '/^\[ RUN / { why = "" } /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { print "         skipped " $4 ": " why }
       $0 !~ /^\[/ && $0 != "" { why = $0 }' "$file"
}

not_run() {  # name reason [gtest filter [log name]]
  wanted "${4:-$1}" || return 0
  local count
  count=$( (cd "$bin" && wine "$1.exe" --gtest_list_tests ${3:+--gtest_filter="$3"}) 2> /dev/null | grep -c '^  ')
  not_run=$((not_run + count))
  echo "NOT RUN  ${4:-$1}: $count tests ($2)"
}

is_firebird_suite() {
  local f
  for f in "${firebird[@]}"; do [ "$f" = "$1" ] && return 0; done
  return 1
}

echo "Windows test programs under $(wine --version) in $WINEPREFIX"
# Every test program that was built: the ones without Firebird first.
suites=()
for exe in "$bin"/*_test.exe "$bin"/*_tests.exe "$bin"/conformance_*.exe; do
  [ -f "$exe" ] && suites+=("$(basename "$exe" .exe)")
done
for s in "${suites[@]}"; do
  [ -n "${plain_cases[$s]:-}" ] && continue
  is_firebird_suite "$s" || run_suite "$s"
done
for s in "${!plain_cases[@]}"; do run_suite "$s" "${plain_cases[$s]}"; done
if [ $have_firebird = yes ]; then
  for s in "${suites[@]}"; do is_firebird_suite "$s" && run_suite "$s"; done
  for s in "${!firebird_cases[@]}"; do run_suite "$s" "${firebird_cases[$s]}" "${s}_firebird"; done
else
  why="no Windows Firebird client: put fbclient.dll and its plugins in $bin"
  for s in "${suites[@]}"; do is_firebird_suite "$s" && not_run "$s" "$why"; done
  for s in "${!firebird_cases[@]}"; do not_run "$s" "$why" "${firebird_cases[$s]}" "${s}_firebird"; done
fi
# A Firebird suite that was not built is a failure, not a suite that did not apply.
for s in "${firebird[@]}"; do
  wanted "$s" || continue
  [ -f "$bin/$s.exe" ] || { echo "FAILED   $s: $bin/$s.exe was not built"; failed=$((failed + 1)); }
done
wineserver -k 2> /dev/null

summary="windows-test: $passed passed, $failed failed, $skipped skipped, $not_run not run"
[ $not_run -gt 0 ] && summary="$summary (no Windows Firebird client)"
echo "$summary"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
