// The conformance suite through the ODBC driver, FreeTDS and the TDS server over the stand-in:
// the path a big-customer database takes in production. Run by over_tds.sh, which starts the
// server and sets BOOKMOVE_TEST_SQLSERVER to its "master" database.
#include <cstdlib>
#include <regex>
#include <stdexcept>

#include "data/drivers/odbc/odbc_driver.h"
#include "tests/data/backend.h"

namespace bm::test {

namespace {

std::string server_for(const std::string& database) {
  const char* cs = std::getenv("BOOKMOVE_TEST_SQLSERVER");
  if (!cs || !*cs) throw std::runtime_error("BOOKMOVE_TEST_SQLSERVER is not set (run through over_tds.sh)");
  return std::regex_replace(std::string(cs), std::regex("DATABASE=[^;]*"), "DATABASE=" + database);
}

void run(data::Session& s, const std::string& sql) { s.prepare(sql)->execute({}); }

}  // namespace

Backend conformance_backend() {
  Backend b;
  b.name = "odbc_tds";
  b.kind = data::DriverKind::MSSQL;
  b.make_driver = [] { return data::odbc::make_driver(); };
  b.create_database = [](const std::string&, const std::string& name) {
    auto master = data::odbc::make_driver()->connect({"ODBC CONNECT=" + server_for("master")});
    try {
      run(*master, "DROP DATABASE " + name);
    } catch (const data::DbError&) {
    }
    run(*master, "CREATE DATABASE " + name);
    return std::vector<std::string>{"ODBC CONNECT=" + server_for(name)};
  };
  // As on the stand-in in-process: the suite's VARCHAR(n) holds n characters (nvarchar).
  b.ddl = [](const std::string& sql) {
    std::string s = std::regex_replace(sql, std::regex("(^|[^N])VARCHAR\\("), "$1nvarchar(");
    s = std::regex_replace(s, std::regex("DOUBLE PRECISION"), "float");
    return std::regex_replace(s, std::regex("TIMESTAMP"), "datetime");
  };
  b.create_procedure_sql = "CREATE PROCEDURE ADD_LOG @A int, @B int AS INSERT INTO PROC_LOG (A, B) VALUES (@A, @B)";
  // The server sends SQL Server's message numbers; FreeTDS derives the SQLSTATE from them.
  b.native_codes = b.sqlstates = true;
  b.exact_18_digits = true;
  b.money_type = "money";
  b.earliest_year = 1753;
  b.text_blob_type = "text";
  b.byte_blob_type = "image";
  b.octets_type = "binary(8)";
  b.identity_type = "int IDENTITY(1,1)";
  b.failing_expression = "CONVERT(int, CODE)";
  b.bad_code = "x7";
  return b;
}

}  // namespace bm::test
