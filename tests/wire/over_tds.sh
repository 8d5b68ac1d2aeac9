#!/usr/bin/env bash
# Runs one test program against the SQL Server stand-in served over TDS: starts
# `bookmove-cli serve` on a free port of 127.0.0.1, waits until it listens, points
# BOOKMOVE_TEST_SQLSERVER at it through unixODBC and FreeTDS, runs the program, and stops the
# server however the program ends.
#
#   over_tds.sh BOOKMOVE_CLI TDS_VERSION SECONDS PROGRAM [ARGUMENTS...]
#
# SECONDS bounds the program; the server is bounded a little longer, so that nothing outlives
# the test even when this script itself is killed. With BOOKMOVE_WIRE_LOG set to a file, the
# server traces every request there.
set -u
cli=$1 version=$2 seconds=$3
shift 3

driver=""
for d in /usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so /usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so \
         /usr/lib64/libtdsodbc.so /usr/lib/libtdsodbc.so /usr/local/lib/libtdsodbc.so; do
  [ -f "$d" ] && driver=$d && break
done
if [ -z "$driver" ]; then
  echo "FreeTDS's ODBC driver (libtdsodbc.so, Debian package tdsodbc) is not installed" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bookmove-tds.XXXXXX")
server_pid=""
stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  server_pid=""
}
cleanup() {
  stop_server
  [ -n "${BOOKMOVE_WIRE_LOG:-}" ] && cp "$work/server.log" "$BOOKMOVE_WIRE_LOG"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server's one login: BOOKMOVE_WIRE_USER and BOOKMOVE_WIRE_PASSWORD when set (the console
# logs in as the product's connections do), otherwise a fresh password.
user=${BOOKMOVE_WIRE_USER:-bookmove}
password=${BOOKMOVE_WIRE_PASSWORD:-"Wire-$$-$RANDOM"}
timeout --signal=TERM --kill-after=5 $((seconds + 30)) \
  "$cli" serve --sqlserver-standin "$work/databases" --port 0 --port-file "$work/port" \
  --user "$user" --password "$password" ${BOOKMOVE_WIRE_LOG:+--trace} > "$work/server.log" 2>&1 &
server_pid=$!

for _ in $(seq 200); do
  [ -s "$work/port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/port" ]; then
  echo "the TDS server did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
port=$(cat "$work/port")

export BOOKMOVE_TEST_SQLSERVER="DRIVER=$driver;SERVER=127.0.0.1;PORT=$port;TDS_Version=$version;ClientCharset=GBK;DATABASE=master;UID=$user;PWD=$password"
# Clients that take the address and login one by one (node's tedious).
export BOOKMOVE_TDS_PORT=$port BOOKMOVE_TDS_USER=$user BOOKMOVE_TDS_PASSWORD=$password
# The program's own files (Firebird databases, reject logs) stay in the work folder.
export TMPDIR="$work"
echo "TDS $version server on 127.0.0.1:$port"
timeout --signal=TERM --kill-after=10 "$seconds" "$@"
status=$?
if [ $status -eq 124 ]; then
  echo "the test program did not finish within $seconds seconds" >&2
fi
stop_server
if ! grep -q "服务已停止" "$work/server.log"; then
  echo "the TDS server did not stop cleanly:" >&2
  tail -20 "$work/server.log" >&2
  [ $status -eq 0 ] && status=1
fi
exit $status
