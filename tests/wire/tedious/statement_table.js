// Node's tedious client runs a table of statements against our TDS server and compares the
// answers with what SQL Server's documentation says it answers: values at the limits of their
// types, Chinese text in code page 936 and Unicode columns, decimal and money parameters, a
// refused login, transactions, errors with their numbers, several result sets with PRINT, and a
// cancelled statement.
//
//   BOOKMOVE_TDS_PORT, BOOKMOVE_TDS_USER, BOOKMOVE_TDS_PASSWORD: the server's address and login
//   BOOKMOVE_TEDIOUS_DIR: the folder whose node_modules holds tedious
//   argument: the TDS version, "7.3" or "7.4"
'use strict';
const path = require('path');
const assert = require('assert');
const { Connection, Request, TYPES } = require(path.join(process.env.BOOKMOVE_TEDIOUS_DIR, 'node_modules', 'tedious'));

const version = process.argv[2] === '7.3' ? '7_3_B' : '7_4';
const port = Number(process.env.BOOKMOVE_TDS_PORT);
const user = process.env.BOOKMOVE_TDS_USER;
const password = process.env.BOOKMOVE_TDS_PASSWORD;

function config(database, pass = password) {
  return {
    server: '127.0.0.1',
    authentication: { type: 'default', options: { userName: user, password: pass } },
    // The server answers PRELOGIN as one without encryption.
    options: { port, database, encrypt: false, tdsVersion: version, connectTimeout: 10000,
               requestTimeout: 30000, rowCollectionOnRequestCompletion: true, useColumnNames: false },
  };
}

// Connects; `messages` collects the INFO and ERROR tokens the server sends.
function connect(database, pass) {
  return new Promise((resolve, reject) => {
    const c = new Connection(config(database, pass));
    c.messages = [];
    c.on('infoMessage', (m) => c.messages.push({ kind: 'info', number: m.number, state: m.state, class: m.class, line: m.lineNumber, text: m.message }));
    c.on('errorMessage', (m) => c.messages.push({ kind: 'error', number: m.number, state: m.state, class: m.class, line: m.lineNumber, text: m.message }));
    c.connect((err) => (err ? reject(Object.assign(err, { messages: c.messages })) : resolve(c)));
  });
}

// Runs `sql` (a batch, or sp_executesql with `params`): every result set as arrays of values,
// in order, the row counts of the DONE tokens, and the messages that came meanwhile.
function run(c, sql, params) {
  return new Promise((resolve, reject) => {
    const results = [];
    const counts = [];
    c.messages.length = 0;
    const r = new Request(sql, (err) => {
      if (err) reject(Object.assign(err, { results, messages: c.messages.slice() }));
      else resolve({ results, counts, messages: c.messages.slice() });
    });
    r.on('columnMetadata', () => results.push([]));
    r.on('row', (columns) => results[results.length - 1].push(columns.map((col) => col.value)));
    const done = (rowCount) => { if (rowCount !== undefined) counts.push(rowCount); };
    r.on('done', done);
    r.on('doneInProc', done);
    for (const [name, type, value, options] of params || []) r.addParameter(name, type, value, options);
    if (params) c.execSql(r);
    else c.execSqlBatch(r);
  });
}

const call = (c, method, ...args) => new Promise((resolve, reject) => c[method]((err) => (err ? reject(err) : resolve()), ...args));

const cases = [];
const test = (name, body) => cases.push({ name, body });

// The product's column types at the ends of their ranges, read back as tedious reads SQL Server's
// columns of those types (bigint as text, decimal and money as numbers, datetime as a Date).
test('values at the limits of their types', async (c) => {
  await run(c, 'CREATE TABLE edge (id int NOT NULL PRIMARY KEY, b bit NULL, ti tinyint NULL, si smallint NULL, ' +
    'i int NULL, bi bigint NULL, d decimal(18,4) NULL, m money NULL, sm smallmoney NULL, r real NULL, f float NULL, ' +
    'dt datetime NULL, sdt smalldatetime NULL, vb varbinary(4) NULL)');
  await run(c, 'INSERT INTO edge VALUES (1, 1, 255, -32768, 2147483647, -9223372036854775808, -99999999999999.9999, ' +
    "922337203685477.5807, -214748.3648, 1.5, -2.25E300, '1753-01-01 00:00:00', '2079-06-06 23:59:00', NULL)");
  await run(c, "INSERT INTO edge (id, b, ti, si, i, bi, dt, sdt) VALUES (2, 0, 0, 32767, -2147483648, 9223372036854775807, " +
    "'9999-12-31 23:59:59.997', '1900-01-01 00:00:00')");
  await run(c, 'INSERT INTO edge (id, vb) VALUES (3, @vb)', [['vb', TYPES.VarBinary, Buffer.from([0x00, 0xff, 0x10])]]);
  const { results } = await run(c, 'SELECT * FROM edge ORDER BY id');
  const [one, two, three] = results[0];
  assert.deepStrictEqual(one.slice(0, 10), [1, true, 255, -32768, 2147483647, '-9223372036854775808',
    -99999999999999.9999, 922337203685477.5807, -214748.3648, 1.5]);
  assert.strictEqual(one[10], -2.25e300);
  assert.deepStrictEqual([one[11].toISOString(), one[12].toISOString(), one[13]],
    ['1753-01-01T00:00:00.000Z', '2079-06-06T23:59:00.000Z', null]);
  assert.deepStrictEqual(two.slice(0, 6), [2, false, 0, 32767, -2147483648, '9223372036854775807']);
  assert.deepStrictEqual(two.slice(6, 11), [null, null, null, null, null]);
  assert.deepStrictEqual([two[11].toISOString(), two[12].toISOString()], ['9999-12-31T23:59:59.997Z', '1900-01-01T00:00:00.000Z']);
  assert.deepStrictEqual([...three[13]], [0x00, 0xff, 0x10]);
});

// datetime is kept in steps of 1/300 second, shown as .000, .003 and .007; .999 rounds up to the
// next day.
test('datetime keeps 1/300 of a second', async (c) => {
  await run(c, 'CREATE TABLE t (id int NOT NULL PRIMARY KEY, dt datetime NULL)');
  await run(c, "INSERT INTO t VALUES (1, '2024-02-29 12:34:56.001')\nINSERT INTO t VALUES (2, '2024-02-29 12:34:56.002')\n" +
    "INSERT INTO t VALUES (3, '2024-02-29 12:34:56.005')\nINSERT INTO t VALUES (4, '2024-02-29 23:59:59.999')");
  const { results } = await run(c, 'SELECT dt FROM t ORDER BY id');
  assert.deepStrictEqual(results[0].map(([d]) => d.toISOString()),
    ['2024-02-29T12:34:56.000Z', '2024-02-29T12:34:56.003Z', '2024-02-29T12:34:56.007Z', '2024-03-01T00:00:00.000Z']);
});

test('Chinese text in code page 936 and Unicode columns, as literals and as parameters', async (c) => {
  await run(c, 'CREATE TABLE book (id int NOT NULL PRIMARY KEY, title varchar(20) NULL, note nvarchar(20) NULL)');
  await run(c, "INSERT INTO book VALUES (1, '图书资料', N'中文说明')");
  await run(c, 'INSERT INTO book VALUES (@id, @title, @note)',
    [['id', TYPES.Int, 2], ['title', TYPES.VarChar, '新华书店'], ['note', TYPES.NVarChar, '书目 与 中文']]);
  const { results } = await run(c, 'SELECT id, title, note, LEN(title), DATALENGTH(title), DATALENGTH(note) FROM book ORDER BY id');
  // A varchar of code page 936 stores a Chinese character in two bytes; nvarchar in two too.
  assert.deepStrictEqual(results[0], [[1, '图书资料', '中文说明', 4, 8, 8], [2, '新华书店', '书目 与 中文', 4, 8, 12]]);
  const found = await run(c, 'SELECT id FROM book WHERE title = @t', [['t', TYPES.NVarChar, '新华书店']]);
  assert.deepStrictEqual(found.results[0], [[2]]);
});

test('decimal and money parameters arrive exact', async (c) => {
  await run(c, 'CREATE TABLE price (id int NOT NULL PRIMARY KEY, d decimal(18,4) NULL, m money NULL, sm smallmoney NULL, n numeric(9,2) NULL)');
  await run(c, 'INSERT INTO price VALUES (@id, @d, @m, @sm, @n)', [
    ['id', TYPES.Int, 1], ['d', TYPES.Decimal, 1234567.8912, { precision: 18, scale: 4 }],
    ['m', TYPES.Money, -12345.6789], ['sm', TYPES.SmallMoney, 214748.3647], ['n', TYPES.Numeric, 9999999.99, { precision: 9, scale: 2 }]]);
  await run(c, 'INSERT INTO price VALUES (@id, @d, @m, @sm, @n)', [
    ['id', TYPES.Int, 2], ['d', TYPES.Decimal, null, { precision: 18, scale: 4 }], ['m', TYPES.Money, null],
    ['sm', TYPES.SmallMoney, null], ['n', TYPES.Numeric, null, { precision: 9, scale: 2 }]]);
  const { results } = await run(c, 'SELECT d, m, sm, n, CAST(d AS varchar(30)), CAST(m AS varchar(30)) FROM price ORDER BY id');
  // CAST of money to varchar writes two decimals (style 0), of decimal all its scale's digits.
  assert.deepStrictEqual(results[0], [[1234567.8912, -12345.6789, 214748.3647, 9999999.99, '1234567.8912', '-12345.68'],
                                      [null, null, null, null, null, null]]);
});

test('a value past its type is refused with its number', async (c) => {
  // 220 for a constant, 8115 for an expression: both are SQL Server's arithmetic overflow.
  await assert.rejects(run(c, 'SELECT CAST(256 AS tinyint)'), (e) => e.number === 220 || e.number === 8115);
  await assert.rejects(run(c, "SELECT CAST('1752-12-31' AS datetime)"), (e) => e.number === 242);
  await run(c, 'CREATE TABLE t (sm smallmoney NULL)');
  await assert.rejects(run(c, 'INSERT INTO t VALUES (214748.3648)'), (e) => e.number === 8115);
});

test('several result sets with row counts and PRINT between them, in order', async (c) => {
  await run(c, 'CREATE TABLE t (id int NOT NULL PRIMARY KEY)');
  const r = await run(c, "SELECT 1 AS a\nPRINT N'第二行'\nINSERT INTO t VALUES (1)\nINSERT INTO t VALUES (2)\nSELECT id FROM t ORDER BY id");
  assert.deepStrictEqual(r.results, [[[1]], [[1], [2]]]);
  assert.deepStrictEqual(r.counts, [1, 1, 1, 2]);
  // PRINT: message number 0, state 1, class 0, with the line it stands on.
  assert.deepStrictEqual(r.messages, [{ kind: 'info', number: 0, state: 1, class: 0, line: 2, text: '第二行' }]);
  const quiet = await run(c, 'SET NOCOUNT ON\nUPDATE t SET id = id\nSELECT COUNT(*) FROM t\nSET NOCOUNT OFF');
  assert.deepStrictEqual([quiet.results, quiet.counts], [[[[2]]], []]);
});

test('transactions commit and roll back', async (c) => {
  await run(c, 'CREATE TABLE tx (id int NOT NULL PRIMARY KEY)');
  await call(c, 'beginTransaction');
  await run(c, 'INSERT INTO tx VALUES (1)');
  assert.deepStrictEqual((await run(c, 'SELECT @@TRANCOUNT')).results[0], [[1]]);
  await call(c, 'rollbackTransaction');
  await call(c, 'beginTransaction');
  await run(c, 'INSERT INTO tx VALUES (2)');
  await call(c, 'commitTransaction');
  await run(c, 'BEGIN TRANSACTION\nINSERT INTO tx VALUES (3)\nROLLBACK TRANSACTION');
  assert.deepStrictEqual((await run(c, 'SELECT id, @@TRANCOUNT FROM tx')).results[0], [[2, 0]]);
});

test('errors carry SQL Server\'s number, state and class, and the connection goes on', async (c) => {
  await run(c, 'CREATE TABLE k (id int NOT NULL PRIMARY KEY, name varchar(4) NOT NULL)');
  await run(c, "INSERT INTO k VALUES (1, 'a')");
  const expected = [
    ["INSERT INTO k VALUES (1, 'b')", 2627, 14],
    ['INSERT INTO k VALUES (2, NULL)', 515, 16],
    ['SELECT 1 / 0', 8134, 16],
    ['SELECT * FROM no_such_table', 208, 16],
    ["INSERT INTO k VALUES (3, 'abcde')", 8152, 16],
    ['EXEC no_such_procedure', 2812, 16],
  ];
  for (const [sql, number, klass] of expected) {
    const e = await run(c, sql).then(() => null, (err) => err);
    assert.ok(e, `${sql} did not fail`);
    assert.deepStrictEqual([sql, e.number, e.class], [sql, number, klass]);
  }
  assert.deepStrictEqual((await run(c, 'SELECT COUNT(*) FROM k')).results[0], [[1]]);
});

test('a cancelled statement ends and the connection goes on', async (c) => {
  const started = Date.now();
  const p = run(c, "WAITFOR DELAY '00:00:20'");
  setTimeout(() => c.cancel(), 300);
  await assert.rejects(p, (e) => e.code === 'ECANCEL');
  assert.ok(Date.now() - started < 10000, 'the cancel took effect');
  assert.deepStrictEqual((await run(c, 'SELECT 1')).results[0], [[1]]);
});

async function main() {
  let passed = 0;
  let failed = 0;
  const report = (ok, name, why) => {
    if (ok) passed += 1;
    else failed += 1;
    console.log(`${ok ? 'ok' : 'not ok'} - ${name}${why ? ': ' + why : ''}`);
  };
  // A wrong password: error 18456, class 14, and no connection.
  try {
    const c = await connect('master', password + 'x');
    c.close();
    report(false, 'a wrong password is refused', 'the login was taken');
  } catch (e) {
    const m = (e.messages || []).find((x) => x.kind === 'error');
    const ok = m && m.number === 18456 && m.class === 14 && m.text === `Login failed for user '${user}'.`;
    report(ok, 'a wrong password is refused with 18456', ok ? '' : JSON.stringify(m || e.message));
  }
  const master = await connect('master');
  await run(master, 'CREATE DATABASE tedious_table');
  master.close();
  for (const t of cases) {
    let c;
    try {
      c = await connect('tedious_table');
      await t.body(c);
      report(true, t.name);
    } catch (e) {
      report(false, t.name, e.message + (e.messages ? ' ' + JSON.stringify(e.messages) : ''));
    } finally {
      if (c) {
        // Each case leaves the database as it found it.
        try {
          for (const table of ['edge', 'book', 'price', 't', 'tx', 'k'])
            await run(c, `IF OBJECT_ID('${table}') IS NOT NULL DROP TABLE ${table}`);
        } catch (e) { /* the next case fails on its own */ }
        c.close();
      }
    }
  }
  console.log(`tedious at TDS ${process.argv[2]}: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(`tedious: ${e.stack || e}`);
  process.exit(1);
});
