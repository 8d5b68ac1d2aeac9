/*
 * Runs one SQL batch over a fresh ODBC connection and, in driver order, lists each result's
 * diagnostic messages followed by its result set or row count, then disconnects. Handle wraps
 * allocating and freeing ODBC handles. messages drains the statement's diagnostics before each
 * result is read, and rows_of turns a result set into one line of text.
 */
#include "tests/wire/batch_events.h"

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>

namespace bm::test {

namespace {

struct Handle {
  SQLSMALLINT type;
  SQLHANDLE h = SQL_NULL_HANDLE;
  // Throws when allocation fails, so a Handle never holds a null handle; handles are freed in
  // reverse declaration order, which frees the statement before its connection and the connection
  // before its environment.
  Handle(SQLSMALLINT t, SQLHANDLE parent) : type(t) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(t, parent, &h))) throw std::runtime_error("SQLAllocHandle failed");
  }
  ~Handle() { SQLFreeHandle(type, h); }
};

void messages(SQLSMALLINT type, SQLHANDLE h, std::vector<std::string>& out) {
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0}, text[2048] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &len))) break;
    std::string s(reinterpret_cast<char*>(text));
    // FreeTDS puts its own name before the server's text: "[FreeTDS][SQL Server]text".
    size_t bracket = s.rfind(']');
    if (bracket != std::string::npos) s = s.substr(bracket + 1);
    // SQLSTATE class 01 is a warning, such as 01000 from PRINT, and is written as info; every
    // other class is written as error. Records are read from 1 until SQLGetDiagRec stops
    // succeeding.
    std::string kind = state[0] == '0' && state[1] == '1' ? "info " : "error ";
    out.push_back(kind + std::to_string(native) + " " + reinterpret_cast<char*>(state) + ": " + s);
  }
}

std::string rows_of(SQLHSTMT st, SQLSMALLINT columns) {
  std::string out = "rows:";
  bool first_row = true;
  while (SQL_SUCCEEDED(SQLFetch(st))) {
    out += first_row ? " " : " | ";
    first_row = false;
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      char buf[4096];
      SQLLEN ind = 0;
      SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind);
      if (c > 1) out += ", ";
      out += ind == SQL_NULL_DATA ? "NULL" : std::string(buf);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> batch_events(const std::string& connection, const std::string& sql) {
  Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  SQLSetEnvAttr(env.h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  Handle dbc(SQL_HANDLE_DBC, env.h);
  std::string cs = connection;
  auto at = cs.find("ClientCharset=");
  // The charset value, up to the next ';' or the end of the string, becomes UTF-8, so messages and
  // values arrive as UTF-8 whatever the caller's string asked for.
  if (at != std::string::npos) cs.replace(at, cs.find(';', at) - at, "ClientCharset=UTF-8");
  SQLRETURN rc = SQLDriverConnect(dbc.h, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                  nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) throw std::runtime_error("the connection failed");
  std::vector<std::string> events;
  {
    Handle st(SQL_HANDLE_STMT, dbc.h);
    std::string text = sql;
    rc = SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // Stops after 100 results at most. Messages are taken even when a result failed, which is how
    // a failing statement appears among the events.
    for (int results = 0; rc != SQL_NO_DATA && results < 100; ++results) {
      messages(SQL_HANDLE_STMT, st.h, events);
      if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(st.h, &columns);
        SQLLEN count = -1;
        if (columns > 0) events.push_back(rows_of(st.h, columns));
        else if (SQL_SUCCEEDED(SQLRowCount(st.h, &count)) && count >= 0) events.push_back("count: " + std::to_string(count));
      }
      rc = SQLMoreResults(st.h);
    }
  }
  SQLDisconnect(dbc.h);
  return events;
}

}  // namespace bm::test
