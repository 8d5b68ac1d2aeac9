// The conformance suite on the embedded Firebird engine, in a dialect 1 database as the
// standard edition has.
#include <regex>

#include "data/drivers/firebird/fb_driver.h"
#include "tests/data/backend.h"

namespace bm::test {

void firebird_types(Backend& b);

Backend conformance_backend() {
  Backend b;
  b.name = "firebird";
  b.kind = data::DriverKind::INTRBASE;
  b.make_driver = [] { return data::firebird::make_driver(); };
  b.create_database = [](const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name + ".fdb";
    data::firebird::create_database(path, 1, "GBK");
    return data::profiles::file_profile(path);
  };
  // Dialect 1 has no TIMESTAMP keyword: its DATE holds a date and a time.
  b.ddl = [](const std::string& sql) { return std::regex_replace(sql, std::regex("TIMESTAMP"), "DATE"); };
  b.create_procedure_sql =
      "CREATE PROCEDURE ADD_LOG (A INTEGER, B INTEGER) AS BEGIN INSERT INTO PROC_LOG (A, B) "
      "VALUES (:A, :B); END";
  b.colon_body_sql =
      "CREATE PROCEDURE SET_NUMBER (NUMBER INTEGER) AS BEGIN UPDATE PROC_LOG SET B = :NUMBER; END";
  firebird_types(b);
  return b;
}

}  // namespace bm::test

// Firebird only: a stored procedure's parameters come from the catalogue, once per connection.
// A re-apply calls one procedure per document line; each call must not cost catalogue queries.
#include "data/drivers/firebird/fb_session.h"
#include "data/stored_proc.h"
#include "tests/data/conformance.h"

namespace bm::test {
namespace {

TEST_F(Conformance, AProcedureIsDescribedOncePerConnectionAndAgainWhenReplaced) {
  exec("CREATE TABLE PROC_LOG (A INTEGER, B INTEGER)");
  exec(backend.create_procedure_sql);
  auto& session = dynamic_cast<data::firebird::FbSession&>(conn->session());
  data::StoredProc proc("StoredProc1", *conn, "ADD_LOG");
  proc.set_param("A", 1);
  proc.set_param("B", 2);

  int64_t before = session.catalog_queries();
  proc.exec_proc();
  int64_t described = session.catalog_queries();
  EXPECT_GT(described, before) << "the first call reads the parameters from the catalogue";
  for (int i = 0; i < 5; ++i) proc.exec_proc();
  data::StoredProc same("StoredProc2", *conn, "add_log");  // another component, the name in other case
  same.set_param("a", 3);
  same.exec_proc();
  EXPECT_EQ(session.catalog_queries(), described) << "later calls on this connection describe nothing";
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROC_LOG"), "7");

  // The procedure replaced on this connection with another parameter: a call naming it reads the
  // parameters again instead of refusing it.
  exec("DROP PROCEDURE ADD_LOG");
  exec("CREATE PROCEDURE ADD_LOG (A INTEGER, B INTEGER, C INTEGER) AS BEGIN INSERT INTO PROC_LOG (A, B) "
       "VALUES (:A, :C); END");
  data::StoredProc replaced("StoredProc3", *conn, "ADD_LOG");
  replaced.set_param("A", 8);
  replaced.set_param("C", 9);
  replaced.exec_proc();
  EXPECT_GT(session.catalog_queries(), described);
  EXPECT_EQ(rows("SELECT A, B FROM PROC_LOG WHERE A = 8"), (Rows{{"8", "9"}}));
  data::StoredProc wrong("StoredProc5", *conn, "ADD_LOG");
  wrong.set_param("D", 1);
  EXPECT_THROW(wrong.exec_proc(), data::DbError);

  // A call that fails forgets the description: gone, then back with its old parameters.
  exec("DROP PROCEDURE ADD_LOG");
  EXPECT_THROW(proc.exec_proc(), data::DbError);
  exec(backend.create_procedure_sql);
  proc.exec_proc();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROC_LOG"), "9");

  // Another connection describes for itself.
  data::Connection other("other", conn->kind(), conn->params());
  auto& other_session = dynamic_cast<data::firebird::FbSession&>(other.session());
  int64_t fresh = other_session.catalog_queries();
  data::StoredProc there("StoredProc4", other, "ADD_LOG");
  there.set_param("A", 10);
  there.exec_proc();
  EXPECT_GT(other_session.catalog_queries(), fresh);
}

}  // namespace
}  // namespace bm::test
