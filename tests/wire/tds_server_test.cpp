// The TDS server judged by a real client (unixODBC with FreeTDS, at TDS 7.3 and 7.4) against
// what the stand-in gives in-process, and by hand-made packets for what no driver sends.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "data/drivers/odbc/odbc_driver.h"
#include "tests/odbc/sqlite_odbc.h"
#include "tests/support/temp_dir.h"
#include "tests/wire/batch_events.h"
#include "tests/wire/raw_tds_client.h"
#include "tests/wire/tds_test_server.h"

namespace bm::test {
namespace {

using data::DbError;
using data::Decimal;
using data::Timestamp;
using data::Value;

class Tds : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    server = std::make_unique<TestServer>(dir.path());
    auto master = server->standin().connect({"DATABASE NAME=master"});
    master->prepare("CREATE DATABASE shop")->execute({});
    local = server->standin().connect({"DATABASE NAME=shop"});
  }
  // A new ODBC session through the server at the version this instance runs with.
  std::unique_ptr<data::Session> wire() { return server->connect("shop", GetParam()); }
  int64_t count(const std::string& table) {
    // Counts in-process rather than over the wire, so the check does not go through the server
    // under test.
    return std::get<int64_t>(select(*local, "SELECT COUNT(*) FROM " + table).at(0).at(0));
  }

  // Declared before server, and members are destroyed in reverse order, so the folder is removed
  // only after the server is gone.
  TempDir dir;
  std::unique_ptr<TestServer> server;
  std::unique_ptr<data::Session> local;  // the same database in-process
};

// One column per type the server must carry, and every column but id is nullable, so a row can
// leave most of them NULL.
const char* const kTable =
    "CREATE TABLE edge (id int NOT NULL PRIMARY KEY, b bit NULL, ti tinyint NULL, si smallint NULL, "
    "bi bigint NULL, d decimal(18,4) NULL, n numeric(9,2) NULL, m money NULL, sm smallmoney NULL, "
    "r real NULL, f float NULL, dt datetime NULL, sdt smalldatetime NULL, c char(4) NULL, "
    "v varchar(20) NULL, nc nchar(3) NULL, nv nvarchar(10) NULL, tx text NULL, ntx ntext NULL, "
    "img image NULL, vb varbinary(10) NULL)";

// Values at the limits of their types, Chinese text in code page 936 columns, and NULLs.
const char* const kRows[] = {
    "INSERT INTO edge (id, b, ti, si, bi, d, n, m, sm, r, f, dt, sdt, c, v, nc, nv, tx, ntx) VALUES "
    "(1, 1, 255, -32768, 9223372036854775807, -99999999999999.9999, 9999999.99, 922337203685477.5807, "
    "-214748.3648, 1.5, -2.25e300, '1753-01-01 00:00:00', '2079-06-06 23:59:00', 'ab', '图书资料', '中文', "
    "N'€uro', '长文本', N'另一段长文本')",
    "INSERT INTO edge (id, b, ti, si, bi, d, n, m, sm, r, f, dt, sdt, c, v, nc, nv) VALUES "
    "(2, 0, 0, 32767, -9223372036854775808, 0.0001, -0.01, -922337203685477.5808, 214748.3647, 0, 0, "
    "'9999-12-31 23:59:59.997', '1900-01-01 00:00:00', '', '', N'', N'')",
    "INSERT INTO edge (id) VALUES (3)",
    "INSERT INTO edge (id, dt, v) VALUES (4, '2024-02-29 12:34:56.123', 'it''s ''quoted''')",
};

TEST_P(Tds, ValuesAtTheLimitsOfTheirTypesReadAsInProcess) {
  auto w = wire();
  run(*w, {kTable});
  for (const char* r : kRows) run(*w, {r});
  const std::string query = "SELECT * FROM edge ORDER BY id";
  // The in-process read of the same rows is the reference: every value must read the same as text
  // over the wire.
  auto expected = select(*local, query);
  auto got = select(*w, query);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i)
    for (size_t k = 0; k < got[i].size(); ++k)
      EXPECT_EQ(data::to_text(got[i][k]), data::to_text(expected[i][k]))
          << "row " << i + 1 << " column " << k + 1;
  // Column 14 is v, a varchar holding Chinese text; it must come back as the same UTF-8 string.
  EXPECT_EQ(got[0][14], Value(std::string("图书资料")));
  EXPECT_TRUE(data::is_null(got[2][14]));
  // Column 11 is dt of row 4; the literal's .123 seconds compares equal to a fourth time field of
  // 1230.
  EXPECT_EQ(got[3][11], Value(Timestamp{{2024, 2, 29}, {12, 34, 56, 1230}}));
}

TEST_P(Tds, ParametersOfEveryKindArriveAsBound) {
  auto w = wire();
  run(*w, {kTable});
  auto insert = w->prepare("INSERT INTO edge (id, bi, d, m, f, dt, v, nv, vb) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Row 1 holds the limits of each kind and row 2 only NULLs after its id; row 3 holds the other
  // limits, a quote, and empty text and bytes.
  std::vector<std::vector<Value>> rows = {
      {int64_t{1}, int64_t{INT64_MIN}, Decimal{-999999999999999999, 4}, Decimal{9223372036854775807, 4}, 1e-300,
       Timestamp{{1753, 1, 1}, {0, 0, 0, 0}}, std::string("书名"), std::string("书目 与 中文"), data::Bytes{std::string("\0\1\xff", 3)}},
      {int64_t{2}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}},
      {int64_t{3}, int64_t{INT64_MAX}, Decimal{1, 4}, Decimal{-1, 2}, -0.5, Timestamp{{9999, 12, 31}, {23, 59, 59, 9970}},
       std::string("O'Neil"), std::string(""), data::Bytes{}},
  };
  for (const auto& r : rows) insert->execute(r);
  auto back = select(*local, "SELECT id, bi, d, m, f, dt, v, nv, vb FROM edge ORDER BY id");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0][1], Value(int64_t{INT64_MIN}));
  // Decimal{-999999999999999999, 4} is that integer scaled by 4 places, so its text is
  // -99999999999999.9999.
  EXPECT_EQ(data::to_text(back[0][2]), "-99999999999999.9999");
  EXPECT_EQ(data::to_text(back[0][3]), "922337203685477.5807");
  EXPECT_EQ(back[0][6], Value(std::string("书名")));
  EXPECT_EQ(back[0][7], Value(std::string("书目 与 中文")));
  EXPECT_EQ(back[0][8], Value(data::Bytes{std::string("\0\1\xff", 3)}));
  for (size_t k = 1; k < back[1].size(); ++k) EXPECT_TRUE(data::is_null(back[1][k])) << "column " << k + 1;
  EXPECT_EQ(back[2][1], Value(int64_t{INT64_MAX}));
  // Decimal{-1, 2} is -0.01; the money column m keeps four places, so it reads -0.0100.
  EXPECT_EQ(data::to_text(back[2][3]), "-0.0100");
  EXPECT_EQ(back[2][5], Value(Timestamp{{9999, 12, 31}, {23, 59, 59, 9970}}));
  EXPECT_EQ(back[2][6], Value(std::string("O'Neil")));
}

TEST_P(Tds, ManyRowsStopAtTheFirstRefusedOneAndKeepTheRowsBefore) {
  auto w = wire();
  run(*w, {"CREATE TABLE k (id int NOT NULL PRIMARY KEY, name varchar(10) NULL)"});
  auto insert = w->prepare("INSERT INTO k (id, name) VALUES (?, ?)");
  std::vector<std::vector<Value>> rows;
  for (int64_t i = 1; i <= 450; ++i) rows.push_back({i, std::string("图书")});
  // Index 400 is the 401st row, and id 7 repeats row 7's key. execute_many therefore stops after
  // 400 inserts, and none of the last 50 rows is inserted.
  rows[400][0] = int64_t{7};
  std::optional<DbError> failure;
  EXPECT_EQ(insert->execute_many(rows, failure), 400u);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), DbError::Kind::KeyViolation) << failure->what();
  EXPECT_EQ(count("k"), 400);
}

TEST_P(Tds, TransactionsCommitAndRollBack) {
  auto w = wire();
  run(*w, {"CREATE TABLE t (id int NOT NULL PRIMARY KEY)"});
  w->begin();
  run(*w, {"INSERT INTO t VALUES (1)"});
  // The rollback leaves t empty and the commit keeps just row 2, both checked in-process.
  w->rollback();
  EXPECT_EQ(count("t"), 0);
  w->begin();
  run(*w, {"INSERT INTO t VALUES (2)"});
  w->commit();
  EXPECT_EQ(count("t"), 1);
  // Reading a query while other statements run on the same connection.
  run(*w, {"INSERT INTO t VALUES (3)", "INSERT INTO t VALUES (4)"});
  auto q = w->prepare("SELECT id FROM t ORDER BY id");
  // The query is left open after one row is read, while other statements run on the same
  // connection before the rest is read.
  q->execute({});
  std::vector<Value> row;
  ASSERT_TRUE(q->fetch(row));
  EXPECT_EQ(row[0], Value(int64_t{2}));
  run(*w, {"INSERT INTO t VALUES (5)"});
  EXPECT_EQ(w->describe_table("T").primary_key, (std::vector<std::string>{"id"}));
  std::vector<int64_t> rest;
  while (q->fetch(row)) rest.push_back(std::get<int64_t>(row[0]));
  // Row 5 was inserted after the query ran and is not among its rows.
  EXPECT_EQ(rest, (std::vector<int64_t>{3, 4}));
}

TEST_P(Tds, ErrorsCarrySqlServersNumbers) {
  auto w = wire();
  run(*w, {"CREATE TABLE t (id int NOT NULL PRIMARY KEY)", "INSERT INTO t VALUES (1)"});
  struct Case {
    const char* sql;
    long number;
    DbError::Kind kind;
  };
  // Each case gives SQL Server's error number and the kind it must map to: a key violation, NULL
  // in a NOT NULL column, an unknown object and a syntax error.
  const Case cases[] = {
      {"INSERT INTO t VALUES (1)", 2627, DbError::Kind::KeyViolation},
      {"INSERT INTO t VALUES (NULL)", 515, DbError::Kind::ValueProblem},
      {"SELECT * FROM no_such_table", 208, DbError::Kind::General},
      {"SELEC 1", 102, DbError::Kind::General},
  };
  for (const Case& c : cases) {
    try {
      run(*w, {c.sql});
      ADD_FAILURE() << c.sql << " did not fail";
    } catch (const DbError& e) {
      EXPECT_EQ(e.native_code(), c.number) << c.sql << ": " << e.what();
      EXPECT_EQ(e.kind(), c.kind) << c.sql << ": " << e.what();
    }
  }
  // One row after all the failures: the failed inserts left nothing, and the same connection still
  // answers.
  EXPECT_EQ(select(*w, "SELECT COUNT(*) FROM t").at(0).at(0), Value(int64_t{1})) << "the connection goes on";
}

TEST_P(Tds, AStatementPastItsTimeoutIsCancelledAndTheConnectionGoesOn) {
  data::odbc::Options o;
  // A 1-second timeout against a 20-second wait; finishing within 10 seconds shows the statement
  // was cancelled rather than waited out.
  o.query_timeout_seconds = 1;
  auto w = data::odbc::make_driver(o)->connect({"ODBC CONNECT=" + server->connection_string("shop", GetParam())});
  auto start = std::chrono::steady_clock::now();
  try {
    w->prepare("WAITFOR DELAY '00:00:20'")->execute({});
    FAIL() << "the statement outlived its timeout";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("服务器没有应答"), std::string::npos) << e.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(select(*w, "SELECT 1").at(0).at(0), Value(int64_t{1}));
}

TEST_P(Tds, UseAndCreateDatabaseWorkAsOnSqlServer) {
  auto w = server->connect("master", GetParam());
  // USE switches the session to other, so the table is created there, where an in-process session
  // finds it.
  run(*w, {"CREATE DATABASE other", "USE other", "CREATE TABLE here (id int)", "INSERT INTO here VALUES (1)"});
  auto o = server->standin().connect({"DATABASE NAME=other"});
  EXPECT_EQ(select(*o, "SELECT COUNT(*) FROM here").at(0).at(0), Value(int64_t{1}));
  EXPECT_THROW(run(*w, {"USE no_such_database"}), DbError);
  // A database whose name has a blank and Chinese in it is reached by that name.
  run(*w, {"CREATE DATABASE [qc 书店]"});
  auto named = server->connect("qc 书店", GetParam());
  run(*named, {"CREATE TABLE 图书 (a int)", "INSERT INTO 图书 VALUES (1)"});
  auto local_named = server->standin().connect({"DATABASE NAME=qc 书店"});
  EXPECT_EQ(select(*local_named, "SELECT COUNT(*) FROM 图书").at(0).at(0), Value(int64_t{1}));
  // For a database that does not exist, the connection itself is refused.
  EXPECT_THROW(server->connect("没有的库", GetParam()), DbError);
}

// A batch answers with every statement's result, row count and message, in order: PRINT as an
// informational message (native 0, SQLSTATE 01000), no counts under SET NOCOUNT ON, a
// procedure's results as its caller's, and an error that ends the batch after what came before.
TEST_P(Tds, EveryResultAndMessageOfABatchArrivesInOrder) {
  // Set up in-process before the batches run; two_results gives two result sets with a PRINT
  // between them.
  run(*local, {"CREATE TABLE t (id int NOT NULL PRIMARY KEY, name varchar(10) NULL)",
               "CREATE PROCEDURE two_results AS SELECT 1 AS a PRINT N'过程' SELECT 2 AS b"});
  struct Case {
    const char* sql;
    std::vector<std::string> events;
  };
  // Under NOCOUNT neither the UPDATE nor the SET statements add an event. The assignment SELECT
  // reports a count of 1, and PRINT NULL gives an empty message. The error in the last case stops
  // the batch, so SELECT 2 adds nothing.
  const Case cases[] = {
      {"SELECT 1 AS a\nPRINT '图书'\nINSERT INTO t VALUES (1, 'a')\nINSERT INTO t VALUES (2, NULL)\n"
       "SELECT id, name FROM t ORDER BY id",
       {"rows: 1", "info 0 01000: 图书", "count: 1", "count: 1", "rows: 1, a | 2, NULL"}},
      {"SET NOCOUNT ON\nUPDATE t SET name = 'b'\nSELECT COUNT(*) FROM t\nSET NOCOUNT OFF", {"rows: 2"}},
      {"DECLARE @n int\nSELECT @n = COUNT(*) FROM t\nPRINT @n\nPRINT NULL", {"count: 1", "info 0 01000: 2", "info 0 01000: "}},
      {"EXEC two_results", {"rows: 1", "info 0 01000: 过程", "rows: 2"}},
      {"SELECT 1 AS a\nSELECT * FROM no_such_table\nSELECT 2 AS b",
       {"rows: 1", "error 208 42S02: Invalid object name 'no_such_table'."}},
  };
  // Each case opens its own connection through batch_events, but the cases run in order and share
  // t: case 3 counts the two rows case 1 inserted.
  for (const Case& c : cases)
    EXPECT_EQ(batch_events(server->connection_string("shop", GetParam()), c.sql), c.events) << c.sql;
}

// Our ODBC driver gives a batch's first result set as the statement's rows and, once they are
// read, the error of a statement after them: also when another statement needed the connection
// in between (the rows were read ahead).
TEST_P(Tds, OurDriverTellsTheErrorOfAStatementAfterTheRowsOfABatch) {
  auto w = wire();
  run(*w, {"CREATE TABLE t (id int NOT NULL PRIMARY KEY)", "INSERT INTO t VALUES (1)"});
  using Rows = std::vector<std::vector<Value>>;
  // The INSERT's count is skipped and only the first result set becomes the rows; SELECT 3 after
  // it is not returned.
  EXPECT_EQ(select(*w, "INSERT INTO t VALUES (2)\nSELECT id FROM t ORDER BY id\nSELECT 3"),
            (Rows{{int64_t{1}}, {int64_t{2}}}));
  try {
    // The error follows the rows, so it is raised only once they have been read, still inside
    // select.
    select(*w, "SELECT id FROM t ORDER BY id\nINSERT INTO t VALUES (1)");
    ADD_FAILURE() << "the duplicate key after the rows went unnoticed";
  } catch (const DbError& e) {
    EXPECT_EQ(e.native_code(), 2627) << e.what();
  }
  auto q = w->prepare("SELECT id FROM t ORDER BY id\nSELECT * FROM no_such_table");
  q->execute({});
  std::vector<Value> row;
  ASSERT_TRUE(q->fetch(row));
  // Another statement needs the connection here, so q's remaining rows are read ahead; the second
  // row and the later error must still arrive afterwards.
  run(*w, {"INSERT INTO t VALUES (3)"});
  ASSERT_TRUE(q->fetch(row));
  EXPECT_EQ(row[0], Value(int64_t{2}));
  try {
    q->fetch(row);
    ADD_FAILURE() << "the missing table after the rows went unnoticed";
  } catch (const DbError& e) {
    EXPECT_EQ(e.native_code(), 208) << e.what();
  }
  // Rows 1, 2 and 3 remain: the failed duplicate insert added none.
  EXPECT_EQ(count("t"), 3);
}

INSTANTIATE_TEST_SUITE_P(Versions, Tds, ::testing::Values("7.3", "7.4"),
                         [](const auto& info) { return std::string(info.param[0] == '7' && info.param[2] == '3' ? "Tds73" : "Tds74"); });

// Tests with hand-made packets against one server. t starts empty and rows_in_t counts it
// in-process, so any row a hostile client left behind would show.
class TdsWire : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<TestServer>(dir.path());
    auto master = server->standin().connect({"DATABASE NAME=master"});
    master->prepare("CREATE DATABASE shop")->execute({});
    local = server->standin().connect({"DATABASE NAME=shop"});
    local->prepare("CREATE TABLE t (id int NOT NULL PRIMARY KEY)")->execute({});
  }
  int64_t rows_in_t() { return std::get<int64_t>(select(*local, "SELECT COUNT(*) FROM t").at(0).at(0)); }
  // True when a fresh client still logs in and runs a batch.
  bool server_answers() {
    RawTdsClient c(server->port());
    // Both the login and a one-statement batch must succeed on a new connection, which shows the
    // server outlived the test.
    return c.log_in(TestServer::kUser, TestServer::kPassword, "shop") && RawTdsClient::ends_well(c.batch("SELECT 1"));
  }

  TempDir dir;
  std::unique_ptr<TestServer> server;
  std::unique_ptr<data::Session> local;
};

TEST_F(TdsWire, AWrongPasswordOrAMissingDatabaseIsRefused) {
  try {
    data::odbc::make_driver()->connect({"ODBC CONNECT=" + server->connection_string("shop", "7.4", "wrong")});
    FAIL() << "a wrong password was taken";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("Login failed for user 'bookmove'."), std::string::npos) << e.what();
  }
  RawTdsClient raw(server->port());
  // The raw client sees a refused login as a reply without the acknowledgement.
  EXPECT_FALSE(raw.log_in(TestServer::kUser, "wrong", "shop"));
  RawTdsClient missing(server->port());
  EXPECT_FALSE(missing.log_in(TestServer::kUser, TestServer::kPassword, "no_such_database"));
  EXPECT_TRUE(server_answers());
}

TEST_F(TdsWire, AClientThatLeavesMidBatchOrMidTransactionChangesNothing) {
  {
    // The batch's first packet only: the server never runs half a batch.
    RawTdsClient c(server->port());
    ASSERT_TRUE(c.log_in(TestServer::kUser, TestServer::kPassword, "shop"));
    // Status 0 leaves the end-of-message bit clear, so the server holds an unfinished batch when c
    // is destroyed at the block's end and the connection closes.
    ASSERT_TRUE(c.send_packet(1, RawTdsClient::batch_payload("INSERT INTO t VALUES (1) INSERT INTO t VALUES (2)"), 0));
  }
  {
    RawTdsClient c(server->port());
    ASSERT_TRUE(c.log_in(TestServer::kUser, TestServer::kPassword, "shop"));
    ASSERT_TRUE(RawTdsClient::ends_well(c.batch("BEGIN TRANSACTION")));
    // The transaction is still open when c closes the connection without committing.
    ASSERT_TRUE(RawTdsClient::ends_well(c.batch("INSERT INTO t VALUES (3)")));
  }
  // The server notices the closed connections and rolls back what they left open.
  for (int i = 0; i < 100 && rows_in_t() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // After at most about 5 seconds of polling, t must be empty: neither the half batch nor the
  // uncommitted insert stayed.
  EXPECT_EQ(rows_in_t(), 0);
  local->prepare("INSERT INTO t VALUES (4)")->execute({});
  EXPECT_EQ(rows_in_t(), 1) << "no lock is left behind";
}

TEST_F(TdsWire, MalformedPacketsCloseOnlyTheirConnection) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string prelogin = RawTdsClient::prelogin_payload();
  // Builds a packet whose header claims `length`, whatever the payload's true size.
  auto packet = [](uint8_t type, uint8_t status, unsigned length, const std::string& payload) {
    std::string h{static_cast<char>(type), static_cast<char>(status), static_cast<char>(length >> 8),
                  static_cast<char>(length & 0xFF), 0, 0, 1, 0};
    return h + payload;
  };
  // Each case is sent on its own connection and must get no reply at all.
  const Case cases[] = {
      {"length below the header", packet(18, 1, 4, prelogin)},
      {"length past the largest packet", packet(18, 1, 65535, prelogin)},
      {"unknown packet type", packet(99, 1, static_cast<unsigned>(prelogin.size() + 8), prelogin)},
      {"prelogin option past the message", packet(18, 1, 13, std::string("\x00\x00\x40\x00\x10", 5))},
      {"login before prelogin, cut short", packet(16, 1, 20, std::string(12, '\x7f'))},
      {"login whose fields point outside it",
       packet(16, 1, 8 + 94, std::string("\x5e\x00\x00\x00", 4) + std::string(90, '\x7f'))},
      {"a batch before any login", packet(1, 1, 8 + 4, "SELE")},
  };
  for (const Case& c : cases) {
    RawTdsClient raw(server->port());
    ASSERT_TRUE(raw.send(c.bytes)) << c.what;
    // reply returns empty both when the server closes and when it stays silent, so the 2-second
    // wait bounds each case.
    EXPECT_EQ(raw.reply(2000), "") << c.what << ": the connection is closed without an answer";
  }
  EXPECT_TRUE(server_answers());
}

// Packets of a logged-in client with random headers, cut lengths and changed bytes (a fixed
// seed, so a failure repeats): whatever arrives, the server answers or closes that connection,
// and keeps serving others.
TEST_F(TdsWire, FuzzedHeadersAndTokenLengthsLeaveTheServerUp) {
  std::mt19937 random(20240613);
  // A number in [0, n); the fixed seed repeats the same rounds on every run.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string login = RawTdsClient::login_payload(TestServer::kUser, TestServer::kPassword, "shop");
  for (int round = 0; round < 150; ++round) {
    RawTdsClient c(server->port());
    // In about two rounds of three the client logs in properly first, so the damaged packet
    // reaches a logged-in session.
    bool logged_in = pick(3) != 0 && c.log_in(TestServer::kUser, TestServer::kPassword, "shop");
    std::string payload = logged_in ? RawTdsClient::batch_payload("SELECT id FROM t WHERE id = " + std::to_string(round))
                                    : (pick(2) ? login : RawTdsClient::prelogin_payload());
    // Change a few bytes: lengths inside the message among them.
    for (int k = pick(4); k >= 0; --k) payload[static_cast<size_t>(pick(static_cast<int>(payload.size())))] =
        static_cast<char>(pick(256));
    // Between one and four bytes were overwritten above; one round in four also cuts the payload
    // to a random length, possibly zero.
    if (pick(4) == 0) payload.resize(static_cast<size_t>(pick(static_cast<int>(payload.size()) + 1)));
    // Unless the type is made random, it matches the payload: 1 for a batch, 16 for an undamaged
    // login and 18 otherwise.
    uint8_t type = pick(5) == 0 ? static_cast<uint8_t>(pick(256)) : (logged_in ? 1 : (payload == login ? 16 : 18));
    uint8_t status = pick(4) == 0 ? static_cast<uint8_t>(pick(256)) : 1;
    // One round in four claims a random length below 70000, unrelated to the payload.
    int length = pick(4) == 0 ? pick(70000) : -1;
    c.send_packet(type, payload, status, length);
    // Waits 300 ms or not at all, so some connections close before the server answers.
    c.reply(pick(2) ? 300 : 0);
  }
  EXPECT_TRUE(server_answers());
  // Every batch sent is a SELECT, so t stays empty whatever the server made of the bytes.
  EXPECT_EQ(rows_in_t(), 0);
}

TEST_F(TdsWire, AThousandConnectionsOpenedAndDropped) {
  const std::string prelogin = RawTdsClient::prelogin_payload();
  for (int i = 0; i < 1000; ++i) {
    RawTdsClient c(server->port());
    ASSERT_TRUE(c.connected()) << "connection " << i;
    // One connection in three sends only 4 of the 8 header bytes, another in three a whole
    // prelogin, and the rest send nothing. Each is dropped at the end of its iteration without
    // reading a reply.
    if (i % 3 == 1) c.send(std::string("\x12\x01\x00\x30", 4));  // half a header
    if (i % 3 == 2) c.send_packet(18, prelogin);
  }
  EXPECT_TRUE(server_answers());
}

}  // namespace
}  // namespace bm::test
