// The conformance suite on the embedded Firebird engine, in a dialect 3 database: 64-bit exact
// numbers, quoted names that keep their case.
#include "data/drivers/firebird/fb_driver.h"
#include "tests/data/backend.h"

namespace bm::test {

void firebird_types(Backend& b);

Backend conformance_backend() {
  Backend b;
  b.name = "firebird3";
  b.kind = data::DriverKind::INTRBASE;
  b.make_driver = [] { return data::firebird::make_driver(); };
  b.create_database = [](const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name + ".fdb";
    data::firebird::create_database(path, 3, "GBK");
    return data::profiles::file_profile(path);
  };
  b.ddl = [](const std::string& sql) { return sql; };
  b.create_procedure_sql =
      "CREATE PROCEDURE ADD_LOG (A INTEGER, B INTEGER) AS BEGIN INSERT INTO PROC_LOG (A, B) "
      "VALUES (:A, :B); END";
  b.colon_body_sql =
      "CREATE PROCEDURE SET_NUMBER (NUMBER INTEGER) AS BEGIN UPDATE PROC_LOG SET B = :NUMBER; END";
  firebird_types(b);
  b.exact_64bit = true;
  return b;
}

}  // namespace bm::test
