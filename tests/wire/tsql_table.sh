#!/usr/bin/env bash
# FreeTDS's tsql (freetds-bin) runs a table of statements against `bookmove-cli serve` and its
# output is compared with what SQL Server answers: values at the limits of their types, Chinese
# text, NULLs, several result sets with PRINT between them, errors with their number, severity
# and state, transactions, USE and CREATE DATABASE. Run under over_tds.sh, which starts the
# server and sets BOOKMOVE_TDS_PORT, BOOKMOVE_TDS_USER and BOOKMOVE_TDS_PASSWORD.
#
#   tsql_table.sh TDS_VERSION
set -u
version=$1
if ! command -v tsql > /dev/null; then
  echo "tsql is not installed (Debian package freetds-bin; scripts/install-deps.sh installs it)" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tsql-table.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# Runs a batch (statements separated by "go" lines) in DATABASE; result rows go to
# $work/out, messages (PRINT, errors) to $work/messages.
tsql_run() {
  local database=$1 sql=$2
  printf '%s\ngo\n' "$sql" | LANG=C.UTF-8 TDSVER=$version timeout 60 tsql -H 127.0.0.1 -p "$BOOKMOVE_TDS_PORT" \
    -U "$BOOKMOVE_TDS_USER" -P "$BOOKMOVE_TDS_PASSWORD" -D "$database" -o q > "$work/out" 2> "$work/err"
  grep -v -e '^locale ' -e '^using default charset' -e '^Setting .* as default database' "$work/err" > "$work/messages"
}

# check NAME SQL EXPECTED_ROWS [EXPECTED_MESSAGES]
check() {
  local name=$1 sql=$2 rows=$3 messages=${4:-}
  tsql_run tsql_table "$sql"
  if [ "$(cat "$work/out")" = "$rows" ] && [ "$(cat "$work/messages")" = "$messages" ]; then
    passed=$((passed + 1))
    echo "ok - $name"
  else
    failed=$((failed + 1))
    echo "not ok - $name"
    echo "  rows expected:"; printf '%s\n' "$rows" | sed 's/^/    /'
    echo "  rows got:"; sed 's/^/    /' "$work/out"
    echo "  messages expected:"; printf '%s\n' "$messages" | sed 's/^/    /'
    echo "  messages got:"; sed 's/^/    /' "$work/messages"
  fi
}

tsql_run master "CREATE DATABASE tsql_table"
if [ -s "$work/messages" ]; then
  echo "CREATE DATABASE failed:" >&2
  cat "$work/messages" >&2
  exit 1
fi

T=$'\t'
check "values at the limits of their types" \
"CREATE TABLE edge (id int NOT NULL PRIMARY KEY, b bit NULL, ti tinyint NULL, si smallint NULL, i int NULL, bi bigint NULL, d decimal(18,4) NULL, m money NULL, sm smallmoney NULL)
INSERT INTO edge VALUES (1, 1, 255, -32768, 2147483647, -9223372036854775808, -99999999999999.9999, 922337203685477.5807, -214748.3648)
INSERT INTO edge VALUES (2, 0, 0, 32767, -2147483648, 9223372036854775807, 99999999999999.9999, -922337203685477.5808, 214748.3647)
INSERT INTO edge (id) VALUES (3)
SELECT b, ti, si, i, bi, d, m, sm FROM edge ORDER BY id" \
"b${T}ti${T}si${T}i${T}bi${T}d${T}m${T}sm
1${T}255${T}-32768${T}2147483647${T}-9223372036854775808${T}-99999999999999.9999${T}922337203685477.5807${T}-214748.3648
0${T}0${T}32767${T}-2147483648${T}9223372036854775807${T}99999999999999.9999${T}-922337203685477.5808${T}214748.3647
NULL${T}NULL${T}NULL${T}NULL${T}NULL${T}NULL${T}NULL${T}NULL"

check "Chinese text in code page 936 and Unicode columns" \
"CREATE TABLE book (id int NOT NULL PRIMARY KEY, title varchar(20) NULL, note nvarchar(10) NULL)
INSERT INTO book VALUES (1, '图书资料', N'中文说明')
INSERT INTO book VALUES (2, '', NULL)
SELECT id, title, note, LEN(title) AS chars, DATALENGTH(title) AS bytes FROM book ORDER BY id" \
"id${T}title${T}note${T}chars${T}bytes
1${T}图书资料${T}中文说明${T}4${T}8
2${T}${T}NULL${T}0${T}0"

check "several result sets with PRINT between them, in order" \
"SELECT 1 AS a
PRINT N'第二个结果之前'
SELECT id FROM book WHERE title = '图书资料'
SELECT COUNT(*) AS n FROM book" \
"a
1
id
1
n
2" \
"第二个结果之前"

# A duplicate key ends its statement with 2627 and the message that the statement has been
# terminated (3621, severity 0); an unknown table is 208.
check "errors carry SQL Server's number, severity and state" \
"INSERT INTO book VALUES (1, 'x', NULL)" \
"" \
"Msg 2627 (severity 14, state 1) from BOOKMOVE Line 1:
	\"Violation of PRIMARY KEY constraint 'PK__book'. Cannot insert duplicate key in object 'dbo.book'. The duplicate key value is (1).\"
Msg 3621 (severity 0, state 0) from BOOKMOVE Line 1:
	\"The statement has been terminated.\""

check "an unknown table" \
"SELECT * FROM no_such_table" \
"" \
"Msg 208 (severity 16, state 1) from BOOKMOVE Line 1:
	\"Invalid object name 'no_such_table'.\""

check "a transaction rolled back in the batch leaves nothing" \
"BEGIN TRANSACTION
INSERT INTO book VALUES (3, '回滚', NULL)
SELECT @@TRANCOUNT AS open_transactions
ROLLBACK TRANSACTION
SELECT COUNT(*) AS n, @@TRANCOUNT AS open_transactions FROM book" \
"open_transactions
1
n${T}open_transactions
2${T}0"

# After USE master the shop's table is not found: the batch after it runs in master.
check "USE switches the database" \
"USE master
go
SELECT COUNT(*) AS n FROM book" \
"" \
"Msg 208 (severity 16, state 1) from BOOKMOVE Line 1:
	\"Invalid object name 'book'.\""

echo "tsql at TDS $version: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
