/*
 * Opens one ODBC connection and runs its transactions. open_link allocates the environment and
 * connection handles, connects without a prompt and then sends the dialect's session options.
 * begin, commit and rollback either switch autocommit and end the transaction with SQLEndTran,
 * when the dialect has no statement text for them, or run that text through exec. Every operation
 * calls free_wire first, so rows still being read are taken into memory before anything else is
 * sent. OdbcSession forwards to the shared Link and builds OdbcStatements on it.
 */
#include "data/drivers/odbc/odbc_session.h"

#include <cstdint>

#include "data/drivers/odbc/odbc_statement.h"

namespace bm::data::odbc {

// Runs only after a successful connect; rollback errors are swallowed because a destructor must
// not throw, and the Handle members free dbc before env afterwards, in reverse order of
// declaration.
Link::~Link() {
  if (!connected) return;
  if (in_transaction) {
    try {
      rollback();
    } catch (const DbError&) {
      // The connection is going anyway; the server undoes what was not committed.
    }
  }
  SQLDisconnect(dbc.get());
}

// ODBC passes integer attributes inside the pointer argument; a failed set is ignored.
void Link::limit_time(SQLHSTMT stmt) const {
  // A driver that cannot time statements runs them without a limit.
  if (options.query_timeout_seconds > 0)
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(options.query_timeout_seconds)), 0);
}

// Each call uses a fresh statement handle, which the Handle frees on return or throw.
void Link::exec(const std::string& sql_text) {
  free_wire();
  Handle stmt(SQL_HANDLE_STMT, dbc.get());
  limit_time(stmt.get());
  std::string text = to_client(sql_text, cp());
  SQLRETURN rc = SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                               static_cast<SQLINTEGER>(text.size()));
  check(rc, stmt, cp(), "SQLExecDirect");
  // SQL Server reports an error of a later statement of a batch only with its own result.
  while ((rc = SQLMoreResults(stmt.get())) != SQL_NO_DATA) check(rc, stmt, cp(), "SQLMoreResults");
}

namespace {

void set_autocommit(Link& link, bool on) {
  SQLRETURN rc = SQLSetConnectAttr(link.dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(
                                       on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                   SQL_IS_UINTEGER);
  check(rc, link.dbc, link.cp(), "SQLSetConnectAttr(AUTOCOMMIT)");
}

void end_transaction(Link& link, SQLSMALLINT how) {
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, link.dbc.get(), how);
  check(rc, link.dbc, link.cp(), "SQLEndTran");
}

}  // namespace

// A dialect without begin text turns autocommit off, so the driver opens the transaction with the
// next statement; the flag is set only after that succeeds, so a failed begin leaves the link
// outside a transaction.
void Link::begin() {
  if (in_transaction) throw DbError("A transaction is already active");
  free_wire();
  if (sql().begin.empty()) {
    set_autocommit(*this, false);
  } else {
    exec(sql().begin);
  }
  in_transaction = true;
}

void Link::commit() {
  if (!in_transaction) return;
  free_wire();
  // Cleared before committing, so the link counts as outside a transaction whether the commit
  // works or not, and a second commit or the destructors do nothing more.
  in_transaction = false;
  try {
    if (sql().commit.empty()) {
      end_transaction(*this, SQL_COMMIT);
      // Autocommit goes back on, so later statements commit one by one again.
      set_autocommit(*this, true);
    } else {
      exec(sql().commit);
    }
  } catch (const DbError&) {
    // Whatever the commit left behind is undone, so that the session is usable again.
    try {
      if (sql().rollback.empty()) {
        end_transaction(*this, SQL_ROLLBACK);
        set_autocommit(*this, true);
      } else {
        exec(sql().rollback);
      }
    } catch (const DbError&) {
    }
    // The commit's own error is rethrown; a rollback error is dropped.
    throw;
  }
}

void Link::rollback() {
  if (!in_transaction) return;
  free_wire();
  // Cleared first, so a failing rollback is not retried by ~Link or ~OdbcSession.
  in_transaction = false;
  if (sql().rollback.empty()) {
    end_transaction(*this, SQL_ROLLBACK);
    set_autocommit(*this, true);
  } else {
    exec(sql().rollback);
  }
}

std::shared_ptr<Link> open_link(const Options& options, const std::string& connection_string,
                                const std::string& where) {
  auto link = std::make_shared<Link>();
  link->options = options;
  link->env = Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  // The ODBC version must be set on the environment before a connection handle is allocated from
  // it; the result is ignored.
  SQLSetEnvAttr(link->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  link->dbc = Handle(SQL_HANDLE_DBC, link->env.get());
  // Zero or a negative value leaves the driver's own login timeout.
  if (options.login_timeout_seconds > 0) {
    SQLSetConnectAttr(link->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(options.login_timeout_seconds)),
                      SQL_IS_UINTEGER);
  }
  std::string text;
  try {
    // to_client may throw for a connection string the code page cannot carry; it is reported as a
    // connection error.
    text = to_client(connection_string, options.code_page);
  } catch (const DbError& e) {
    throw with_headline("无法连接到" + where, DbError(e.what(), DbError::Kind::Connection));
  }
  // Receives the completed connection string, which is not used afterwards.
  SQLCHAR out[1024];
  SQLSMALLINT out_len = 0;
  SQLRETURN rc = SQLDriverConnect(link->dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                  static_cast<SQLSMALLINT>(text.size()), out, sizeof out, &out_len,
                                  SQL_DRIVER_NOPROMPT);
  if (!succeeded(rc)) {
    Diagnostics d = read_diagnostics(SQL_HANDLE_DBC, link->dbc.get(), options.code_page);
    throw with_headline("无法连接到" + where,
                        DbError(d.empty() ? std::string("the ODBC driver gave no reason") : d.text,
                                DbError::Kind::Connection, d.native, d.sqlstate));
  }
  // Set before the session options, so that when they fail and the link is destroyed, ~Link still
  // disconnects.
  link->connected = true;
  try {
    for (const std::string& option : link->sql().session_options) link->exec(option);
  } catch (const DbError& e) {
    throw with_headline("已连接到" + where + "，但无法设置会话", DbError(e.what(), DbError::Kind::Connection));
  }
  return link;
}

// Statements keep the Link alive after the session, so an open transaction is undone here, when
// the session ends, not when its last statement goes.
OdbcSession::~OdbcSession() {
  if (link_->in_transaction) {
    try {
      link_->rollback();
    } catch (const DbError&) {
    }
  }
}

std::unique_ptr<Statement> OdbcSession::prepare(const std::string& sql) {
  return std::make_unique<OdbcStatement>(link_, sql);
}

// Example: params ("A", 1) and ("@B", "x") give "exec name @A=?, @B=?" with values [1, "x"]; no
// params gives "exec name".
void OdbcSession::call_procedure(const std::string& name,
                                 const std::vector<std::pair<std::string, Value>>& params) {
  if (!link_->sql().procedures)
    throw DbError("stored procedures are not supported by this database");
  // "exec name @A=?, @B=?": parameters by name, so their order does not matter.
  std::string sql = "exec " + name;
  std::vector<Value> values;
  for (const auto& [param, value] : params) {
    sql += values.empty() ? " " : ", ";
    sql += (param.rfind('@', 0) == 0 ? "" : "@") + param + "=?";
    values.push_back(value);
  }
  OdbcStatement statement(link_, sql);
  statement.execute(values);
  // Rows the procedure returned are discarded and the connection is freed for the next statement.
  statement.close_cursor();
}

std::string OdbcSession::quote_identifier(const std::string& name) const {
  return quote_name(link_->options.dialect, name);
}

void OdbcSession::allow_identity_insert(const std::string& table, bool on) {
  // Other databases take explicit values into their automatic keys without being asked.
  if (link_->options.dialect != Dialect::SqlServer) return;
  link_->exec("SET IDENTITY_INSERT " + quote_identifier(table) + (on ? " ON" : " OFF"));
}

}  // namespace bm::data::odbc
