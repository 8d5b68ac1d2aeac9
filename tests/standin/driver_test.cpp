// The stand-in as a driver: connecting, transactions and statement atomicity, key violations,
// identity numbers, table descriptions, result types, procedures, persistence.
#include "standin/standin_driver.h"
#include "standin/standin_session.h"
#include "tests/standin/standin_fixture.h"

#include <sqlite3.h>

namespace bm::test {
namespace {

using data::ColumnType;
using data::DbError;
using data::Value;

// Connecting as "SHOP" must reach the database the other tests call "shop", so the name is matched
// without regard to case. A name with no database behind it must raise a DbError of kind
// Connection rather than create one.
TEST_F(StandinTest, ConnectsByNameIgnoringCaseAndRefusesMissingDatabases) {
  EXPECT_NO_THROW(connect("SHOP"));
  try {
    // If connect returns normally here, the test fails.
    connect("nosuch");
    FAIL() << "connected to a missing database";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::Connection);
    // Compared with STREQ, so any change to the wording or quoting of this login message breaks
    // the test.
    EXPECT_STREQ(e.what(), "Cannot open database \"nosuch\" requested by the login. The login failed.");
  }
}

// Databases are created and dropped through a connection to "master", and the new one is then
// reached under a differently cased name.
TEST_F(StandinTest, MasterCreatesAndDropsDatabases) {
  auto master = connect("master");
  master->prepare("CREATE DATABASE qimbookep")->execute({});
  auto db = connect("QIMBOOKEP");
  db->prepare("CREATE TABLE a (x int)")->execute({});
  // Releases the connection to the new database before the drop below.
  db.reset();
  // Creating a database whose name already exists must fail.
  EXPECT_THROW(master->prepare("CREATE DATABASE qimbookep")->execute({}), DbError);
  master->prepare("DROP DATABASE qimbookep")->execute({});
  EXPECT_THROW(connect("qimbookep"), DbError);
}

TEST_F(StandinTest, RollbackUndoesTheTransactionAndCommitKeepsIt) {
  run("CREATE TABLE t (a int)");
  session_->begin();
  run("INSERT INTO t VALUES (1)");
  // The transaction is still open after a statement run inside it.
  EXPECT_TRUE(session_->in_transaction());
  session_->rollback();
  session_->begin();
  run("INSERT INTO t VALUES (2)");
  session_->commit();
  // Only 2 remains, because the row inserted before the rollback is gone.
  EXPECT_EQ(run("SELECT a FROM t"), std::vector<std::string>{"2"});
  // Another connection sees the committed row.
  auto other = connect("shop");
  // A second connection counting one row shows that the commit reached the stored database, not
  // only the committing session.
  auto stmt = other->prepare("SELECT count(*) FROM t");
  stmt->execute({});
  std::vector<Value> row;
  ASSERT_TRUE(stmt->fetch(row));
  EXPECT_EQ(row_text(row), "1");
}

TEST_F(StandinTest, AFailingStatementUndoesOnlyItself) {
  run("CREATE TABLE t (a int PRIMARY KEY, b varchar(3))");
  // Runs the same checks once in autocommit mode and once inside an explicit transaction, since a
  // failed statement must behave alike in both.
  for (bool in_tx : {false, true}) {
    // Empties the table so the second pass starts from the same state as the first.
    run("DELETE FROM t");
    if (in_tx) session_->begin();
    run("INSERT INTO t VALUES (1, 'a')");
    // The second row of this statement fails: its first row must not stay.
    EXPECT_THROW(run("INSERT INTO t SELECT 2, 'b' UNION ALL SELECT 3, 'long'"), DbError);
    // Every row would get a = 5 and b = 'toolong', seven characters for a varchar(3), so the
    // update must fail and leave row 1 as (1, 'a').
    EXPECT_THROW(run("UPDATE t SET a = 5, b = 'toolong'"), DbError);
    // Row 1 survives this commit only if the two failures left the transaction open with the row
    // still in it.
    if (in_tx) session_->commit();
    EXPECT_EQ(run("SELECT a, b FROM t"), std::vector<std::string>{"1|a"}) << "in transaction: " << in_tx;
  }
}

TEST_F(StandinTest, DuplicateKeysAreKeyViolationsAndExecuteManyStopsThere) {
  run("CREATE TABLE bas_client (client_no varchar(10) NOT NULL, name varchar(20), "
      "CONSTRAINT PK_BAS_CLIENT PRIMARY KEY (client_no))");
  auto insert = session_->prepare("INSERT INTO bas_client (client_no, name) VALUES (?, ?)");
  std::optional<DbError> failure;
  // The third row repeats key "1". Rows one and two go in, the third fails and the fourth is never
  // tried, so done is 2 and "4" is absent below. The failure comes back through the out-parameter,
  // not as a throw.
  size_t done = insert->execute_many({{std::string("1"), std::string("a")},
                                      {std::string("2"), std::string("b")},
                                      {std::string("1"), std::string("c")},
                                      {std::string("4"), std::string("d")}},
                                     failure);
  EXPECT_EQ(done, 2u);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), DbError::Kind::KeyViolation);
  // The message names the constraint as declared, the table as 'dbo.bas_client' and the repeated
  // key value in parentheses.
  EXPECT_STREQ(failure->what(),
               "Violation of PRIMARY KEY constraint 'PK_BAS_CLIENT'. Cannot insert duplicate key in object "
               "'dbo.bas_client'. The duplicate key value is (1).");
  EXPECT_EQ(run("SELECT client_no, name FROM bas_client ORDER BY client_no"),
            (std::vector<std::string>{"1|a", "2|b"}));
}

TEST_F(StandinTest, IgnoredDuplicatesWarnAndAreNotInserted) {
  run("CREATE TABLE s (k int, v int)");
  run("CREATE UNIQUE INDEX ix ON s(k) WITH IGNORE_DUP_KEY");
  // Under IGNORE_DUP_KEY the second row (k = 1 again) is dropped instead of failing the statement:
  // 3 rows are offered and 2 are counted as affected.
  auto stmt = session_->prepare("INSERT INTO s SELECT 1, 1 UNION ALL SELECT 1, 2 UNION ALL SELECT 2, 3");
  stmt->execute({});
  EXPECT_EQ(stmt->rows_affected(), 2);
  // Warnings are reachable only through the concrete StandinSession, so the session is downcast;
  // the ASSERT stops the test if it is some other type.
  auto* standin = dynamic_cast<data::standin::StandinSession*>(session_.get());
  ASSERT_NE(standin, nullptr);
  EXPECT_EQ(standin->warnings(), std::vector<std::string>{"Duplicate key was ignored."});
  // The first row for a key is the one kept: (1, 1), not (1, 2).
  EXPECT_EQ(run("SELECT k, v FROM s ORDER BY k"), (std::vector<std::string>{"1|1", "2|3"}));
}

TEST_F(StandinTest, IdentityNumbersContinueAfterDeleteAndRestartAfterTruncate) {
  run("CREATE TABLE arp_paydetail (idenc int IDENTITY(1,1) NOT NULL PRIMARY KEY, billno varchar(10))");
  auto insert = session_->prepare("INSERT INTO arp_paydetail (billno) VALUES (?)");
  for (const char* b : {"a", "b", "c"}) insert->execute({std::string(b)});
  // rows_affected reflects only the most recent execute, which inserted one row.
  EXPECT_EQ(insert->rows_affected(), 1);
  run("DELETE FROM arp_paydetail WHERE idenc = 3");
  // With 3 deleted, the next row still gets 4: the counter is not recomputed from the highest
  // remaining value.
  insert->execute({std::string("d")});
  EXPECT_EQ(run("SELECT idenc, billno FROM arp_paydetail ORDER BY idenc"),
            (std::vector<std::string>{"1|a", "2|b", "4|d"}));
  // TRUNCATE, unlike DELETE, restarts the counter at its seed, so "e" gets 1.
  run("TRUNCATE TABLE arp_paydetail");
  insert->execute({std::string("e")});
  EXPECT_EQ(run("SELECT idenc FROM arp_paydetail"), std::vector<std::string>{"1"});
}

TEST_F(StandinTest, DescribeTableReportsServerTypes) {
  run("CREATE TABLE dbo.SAL_SELLMASTER (order_no varchar(20) NOT NULL, seq int NOT NULL, "
      "name varchar(40), wide nvarchar(30), memo text, money_m numeric(12,2), paid money, rate float, "
      "n smallint, big bigint, order_date datetime, d date, id int IDENTITY(1,1), "
      "store_no varchar(10) DEFAULT ('N1'), pic image, "
      "CONSTRAINT PK_S PRIMARY KEY (seq, order_no))");
  // The table is looked up by a lowercase name, yet the reported name keeps the case from CREATE
  // TABLE and drops the dbo schema.
  data::TableInfo info = session_->describe_table("sal_sellmaster");
  EXPECT_EQ(info.name, "SAL_SELLMASTER");
  // Fifteen declared columns; the table-level PRIMARY KEY constraint adds none.
  ASSERT_EQ(info.columns.size(), 15u);
  // Key columns come in constraint order, seq before order_no, not in column order.
  EXPECT_EQ(info.primary_key, (std::vector<std::string>{"seq", "order_no"}));
  // Returns a copy of the named column. An unknown name records a failure and returns a default
  // ColumnInfo, so the remaining checks still run.
  auto col = [&](const std::string& n) {
    for (auto& c : info.columns)
      if (c.name == n) return c;
    ADD_FAILURE() << n;
    return data::ColumnInfo{};
  };
  EXPECT_EQ(info.columns[0].name, "order_no");
  EXPECT_FALSE(col("order_no").nullable);
  EXPECT_EQ(col("name").type, ColumnType::Text);
  EXPECT_EQ(col("name").char_length, 40);
  EXPECT_EQ(col("name").byte_length, 40);  // bytes of code page 936
  EXPECT_EQ(col("wide").char_length, 30);
  // For nvarchar(30) byte_length is 0, whereas varchar(40) reports 40 for both lengths.
  EXPECT_EQ(col("wide").byte_length, 0);
  EXPECT_EQ(col("memo").type, ColumnType::TextBlob);
  EXPECT_EQ(col("money_m").type, ColumnType::Decimal);
  EXPECT_EQ(col("money_m").precision, 12);
  EXPECT_EQ(col("money_m").scale, 2);
  EXPECT_EQ(col("paid").scale, 4);
  EXPECT_EQ(col("rate").type, ColumnType::Float);
  // Integer widths are given in bits: smallint 16, bigint 64, int 32.
  EXPECT_EQ(col("n").bits, 16);
  EXPECT_EQ(col("big").bits, 64);
  EXPECT_EQ(col("seq").bits, 32);
  EXPECT_EQ(col("order_date").type, ColumnType::Timestamp);
  EXPECT_EQ(col("d").type, ColumnType::Date);
  EXPECT_TRUE(col("id").identity);
  // The identity column is reported as not nullable although it was declared without NOT NULL.
  EXPECT_FALSE(col("id").nullable);
  EXPECT_TRUE(col("store_no").has_default);
  EXPECT_FALSE(col("name").has_default);
  EXPECT_EQ(col("pic").type, ColumnType::BinaryBlob);
  // A schema prefix, brackets and different casing still resolve to the same table.
  EXPECT_EQ(session_->describe_table("dbo.[Sal_SellMaster]").columns.size(), 15u);
  EXPECT_THROW(session_->describe_table("nosuch"), DbError);
  EXPECT_EQ(session_->quote_identifier("书刊ID"), "[书刊ID]");
}

TEST_F(StandinTest, ResultValuesHaveTheColumnsTypes) {
  run("CREATE TABLE t (i int, n numeric(10,2), f float, v varchar(10), dt datetime, d date, b varbinary(10))");
  // Decimal{1250, 2} is 12.50. The Bytes value keeps its trailing zero byte only because the
  // std::string is built with an explicit length of 2.
  run("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)",
      {int64_t{7}, data::Decimal{1250, 2}, 0.5, std::string("图书"),
       data::Timestamp{{2011, 3, 1}, {10, 20, 30, 0}}, data::Date{2012, 1, 2}, data::Bytes{std::string("\x01\x00", 2)}});
  auto stmt = session_->prepare("SELECT i, n, f, v, dt, d, b, i * 2 AS twice, n / 2 AS half FROM t");
  stmt->execute({});
  std::vector<Value> row;
  ASSERT_TRUE(stmt->fetch(row));
  EXPECT_EQ(row[0], Value(int64_t{7}));
  EXPECT_EQ(row[1], Value(data::Decimal{1250, 2}));
  EXPECT_EQ(row[2], Value(0.5));
  EXPECT_EQ(row[3], Value(std::string("图书")));
  EXPECT_EQ(row[4], Value(data::Timestamp{{2011, 3, 1}, {10, 20, 30, 0}}));
  EXPECT_EQ(row[5], Value(data::Date{2012, 1, 2}));
  EXPECT_EQ(row[6], Value(data::Bytes{std::string("\x01\x00", 2)}));
  // i * 2 stays an integer: 7 * 2 = 14.
  EXPECT_EQ(row[7], Value(int64_t{14}));
  // n / 2 on the numeric 12.50 comes back as the double 6.25, not as a Decimal.
  EXPECT_EQ(row[8], Value(6.25));
  const auto& cols = stmt->result_columns();
  EXPECT_EQ(cols[1].type, ColumnType::Decimal);
  EXPECT_EQ(cols[1].scale, 2);
  EXPECT_EQ(cols[4].type, ColumnType::Timestamp);
  EXPECT_EQ(cols[7].name, "twice");
  EXPECT_FALSE(stmt->fetch(row));
}

// A row of parameters is stored by the session itself; it must end as the same stored values,
// the same refusals and the same defaults as a row of literals.
TEST_F(StandinTest, ParametersAndLiteralsAreStoredAlike) {
  run("CREATE TABLE t (id int PRIMARY KEY, c char(4), m money, sm smallmoney, n numeric(6,2), dt datetime, "
      "k int, pad char(3) DEFAULT 'a', cash money DEFAULT 1)");
  const std::string cols = "INSERT INTO t (id, c, m, sm, n, dt, k) VALUES ";
  // The money and smallmoney literals are the largest and smallest values those types hold.
  // 1234.565 rounds to 1234.57 at scale 2, and the text '42' converts to the int 42.
  run(cols + "(1, 'ab', 922337203685477.5807, -214748.3648, 1234.565, '2011-03-01 10:20:30.5', '42')");
  // The same row given as parameters: Decimal{INT64_MAX, 4} is 922337203685477.5807 and
  // Decimal{-2147483648, 4} is -214748.3648. The timestamp with fraction 5000 must read back as
  // .500, as the literal '.5' does.
  run(cols + "(?, ?, ?, ?, ?, ?, ?)",
      {int64_t{2}, std::string("ab"), data::Decimal{INT64_MAX, 4}, data::Decimal{-2147483648LL, 4}, 1234.565,
       data::Timestamp{{2011, 3, 1}, {10, 20, 30, 5000}}, std::string("42")});
  // char(4) and char(3) pad with blanks ("ab  ", "a  "), and the money default shows four decimals
  // ("1.0000").
  EXPECT_EQ(run("SELECT c, m, sm, n, dt, k, pad, cash FROM t ORDER BY id"),
            (std::vector<std::string>{"ab  |922337203685477.5807|-214748.3648|1234.57|2011-03-01 10:20:30.500|42|a  |1.0000",
                                      "ab  |922337203685477.5807|-214748.3648|1234.57|2011-03-01 10:20:30.500|42|a  |1.0000"}));

  struct Refused {
    const char* name;
    std::vector<Value> row;
    const char* error;
  } refused[] = {
      {"text into int", {int64_t{3}, Value{}, Value{}, Value{}, Value{}, Value{}, std::string("x")},
       "Conversion failed when converting the varchar value 'x' to data type int."},
      {"money past its range", {int64_t{3}, Value{}, Value{}, data::Decimal{2147483648LL, 4}, Value{}, Value{}, Value{}},
       "Arithmetic overflow error converting numeric to data type smallmoney."},
      {"numeric past its precision", {int64_t{3}, Value{}, Value{}, Value{}, data::Decimal{1000000, 2}, Value{}, Value{}},
       "Arithmetic overflow error converting numeric to data type numeric."},
      {"too long for char(4)", {int64_t{3}, std::string("abcde"), Value{}, Value{}, Value{}, Value{}, Value{}},
       "String or binary data would be truncated."},
      {"key twice", {int64_t{2}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}}, "Violation of PRIMARY KEY"},
  };
  // Decimal{2147483648, 4} is 214748.3648, one past the smallmoney maximum of 214748.3647.
  // Decimal{1000000, 2} is 10000.00, seven digits for a numeric(6,2). 'abcde' is five characters
  // for a char(4), and id 2 repeats a stored key.
  for (const auto& r : refused) {
    try {
      run(cols + "(?, ?, ?, ?, ?, ?, ?)", r.row);
      ADD_FAILURE() << r.name;
    } catch (const DbError& e) {
      EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << r.name << ": " << e.what();
    }
  }
  // Still two rows, so no refused row was stored.
  EXPECT_EQ(run("SELECT count(*) FROM t"), (std::vector<std::string>{"2"}));
}

// A database written when decimal columns held doubles keeps working: its values read as exact
// numbers at the column's scale, compare and add as numbers, and new rows go in.
TEST_F(StandinTest, DatabasesWithDoubleDecimalColumnsStayReadable) {
  run("CREATE TABLE t (id int, n numeric(18,4))");
  // Closes the session before the database file is opened directly with SQLite and rewritten.
  session_.reset();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data::standin::database_file(dir_.path(), "shop").c_str(), &db), SQLITE_OK);
    // The table as it was laid out then: a REAL column.
    for (const char* sql : {"DROP TABLE t", "CREATE TABLE t (\"id\" INT, \"n\" REAL)",
                            "INSERT INTO t VALUES (1, 12.5), (2, 99999999999.99), (3, -0.0001)"})
      ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Reconnecting makes the session read the rewritten table, whose n column now holds REAL values.
  session_ = connect("shop");
  run("INSERT INTO t VALUES (?, ?)", {int64_t{4}, data::Decimal{10, 0}});
  // -0.0001 fails n > 0. The rest sort numerically (10, 12.5, 99999999999.99) and display at the
  // column's scale of 4.
  EXPECT_EQ(run("SELECT n FROM t WHERE n > 0 ORDER BY n"),
            (std::vector<std::string>{"10.0000", "12.5000", "99999999999.9900"}));
  // Only 12.5 + 1 equals 13.5, so only id 1 matches.
  EXPECT_EQ(run("SELECT id FROM t WHERE n + 1 = 13.5"), (std::vector<std::string>{"1"}));
}

TEST_F(StandinTest, CallProcedureByParameterName) {
  run("CREATE TABLE PROC_LOG (A int, B int)");
  run("CREATE PROCEDURE ADD_LOG @A int, @B int AS INSERT INTO PROC_LOG (A, B) VALUES (@A, @B)");
  // Arguments bind by name, not position: B is listed first, yet the row is (1, 2). The lowercase
  // name also finds ADD_LOG.
  session_->call_procedure("add_log", {{"B", int64_t{2}}, {"A", int64_t{1}}});
  run("exec ADD_LOG @A=?, @B=?", {int64_t{3}, int64_t{4}});
  EXPECT_EQ(run("SELECT A, B FROM PROC_LOG ORDER BY A"), (std::vector<std::string>{"1|2", "3|4"}));
  EXPECT_THROW(session_->call_procedure("nosuch", {}), DbError);
}

TEST_F(StandinTest, PreparedStatementFollowsChangedDefinitions) {
  run("CREATE TABLE t (a int)");
  auto select = session_->prepare("SELECT * FROM t");
  select->execute({});
  EXPECT_EQ(select->result_columns().size(), 1u);
  run("ALTER TABLE t ADD b varchar(5)");
  run("INSERT INTO t VALUES (1, 'x')");
  // Re-executing after the ALTER must pick up column b, so the fetched row has both values.
  select->execute({});
  std::vector<Value> row;
  ASSERT_TRUE(select->fetch(row));
  EXPECT_EQ(row_text(row), "1|x");
}

TEST_F(StandinTest, DefinitionsSurviveReconnecting) {
  run_all({"CREATE TABLE t (id int IDENTITY(1,1), v varchar(2))", "INSERT INTO t (v) VALUES ('a')",
           "CREATE TABLE log (n int)", "CREATE TRIGGER t_ins ON t AFTER INSERT AS INSERT INTO log SELECT id FROM inserted",
           "CREATE FUNCTION dbo.twice(@x int) RETURNS int AS BEGIN RETURN @x * 2 END"});
  // Reconnecting replaces the session, so the identity counter, trigger and function must all come
  // back from storage.
  session_ = connect("shop");
  run("INSERT INTO t (v) VALUES ('b')");
  EXPECT_EQ(run("SELECT id, v, dbo.twice(id) FROM t ORDER BY id"), (std::vector<std::string>{"1|a|2", "2|b|4"}));
  // The trigger was created after row 1 was inserted, so the log holds only 2.
  EXPECT_EQ(run("SELECT n FROM log"), std::vector<std::string>{"2"});
  // The varchar(2) limit still holds after reconnecting, so 'abc' is refused.
  EXPECT_THROW(run("INSERT INTO t (v) VALUES ('abc')"), DbError);
}

}  // namespace
}  // namespace bm::test
