/*
 * Runs a T-SQL session over one SQLite connection. The constructor opens the database file,
 * configures the connection, loads the catalog and registers built-in and user scalar functions;
 * statements prepared here then execute against that connection. Transactions map onto SQLite
 * BEGIN, COMMIT and ROLLBACK, guarded by the explicit_tx_ flag, and nested savepoints are named
 * from a counter shared by savepoint(), release() and undo(). SQLite's error messages are
 * rewritten into SQL Server's wording and error kinds. Variables are read and written in the
 * innermost frame of frames_, whose first entry is the session's own top frame.
 */
#include "standin/standin_session.h"

#include "standin/error_numbers.h"
#include "standin/sqlite_values.h"
#include "standin/standin_statement.h"
#include "data/error.h"

namespace bm::data::standin {

// An owned statement is finalized; one that is not owned is only reset and unbound, so its owner
// can run it again. Either way the set returns to the empty, owned state.
void ResultSet::close() {
  if (stmt) {
    if (owned) sqlite3_finalize(stmt);
    else {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
  }
  stmt = nullptr;
  owned = true;
  pending = false;
  columns.clear();
  types.clear();
}

// Setting stmt to null after finalizing lets clear() be called again without finalizing twice.
void Plan::clear() {
  if (stmt) sqlite3_finalize(stmt);
  stmt = nullptr;
}

StandinSession::StandinSession(const std::string& file, const std::string& database,
                               const std::string& folder)
    : database_(database), folder_(folder), master_(iequals(database, "master")), catalog_(nullptr) {
  // Only master may be created when its file is missing; any other database must already exist, so
  // opening it never makes a new file.
  int flags = SQLITE_OPEN_READWRITE | (master_ ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed before
    // throwing.
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError("Cannot open database \"" + database + "\" requested by the login. The login failed.",
                  DbError::Kind::Connection);
  }
  // Waits up to 10 seconds on a lock held by another connection before a busy error is returned.
  sqlite3_busy_timeout(db_, 10000);
  // "x" is never a string in the SQL the translator writes: a missing column must fail.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Errors then carry SQLite's extended result codes rather than only the primary ones.
  sqlite3_extended_result_codes(db_, 1);
  // SQLite's Bloom filters on joins hash a text's bytes, so 'ABC ' never meets 'abc' although the
  // collation BM_CI finds them equal (as SQL Server's _CI_AS does): they are switched off.
  const int bloom_filter = 0x00080000, bloom_pulldown = 0x00100000;
  sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db_, bloom_filter | bloom_pulldown);
  register_functions(db_, this);
  catalog_ = Catalog(db_);
  // WAL lets readers go on while another connection writes; legacy_alter_table keeps a table
  // rename from rewriting references in other objects' SQL; foreign keys are not enforced by
  // SQLite.
  exec_sql(db_, "PRAGMA journal_mode=WAL; PRAGMA legacy_alter_table=ON; PRAGMA foreign_keys=OFF;");
  catalog_.ensure();
  // Each FN routine is registered under its lowercased name with one argument per newline in its
  // params text, so params holding two newlines gives a two-argument function.
  for (const auto& fn : catalog_.routines("FN")) {
    int n = 0;
    for (char c : fn.params) n += c == '\n';
    register_user_function(db_, this, lower(fn.name), n);
  }
  // top_ is marked as reporting and pushed as the first frame, so variable lookups through
  // frames_.back() reach top_ until a nested frame is pushed.
  top_.reports = true;
  frames_.push_back(&top_);
}

// An open explicit transaction is rolled back before closing; sqlite3_close_v2 defers the actual
// close until any remaining statements are finalized.
StandinSession::~StandinSession() {
  if (db_) {
    sqlite3_finalize(data_version_stmt_);
    if (explicit_tx_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }
}

std::unique_ptr<Statement> StandinSession::prepare(const std::string& sql) {
  return std::make_unique<StandinStatement>(*this, sql);
}

// Goes through the normal execute path; the result set and row count are discarded.
void StandinSession::allow_identity_insert(const std::string& table, bool on) {
  ResultSet result;
  int64_t rows = 0;
  execute("SET IDENTITY_INSERT " + quote_identifier(table) + (on ? " ON" : " OFF"), {}, result, nullptr, rows);
}

// Tokenizes with the session's quoted_identifier_ setting, so parameters are counted by the same
// token rules the statement is executed with.
size_t StandinSession::count_params(const std::string& sql) {
  size_t n = 0;
  for (const auto& t : tokenize(sql, quoted_identifier_)) n += t.kind == Token::Kind::Param;
  return n;
}

// Only one explicit transaction level exists: a second begin throws instead of nesting.
void StandinSession::begin() {
  if (explicit_tx_) throw DbError("A transaction is already active on this connection.");
  exec_sql(db_, "BEGIN");
  explicit_tx_ = true;
}

void StandinSession::commit() {
  if (!explicit_tx_)
    throw DbError("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
  // When COMMIT fails, fail_sqlite throws before the flag is cleared, so explicit_tx_ stays true
  // and the transaction can still be rolled back.
  int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail_sqlite(rc, "COMMIT");
  explicit_tx_ = false;
}

void StandinSession::rollback() {
  if (!explicit_tx_)
    throw DbError("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
  // The result of ROLLBACK is not checked; the flag is cleared in every case.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  explicit_tx_ = false;
}

void StandinSession::savepoint() {
  // Names follow nesting depth: the first savepoint is bm_s1, one opened inside it bm_s2.
  exec_sql(db_, "SAVEPOINT bm_s" + std::to_string(++savepoints_));
}

void StandinSession::release() {
  // The post-decrement names the innermost savepoint: with savepoints_ at 2, bm_s2 is released and
  // the counter drops to 1 before RELEASE runs.
  std::string name = "bm_s" + std::to_string(savepoints_--);
  int rc = sqlite3_exec(db_, ("RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail_sqlite(rc, "RELEASE");
}

void StandinSession::undo() {
  std::string name = "bm_s" + std::to_string(savepoints_--);
  // ROLLBACK TO undoes the work but leaves the savepoint on SQLite's stack; the RELEASE after it
  // removes it, keeping SQLite's stack in step with savepoints_.
  sqlite3_exec(db_, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
}

DbError sqlite_error(const std::string& msg, const std::string& database, const std::string& context);

namespace {

// msg must begin with prefix; each caller checks it with starts() first.
std::string after(const std::string& msg, const std::string& prefix) {
  return msg.substr(prefix.size());
}

// SQLite from 3.41 on quotes the name and adds a hint: `"x" - should this be a string literal in
// single-quotes?`. The name alone is what SQL Server's message holds.
std::string last_part(std::string name) {
  const std::string hint = " - should this be a string literal in single-quotes?";
  if (name.size() > hint.size() && name.compare(name.size() - hint.size(), hint.size(), hint) == 0)
    name.resize(name.size() - hint.size());
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  // Only the last dotted part is kept: 'main.t.c' gives 'c', '"dbo.t"' gives 't'.
  auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// rfind starting at position 0 can only match at the start, which makes this a prefix test.
bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

DbError sqlite_error_text(const std::string& msg, const std::string& database, const std::string& context) {
  return numbered(sqlite_error(msg, database, context));
}

// Checks run in order and the first match wins. Messages already in SQL Server's wording keep
// their text and only gain a kind; SQLite's own messages are rewritten; anything unmatched passes
// through as a plain error.
DbError sqlite_error(const std::string& msg, const std::string& database, const std::string& context) {
  using K = DbError::Kind;
  if (starts(msg, "Violation of PRIMARY KEY") || starts(msg, "Violation of UNIQUE KEY") ||
      starts(msg, "Cannot insert duplicate key"))
    return DbError(msg, K::KeyViolation);
  if (starts(msg, "String or binary data would be truncated") || starts(msg, "Arithmetic overflow") ||
      starts(msg, "Conversion failed") || starts(msg, "Error converting") ||
      starts(msg, "The conversion of a varchar"))
    return DbError(msg, K::ValueProblem);
  if (starts(msg, "no such table: "))
    return DbError("Invalid object name '" + last_part(after(msg, "no such table: ")) + "'.");
  if (starts(msg, "no such column: "))
    return DbError("Invalid column name '" + last_part(after(msg, "no such column: ")) + "'.");
  if (starts(msg, "ambiguous column name: "))
    return DbError("Ambiguous column name '" + last_part(after(msg, "ambiguous column name: ")) + "'.");
  // 'table t has no column named x' ends with the name, so the text after the last space is taken.
  if (msg.find(" has no column named ") != std::string::npos)
    return DbError("Invalid column name '" + msg.substr(msg.rfind(' ') + 1) + "'.");
  if (starts(msg, "NOT NULL constraint failed: ")) {
    // 'NOT NULL constraint failed: orders.qty' splits at the first dot into table 'orders' and
    // column 'qty'; the verb is UPDATE when context starts with it, otherwise INSERT.
    std::string tc = after(msg, "NOT NULL constraint failed: ");
    auto dot = tc.find('.');
    std::string table = tc.substr(0, dot), col = tc.substr(dot + 1);
    std::string verb = starts(context, "UPDATE") ? "UPDATE" : "INSERT";
    return DbError("Cannot insert the value NULL into column '" + col + "', table '" + database + ".dbo." +
                       table + "'; column does not allow nulls. " + verb + " fails.",
                   K::ValueProblem);
  }
  if (starts(msg, "UNIQUE constraint failed: "))
    return DbError("Cannot insert duplicate key row in object. The duplicate key is " +
                       after(msg, "UNIQUE constraint failed: ") + ".",
                   K::KeyViolation);
  if (starts(msg, "CHECK constraint failed: ")) {
    std::string verb = starts(context, "UPDATE") ? "UPDATE" : "INSERT";
    return DbError("The " + verb + " statement conflicted with the CHECK constraint \"" +
                   after(msg, "CHECK constraint failed: ") + "\". The conflict occurred in database \"" +
                   database + "\".");
  }
  if (msg.find("syntax error") != std::string::npos) {
    // The text between the first and last double quote is quoted, e.g. 'near "FROM": syntax error'
    // gives FROM; a message without quotes quotes the context instead.
    auto q1 = msg.find('"'), q2 = msg.rfind('"');
    if (q1 != std::string::npos && q2 > q1)
      return DbError("Incorrect syntax near '" + msg.substr(q1 + 1, q2 - q1 - 1) + "'.");
    return DbError("Incorrect syntax near '" + context + "'.");
  }
  if (msg.find("because it is a view") != std::string::npos)
    return DbError("The SQL Server stand-in cannot emulate changes made through a view.");
  if (starts(msg, "misuse of aggregate"))
    return DbError("An aggregate may not appear in this place of the statement (" + msg + ").");
  return DbError(msg);
}

void StandinSession::fail_sqlite(int rc, const std::string& context) {
  (void)rc;
  throw sqlite_error_text(sqlite3_errmsg(db_), database_, context);
}

namespace {
// "dbo.[t]" -> "t"
std::string plain_name(const std::string& name) {
  Tokens t = tokenize(name);
  std::string last = name;
  // The last name token wins, so schema prefixes and brackets drop; with no name token the input
  // comes back unchanged.
  for (const auto& tok : t)
    if (tok.is_name()) last = tok.text;
  return last;
}
}  // namespace

// Tables come from the catalog with declared types, nullability, defaults, identity and primary
// key. A view has no such definition, so its columns are taken from an empty SELECT over it; an
// unknown name throws SQL Server's invalid object error.
TableInfo StandinSession::describe_table(const std::string& qualified) {
  std::string table = plain_name(qualified);
  TableInfo info;
  auto def = catalog_.table(table);
  if (!def) {
    if (catalog_.object_kind(table) == "V") {
      ResultSet rs;
      int64_t rows = 0;
      // WHERE 1 = 0 returns no rows but still reports the view's columns.
      execute("SELECT * FROM [" + table + "] WHERE 1 = 0", {}, rs, nullptr, rows);
      info.name = table;
      info.columns = rs.columns;
      return info;
    }
    throw DbError("Invalid object name '" + table + "'.");
  }
  info.name = def->name;
  for (const auto& c : def->columns) {
    ColumnInfo ci;
    ci.name = c.name;
    describe_type(c.type, ci);
    ci.nullable = c.nullable;
    ci.has_default = !c.default_tsql.empty();
    ci.identity = c.identity;
    info.columns.push_back(ci);
  }
  if (auto* pk = def->primary_key())
    for (const auto& col : pk->columns) info.primary_key.push_back(def->column(col)->name);
  return info;
}

void StandinSession::call_procedure(const std::string& name,
                                    const std::vector<std::pair<std::string, Value>>& params) {
  std::map<std::string, Value> args;
  // Names are lowercased and given a leading @ when it is missing, so 'Qty' and '@qty' address one
  // parameter; a later duplicate overwrites an earlier one.
  for (const auto& [n, v] : params) args[lower(n.rfind('@', 0) == 0 ? n : "@" + n)] = v;
  auto proc = catalog_.routine(plain_name(name));
  // Only routines of kind P can be called; a function with that name is reported as not found.
  if (!proc || proc->kind != "P") throw DbError("Could not find stored procedure '" + name + "'.");
  int64_t rows = 0;
  // warnings_ is emptied so that it holds only what this call raises.
  warnings_.clear();
  try {
    run_procedure(*proc, args, rows);
  } catch (const DbError& e) {
    throw numbered(e);
  }
}

Value StandinSession::get_variable(const std::string& name) {
  std::string n = lower(name);
  // @@ROWCOUNT, @@ERROR and @@TRANCOUNT come from session state (@@ERROR always 0, @@TRANCOUNT 0
  // or 1); any other name is looked up in the innermost frame only.
  if (n == "@@rowcount") return last_rowcount_;
  if (n == "@@error") return int64_t{0};
  if (n == "@@trancount") return int64_t{explicit_tx_ ? 1 : 0};
  auto& vars = frames_.back()->vars;
  auto it = vars.find(n);
  if (it == vars.end()) throw DbError("Must declare the scalar variable \"" + name + "\".");
  return it->second.value;
}

bool StandinSession::numeric_variable(const std::string& name) const {
  const auto& vars = frames_.back()->vars;
  auto it = vars.find(lower(name));
  // An undeclared name counts as not numeric instead of throwing.
  if (it == vars.end()) return false;
  auto f = it->second.type.family();
  return f == SqlType::Family::Integer || f == SqlType::Family::Decimal || f == SqlType::Family::Float;
}

void StandinSession::set_variable(const std::string& name, const Value& v) {
  auto& vars = frames_.back()->vars;
  auto it = vars.find(lower(name));
  if (it == vars.end()) throw DbError("Must declare the scalar variable \"" + name + "\".");
  // The value is first converted to the variable's declared type; when store_value reports an
  // error, the old value is kept and the error is thrown as a value problem.
  Stored st = store_value(v, it->second.type);
  if (!st.error.empty()) throw DbError(st.error, DbError::Kind::ValueProblem);
  it->second.value = st.value;
}

std::optional<int64_t> StandinSession::object_id(const std::string& name, const std::string& type) {
  // 'dbo.[Orders]' becomes 'Orders': the last dotted part, with one pair of brackets removed. A
  // non-empty type must match the object's kind case-insensitively, or the result is nullopt.
  std::string n = name;
  auto dot = n.rfind('.');
  if (dot != std::string::npos) n = n.substr(dot + 1);
  if (n.size() > 2 && n.front() == '[' && n.back() == ']') n = n.substr(1, n.size() - 2);
  if (!type.empty() && !iequals(catalog_.object_kind(n), type)) return std::nullopt;
  return catalog_.object_id(n);
}

void StandinSession::warning(const std::string& text) {
  // Only consecutive repeats are dropped: A, A, B, A records A, B, A.
  if (warnings_.empty() || warnings_.back() != text) warnings_.push_back(text);
}

}  // namespace bm::data::standin
