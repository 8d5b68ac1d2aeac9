// Connections, queries, stored procedures, command objects: what every driver must do alike.
#include "data/command.h"
#include "data/stored_proc.h"
#include "tests/data/conformance.h"

namespace bm::test {
namespace {

using data::DbError;
using data::Query;

// The connection starts closed and the first exec opens it. A repeated open or close does nothing,
// and the final scalar shows that a closed connection reopens on demand.
TEST_F(Conformance, AutomaticOpenAndClose) {
  EXPECT_FALSE(conn->connected());
  exec("CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
  EXPECT_TRUE(conn->connected()) << "a query on a closed connection opens it";
  conn->open();  // nothing when already connected
  conn->close();
  conn->close();  // nothing when closed
  EXPECT_FALSE(conn->connected());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T1"), "0");
}

TEST_F(Conformance, QueryReadsRowsFieldsAndNulls) {
  exec("CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), PRICE NUMERIC(9,2), "
       "RATE DOUBLE PRECISION, WHEN_AT TIMESTAMP)");
  exec("INSERT INTO T1 (ID, NAME, PRICE, RATE, WHEN_AT) VALUES (1, 'one', 12.50, 0.75, "
       "'2011-03-01 10:20:30')");
  exec("INSERT INTO T1 (ID, NAME) VALUES (2, NULL)");

  Query q("Query1", *conn);
  q.set_sql("SELECT ID, NAME, PRICE, RATE, WHEN_AT FROM T1 ORDER BY ID");
  q.open();
  // The count is right straight after open, before any next: two rows here.
  EXPECT_EQ(q.record_count(), 2);
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.field_text("id"), "1") << "field names compare case-insensitively";
  EXPECT_EQ(q.field_text("NAME"), "one");
  // NUMERIC(9,2) keeps its scale in text, so 12.5 reads back as "12.50".
  EXPECT_EQ(q.field_text("PRICE"), "12.50");
  EXPECT_EQ(q.field_text("RATE"), "0.75");
  EXPECT_EQ(q.field_text("WHEN_AT"), "2011-03-01 10:20:30");
  q.next();
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.field_text("NAME"), "") << "NULL reads as empty text";
  EXPECT_TRUE(data::is_null(q.field_value("NAME")));
  EXPECT_TRUE(data::is_null(q.field_value("WHEN_AT")));
  q.next();
  EXPECT_TRUE(q.eof());
  // first rewinds after eof, so the result is read again without reopening the query.
  q.first();
  EXPECT_EQ(q.field_text("ID"), "1");
  try {
    q.field_text("NO_SUCH");
    FAIL() << "a field the result does not have must fail";
  } catch (const DbError& e) {
    // The message is prefixed with the query's component name, "Query1".
    EXPECT_EQ(std::string(e.what()), "Query1: Field 'NO_SUCH' not found");
  }

  // The date-time text form reads back into a date-time column.
  exec("INSERT INTO T1 (ID, WHEN_AT) VALUES (3, '" + q.field_text("WHEN_AT") + "')");
  EXPECT_EQ(scalar("SELECT WHEN_AT FROM T1 WHERE ID = 3"), "2011-03-01 10:20:30");

  // Closing before set_sql lets the same Query run new SQL. An empty result is at eof at once and
  // counts 0 records.
  q.close();
  q.set_sql("SELECT ID FROM T1 WHERE ID < 0");
  q.open();
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(q.record_count(), 0);
}

// A Query that was never opened counts as closed, and field_text, eof and next each throw the same
// error. The unary + turns each capture-less lambda into a plain function pointer, so the three
// share one type in the initializer list.
TEST_F(Conformance, ReadingAClosedQueryFails) {
  Query q("Query1", *conn);
  for (auto read : {+[](Query& q) { q.field_text("X"); }, +[](Query& q) { q.eof(); },
                    +[](Query& q) { q.next(); }}) {
    try {
      read(q);
      FAIL() << "reading a closed query must fail";
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()), "Query1: Cannot perform this operation on a closed dataset");
    }
  }
}

TEST_F(Conformance, ErrorsCarryTheDatabasesTextAndKeyViolationsAreTold) {
  exec("CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY)");
  exec("INSERT INTO T1 (ID) VALUES (1)");
  try {
    exec("INSERT INTO T1 (ID) VALUES (1)");
    FAIL();
  } catch (const DbError& e) {
    // The duplicate key must be classified as KeyViolation, not merely raised as a generic error.
    EXPECT_EQ(e.kind(), DbError::Kind::KeyViolation) << e.what();
    EXPECT_FALSE(std::string(e.what()).empty());
    // What the database itself said stays with the error: its own code and the SQLSTATE.
    if (backend.native_codes) EXPECT_NE(e.native_code(), 0) << e.what();
    if (backend.sqlstates) EXPECT_EQ(e.sqlstate().size(), 5u) << e.what();
  }
  try {
    exec("SELECT * FROM NO_SUCH_TABLE");
    FAIL();
  } catch (const DbError& e) {
    // Whatever wording the database uses, the unknown table's name must appear in the text.
    EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
  }
}

TEST_F(Conformance, ChineseTextRoundTrip) {
  exec("CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))");
  const std::string name = "图书资料·鹿屿";
  // The same text goes in once as a literal inside the SQL and once as a bound parameter. Both
  // rows must read back equal and match a WHERE comparison.
  exec("INSERT INTO T1 (ID, NAME) VALUES (1, '" + name + "')");
  Query q("Query1", *conn);
  q.set_sql("INSERT INTO T1 (ID, NAME) VALUES (2, :NAME)");
  q.set_param("NAME", name);
  q.exec_sql();
  EXPECT_EQ(rows("SELECT NAME FROM T1 ORDER BY ID"), (Rows{{name}, {name}}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T1 WHERE NAME = '" + name + "'"), "2");
}

TEST_F(Conformance, ParameterScanAndTextSentUnchanged) {
  exec("CREATE TABLE PROC_LOG (A INTEGER, B INTEGER)");
  exec("INSERT INTO PROC_LOG (A, B) VALUES (1, 2)");
  // A colon inside quoted text is no parameter.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROC_LOG WHERE 'a:B' = 'a:B'"), "1");

  Query q("Query1", *conn);
  q.set_sql("SELECT A FROM PROC_LOG WHERE B = :B");
  // The scan finds :B in the SQL, so the value binds by name.
  q.set_param("B", int64_t{2});
  q.open();
  EXPECT_EQ(q.field_text("A"), "1");

  // Backends without procedure bodies skip the rest of this test.
  if (backend.colon_body_sql.empty()) GTEST_SKIP() << "no procedure bodies on " << backend.name;
  Query ddl("Query1", *conn);
  ddl.sql() = {backend.colon_body_sql};
  EXPECT_THROW(ddl.exec_sql(), DbError) << "with the scan on, :NUMBER is taken for a parameter";
  // With the scan off, :NUMBER is sent as written, the way exec sends all of its statements.
  ddl.set_param_check(false);
  ddl.exec_sql();  // sent unchanged, the body reaches the database as written
}

TEST_F(Conformance, StoredProcedureAndCommandObject) {
  if (backend.create_procedure_sql.empty()) GTEST_SKIP() << "no procedures on " << backend.name;
  exec("CREATE TABLE PROC_LOG (A INTEGER, B INTEGER)");
  data::Command create("cmdProc", *conn, {backend.create_procedure_sql});
  create.execute();
  // The second create fails because the procedure already exists.
  EXPECT_FALSE(create.execute_guarded()) << "a second create fails, and the guarded call swallows it";
  EXPECT_THROW(create.execute(), DbError);

  data::StoredProc proc("StoredProc1", *conn, "ADD_LOG");
  // B is set before A, against the declared order. The logged row 5, 7 shows that parameters are
  // matched by name, not position.
  proc.set_param("B", 7);
  proc.set_param("A", 5);
  proc.exec_proc();
  EXPECT_EQ(rows("SELECT A, B FROM PROC_LOG"), (Rows{{"5", "7"}}));

  // A procedure the database lacks is accepted at construction and fails only at exec_proc.
  data::StoredProc missing("StoredProc2", *conn, "NO_SUCH_PROC");
  EXPECT_THROW(missing.exec_proc(), DbError);
}

}  // namespace
}  // namespace bm::test
