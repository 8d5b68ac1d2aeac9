#!/usr/bin/env bash
# Runs the tedious statement table against `bookmove-cli serve` at one TDS version.
#
#   run_table.sh BOOKMOVE_CLI TDS_VERSION TEDIOUS_FOLDER
#
# Exits 77 (ctest: skipped) only when tedious could not be installed because npm cannot reach
# its registry, saying so; a missing tedious for any other reason fails.
set -u
cli=$1 version=$2 folder=$3
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$folder/node_modules/tedious/package.json" ]; then
  if [ -f "$folder/unreachable" ]; then
    echo "SKIPPED: the tedious client table did not run: tedious is not installed because"
    cat "$folder/unreachable"
    exit 77
  fi
  echo "tedious is not installed in $folder (the test tedious.install installs it)" >&2
  exit 1
fi
export BOOKMOVE_TEDIOUS_DIR=$folder
exec bash "$here/../over_tds.sh" "$cli" "$version" 300 node "$here/statement_table.js" "$version"
