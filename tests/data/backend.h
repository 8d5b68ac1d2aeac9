// A database backend under test: the conformance suite of the access layer runs against each.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"

namespace bm::test {

struct Backend {
  std::string name;  // "firebird", "odbc_sqlite", "standin"
  data::DriverKind kind;
  std::function<std::shared_ptr<data::Driver>()> make_driver;
  // Creates a fresh, empty database called `name` in the folder `dir` and returns the parameter
  // list that connects to it.
  std::function<std::vector<std::string>(const std::string& dir, const std::string& name)>
      create_database;
  // Turns the suite's generic column types into this database's words. The suite writes
  // INTEGER, SMALLINT, VARCHAR(n), NUMERIC(p,s), DOUBLE PRECISION, TIMESTAMP, BIGINT.
  std::function<std::string(const std::string& ddl)> ddl;
  // A stored procedure with integer inputs A and B that inserts (A, B) into table PROC_LOG(A, B);
  // the suite creates PROC_LOG first. Empty when the backend has no procedures.
  std::string create_procedure_sql;
  // A statement whose body contains ":NUMBER" and that runs only when sent unchanged (a
  // procedure body that uses a variable NUMBER). Empty when the backend has no such statements.
  std::string colon_body_sql;

  // Errors carry the database's own error code, and its SQLSTATE where the database gives one
  // (the embedded Firebird engine gives only its own codes).
  bool native_codes = true;
  bool sqlstates = true;

  // What the database holds at the edges of its types.
  bool numeric_by_storage = false;  // NUMERIC(9,4) takes what its 32-bit integer takes (Firebird)
  bool exact_64bit = false;         // NUMERIC(18,4) and BIGINT hold the whole 64-bit range
  bool exact_18_digits = false;     // NUMERIC(18,4) holds its 18 digits, BIGINT the 64-bit range
  std::string money_type;           // a money type: the 64-bit range with four decimals
  int earliest_year = 1;            // of a TIMESTAMP
  // Column types the suite cannot write generically; empty where the database has none.
  std::string text_blob_type, byte_blob_type;
  std::string octets_type;    // eight bytes, no code page
  std::string array_type;     // an array of three integers
  std::string identity_type;  // an integer key the database numbers itself
  // A trigger on STAMPED(ID, NAME, STAMP NOT NULL) that fills STAMP before an insert.
  std::string stamp_trigger_sql;
  // An expression over the text field CODE that fails while the row is read when CODE holds
  // bad_code, and gives the number otherwise.
  std::string failing_expression;
  std::string bad_code;
  bool names_unreadable_field = false;  // the copy job can tell which field of such a row fails
};

}  // namespace bm::test
