/*
 * Keeps the definitions of tables (columns, keys, checks, identity counters) and routines in
 * SQLite bookkeeping tables named bm_*, and exposes them through views shaped like SQL Server's
 * sysobjects, sys.columns and sys.default_constraints. The other methods read and write the tables
 * that ensure creates. Query wraps one prepared statement, and every read and write here goes
 * through it. save_table rewrites all of a table's rows, and create_table_sql builds its SQLite
 * CREATE TABLE text. rebuild_helpers drops and recreates the '$'-named indexes and triggers that
 * enforce keys and IGNORE_DUP_KEY, bring values to their stored form, and number identity columns.
 */
#include "standin/catalog.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "data/error.h"

namespace bm::data::standin {

namespace {

// Owns one prepared statement and finalizes it on destruction; a failed prepare throws DbError
// prefixed "catalog: ". Bind positions start at 1 and column positions at 0, as in SQLite.
class Query {
 public:
  Query(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      throw DbError(std::string("catalog: ") + sqlite3_errmsg(db));
  }
  ~Query() { sqlite3_finalize(stmt_); }
  Query& bind(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the bound string need not outlive the call.
    sqlite3_bind_text(stmt_, i, s.c_str(), -1, SQLITE_TRANSIENT);
    return *this;
  }
  Query& bind(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // Returns true for each row and false at the end; any other result code throws DbError carrying
  // the connection's message.
  bool next() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw DbError(std::string("catalog: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    return false;
  }
  // Steps to completion and discards any rows; used for INSERT, UPDATE and DELETE.
  void run() { while (next()) {} }
  std::string text(int c) const {
    // A NULL column reads as an empty string, so callers cannot tell NULL from ''.
    auto* p = sqlite3_column_text(stmt_, c);
    return p ? reinterpret_cast<const char*>(p) : "";
  }
  int64_t integer(int c) const { return sqlite3_column_int64(stmt_, c); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Each name is passed through sql_name and preceded by `prefix`: {"a","b"} with "NEW." gives the
// quoted a and b, each after "NEW.", joined by ", ".
std::string join_names(const std::vector<std::string>& cols, const std::string& prefix = "") {
  std::string out;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) out += ", ";
    out += prefix + sql_name(cols[i]);
  }
  return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  // Empty pieces are dropped, so "a\n\nb" gives {"a","b"} and "" gives an empty vector.
  while (std::getline(in, cur, sep))
    if (!cur.empty()) out.push_back(cur);
  return out;
}

// The counterpart of split: key column lists are stored joined with '\n'.
std::string join(const std::vector<std::string>& v, char sep) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += sep;
    out += v[i];
  }
  return out;
}

}  // namespace

// sqlite3_exec runs every statement in the text. The error text is copied before sqlite3_free, and
// "error" is used when SQLite gave none.
void exec_sql(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    throw DbError(msg);
  }
}

namespace {

// The first `n` characters of UTF-8 text.
std::string first_chars(const std::string& s, size_t n) {
  // The character length is taken from the lead byte: below 0x80 one byte, below 0xE0 two, below
  // 0xF0 three, otherwise four. For "héllo" with n = 2, 'h' adds 1 and 'é' adds 2, giving "hé".
  // The min clips a sequence cut short at the end.
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return s.substr(0, std::min(i, s.size()));
}

}  // namespace

// SQL Server's own pattern: DF__, the table's first nine characters, the column's first five, and
// eight hexadecimal digits of its own (here a hash of the two names).
std::string default_constraint_name(const std::string& table, const std::string& column) {
  // 32-bit FNV-1a over the lowercased "table.column", so the digits do not depend on how the names
  // are cased.
  uint32_t h = 2166136261u;
  for (char c : lower(table) + "." + lower(column)) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  static const char* hex = "0123456789ABCDEF";
  std::string digits(8, '0');
  // Fills the digits from the right, one nibble at a time, giving eight uppercase hex digits.
  for (int k = 7; k >= 0; --k, h >>= 4) digits[static_cast<size_t>(k)] = hex[h & 15];
  // For table "Customers" and column "Balance" this gives "DF__Customers__Balan__" followed by the
  // eight digits.
  return "DF__" + first_chars(table, 9) + "__" + first_chars(column, 5) + "__" + digits;
}

std::string index_sqlite_name(const std::string& table, const std::string& index) {
  // The '$' marks the index as a helper, and rebuild_helpers finds helpers to drop by matching
  // '%$%'.
  return lower(table) + "$" + lower(index);
}

// Case-insensitive; returns the first matching column, or null when none matches.
const ColumnDef* TableDef::column(const std::string& n) const {
  for (auto& c : columns)
    if (iequals(c.name, n)) return &c;
  return nullptr;
}

const ColumnDef* TableDef::identity() const {
  for (auto& c : columns)
    if (c.identity) return &c;
  return nullptr;
}

// Returns the first key of kind "PK", or null.
const KeyDef* TableDef::primary_key() const {
  for (auto& k : keys)
    if (k.kind == "PK") return &k;
  return nullptr;
}

// Every statement uses IF NOT EXISTS, so ensure can run on each open. COLLATE NOCASE makes every
// lookup by name ignore case.
void Catalog::ensure() {
  exec_sql(db_,
           "CREATE TABLE IF NOT EXISTS bm_tables(name TEXT PRIMARY KEY COLLATE NOCASE, id INTEGER);"
           "CREATE TABLE IF NOT EXISTS bm_columns(tbl TEXT COLLATE NOCASE, ord INT, name TEXT COLLATE NOCASE,"
           " type TEXT, nullable INT, is_identity INT, seed INT, incr INT, default_tsql TEXT,"
           " default_sqlite TEXT, PRIMARY KEY(tbl, name));"
           "CREATE TABLE IF NOT EXISTS bm_keys(tbl TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, kind TEXT,"
           " is_unique INT, ignore_dup INT, cols TEXT, PRIMARY KEY(tbl, name));"
           "CREATE TABLE IF NOT EXISTS bm_checks(tbl TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, expr TEXT);"
           "CREATE TABLE IF NOT EXISTS bm_identity(tbl TEXT PRIMARY KEY COLLATE NOCASE, last INT, used INT);"
           "CREATE TABLE IF NOT EXISTS bm_routines(name TEXT PRIMARY KEY COLLATE NOCASE, kind TEXT,"
           " tbl TEXT COLLATE NOCASE, events TEXT, params TEXT, returns TEXT, body TEXT, enabled INT,"
           " id INTEGER);"
           // SQL Server's compatibility view of the objects of a database: tables 'U', views 'V',
           // procedures 'P', functions 'FN', triggers 'TR'.
           "CREATE VIEW IF NOT EXISTS sysobjects AS"
           " SELECT name, id, 'U' AS xtype, 'U' AS type FROM bm_tables"
           " UNION ALL SELECT name, id, kind, kind FROM bm_routines;");
  // Databases written before DEFAULT constraints had names get the column; their defaults are
  // named when the table is next saved.
  bool named_defaults = false;
  {
    Query q(db_, "SELECT 1 FROM pragma_table_info('bm_columns') WHERE name = 'default_name'");
    named_defaults = q.next();
  }
  // This must come before the views below, which read c.default_name. There a default's object id
  // for table id 1007 and the column with ord 2 is 1007 * 4096 + 3 = 4124675.
  if (!named_defaults) exec_sql(db_, "ALTER TABLE bm_columns ADD COLUMN default_name TEXT");
  // SQL Server's catalog views that scripts read to find what the server named: the columns of
  // the tables, and the DEFAULT constraints with the column each belongs to. A DEFAULT's object
  // id is made of its table's id and the column's place.
  exec_sql(db_,
           "CREATE VIEW IF NOT EXISTS \"sys.columns\" AS"
           " SELECT t.id AS object_id, c.name AS name, c.ord + 1 AS column_id, c.nullable AS is_nullable,"
           " c.is_identity AS is_identity,"
           " CASE WHEN ifnull(c.default_name, '') = '' THEN 0 ELSE t.id * 4096 + c.ord + 1 END AS default_object_id"
           " FROM bm_columns c JOIN bm_tables t ON t.name = c.tbl;"
           "CREATE VIEW IF NOT EXISTS \"sys.default_constraints\" AS"
           " SELECT c.default_name AS name, t.id * 4096 + c.ord + 1 AS object_id, t.id AS parent_object_id,"
           " 'D' AS type, 'DEFAULT_CONSTRAINT' AS type_desc, c.ord + 1 AS parent_column_id"
           " FROM bm_columns c JOIN bm_tables t ON t.name = c.tbl WHERE ifnull(c.default_name, '') <> '';");
}

// Returns nullopt only when bm_tables has no row for the name. Columns come back in ord order, and
// keys and checks in the order they were inserted.
std::optional<TableDef> Catalog::table(const std::string& name) const {
  TableDef def;
  {
    Query q(db_, "SELECT name FROM bm_tables WHERE name = ?");
    q.bind(1, name);
    if (!q.next()) return std::nullopt;
    // The stored spelling of the name is used, not the caller's, because the lookup ignores case.
    def.name = q.text(0);
  }
  {
    Query q(db_,
            "SELECT name, type, nullable, is_identity, seed, incr, default_tsql, default_sqlite,"
            " default_name FROM bm_columns WHERE tbl = ? ORDER BY ord");
    q.bind(1, name);
    while (q.next()) {
      ColumnDef c;
      c.name = q.text(0);
      c.type = type_from_text(q.text(1));
      c.nullable = q.integer(2) != 0;
      c.identity = q.integer(3) != 0;
      c.seed = q.integer(4);
      c.increment = q.integer(5);
      c.default_tsql = q.text(6);
      c.default_sqlite = q.text(7);
      c.default_name = q.text(8);
      // Rows written before defaults had names have an empty default_name. The name is derived
      // here the same way save_table derives it.
      if (!c.default_tsql.empty() && c.default_name.empty()) c.default_name = default_constraint_name(def.name, c.name);
      def.columns.push_back(std::move(c));
    }
  }
  {
    Query q(db_, "SELECT name, kind, is_unique, ignore_dup, cols FROM bm_keys WHERE tbl = ? ORDER BY rowid");
    q.bind(1, name);
    while (q.next()) {
      KeyDef k;
      k.name = q.text(0);
      k.table = def.name;
      k.kind = q.text(1);
      k.unique = q.integer(2) != 0;
      k.ignore_dup = q.integer(3) != 0;
      // Key columns are stored joined with '\n'.
      k.columns = split(q.text(4), '\n');
      def.keys.push_back(std::move(k));
    }
  }
  {
    Query q(db_, "SELECT name, expr FROM bm_checks WHERE tbl = ? ORDER BY rowid");
    q.bind(1, name);
    while (q.next()) def.checks.push_back({q.text(0), q.text(1)});
  }
  return def;
}

// Checked in a fixed order: a table gives "U", then a routine's kind, then a key's kind, then "D"
// for a named DEFAULT. Anything else gives an empty string.
std::string Catalog::object_kind(const std::string& name) const {
  {
    Query q(db_, "SELECT 1 FROM bm_tables WHERE name = ?");
    q.bind(1, name);
    if (q.next()) return "U";
  }
  Query q(db_, "SELECT kind FROM bm_routines WHERE name = ?");
  q.bind(1, name);
  if (q.next()) return q.text(0);
  // Keys of kind IX are not counted, so a name used only by such an index gives no kind here.
  Query k(db_, "SELECT kind FROM bm_keys WHERE name = ? AND kind <> 'IX'");
  k.bind(1, name);
  if (k.next()) return k.text(0);
  Query d(db_, "SELECT 'D' FROM bm_columns WHERE default_name = ?");
  d.bind(1, name);
  if (d.next()) return "D";
  return "";
}

// Only tables and routines have ids here; keys and DEFAULTs give nullopt.
std::optional<int64_t> Catalog::object_id(const std::string& name) const {
  {
    Query q(db_, "SELECT id FROM bm_tables WHERE name = ?");
    q.bind(1, name);
    if (q.next()) return q.integer(0);
  }
  Query q(db_, "SELECT id FROM bm_routines WHERE name = ?");
  q.bind(1, name);
  if (q.next()) return q.integer(0);
  return std::nullopt;
}

std::vector<std::string> Catalog::tables() const {
  std::vector<std::string> out;
  // Ids only grow, so ordering by id lists tables in the order they were first saved.
  Query q(db_, "SELECT name FROM bm_tables ORDER BY id");
  while (q.next()) out.push_back(q.text(0));
  return out;
}

// Replaces all of the table's column, key and check rows, but keeps its bm_tables row and
// therefore its id.
void Catalog::save_table(const TableDef& def) {
  {
    // INSERT OR IGNORE keeps an existing id. A new id is 7 above the largest id among tables and
    // routines, or 1007 when there are none: with ids 1007 and 1014 present, the next is 1021.
    Query q(db_, "INSERT OR IGNORE INTO bm_tables(name, id) VALUES (?, (SELECT ifnull(max(id), 1000) + 7"
                 " FROM (SELECT id FROM bm_tables UNION ALL SELECT id FROM bm_routines)))");
    q.bind(1, def.name).run();
  }
  for (const char* sql : {"DELETE FROM bm_columns WHERE tbl = ?", "DELETE FROM bm_keys WHERE tbl = ?",
                          "DELETE FROM bm_checks WHERE tbl = ?"}) {
    Query q(db_, sql);
    q.bind(1, def.name).run();
  }
  // ord starts at 0; the views add 1 to give column_id.
  int ord = 0;
  for (const auto& c : def.columns) {
    Query q(db_,
            "INSERT INTO bm_columns(tbl, ord, name, type, nullable, is_identity, seed, incr,"
            " default_tsql, default_sqlite, default_name) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    q.bind(1, def.name).bind(2, ord++).bind(3, c.name).bind(4, c.type.text());
    q.bind(5, c.nullable ? 1 : 0).bind(6, c.identity ? 1 : 0).bind(7, c.seed).bind(8, c.increment);
    // A column without a default stores an empty name. One with a default but no name gets the
    // derived name, so sys.default_constraints always shows one.
    std::string dname = c.default_tsql.empty() ? std::string()
                        : c.default_name.empty() ? default_constraint_name(def.name, c.name) : c.default_name;
    q.bind(9, c.default_tsql).bind(10, c.default_sqlite).bind(11, dname).run();
  }
  for (const auto& k : def.keys) {
    Query q(db_, "INSERT INTO bm_keys(tbl, name, kind, is_unique, ignore_dup, cols) VALUES (?,?,?,?,?,?)");
    q.bind(1, def.name).bind(2, k.name).bind(3, k.kind).bind(4, k.unique ? 1 : 0);
    q.bind(5, k.ignore_dup ? 1 : 0).bind(6, join(k.columns, '\n')).run();
  }
  for (const auto& c : def.checks) {
    Query q(db_, "INSERT INTO bm_checks(tbl, name, expr) VALUES (?,?,?)");
    q.bind(1, def.name).bind(2, c.name).bind(3, c.sqlite_expr).run();
  }
  // INSERT OR IGNORE keeps the counter's last and used across saves. A table that loses its
  // identity column also loses its counter row.
  if (def.identity()) {
    Query q(db_, "INSERT OR IGNORE INTO bm_identity(tbl, last, used) VALUES (?, 0, 0)");
    q.bind(1, def.name).run();
  } else {
    Query q(db_, "DELETE FROM bm_identity WHERE tbl = ?");
    q.bind(1, def.name).run();
  }
}

// Also deletes the table's triggers (kind TR). It deletes catalog rows only and runs no DROP.
void Catalog::forget_table(const std::string& name) {
  for (const char* sql : {"DELETE FROM bm_tables WHERE name = ?", "DELETE FROM bm_columns WHERE tbl = ?",
                          "DELETE FROM bm_keys WHERE tbl = ?", "DELETE FROM bm_checks WHERE tbl = ?",
                          "DELETE FROM bm_identity WHERE tbl = ?",
                          "DELETE FROM bm_routines WHERE kind = 'TR' AND tbl = ?"}) {
    Query q(db_, sql);
    q.bind(1, name).run();
  }
}

namespace {
// Reads columns by position, so it depends on the column order in kRoutineColumns.
RoutineDef routine_from(const Query& q) {
  RoutineDef r;
  r.name = q.text(0);
  r.kind = q.text(1);
  r.table = q.text(2);
  r.events = q.text(3);
  r.params = q.text(4);
  r.returns = q.text(5);
  r.body = q.text(6);
  r.enabled = q.integer(7) != 0;
  return r;
}
const char* kRoutineColumns = "SELECT name, kind, tbl, events, params, returns, body, enabled FROM bm_routines";
}  // namespace

std::optional<RoutineDef> Catalog::routine(const std::string& name) const {
  Query q(db_, std::string(kRoutineColumns) + " WHERE name = ?");
  q.bind(1, name);
  if (!q.next()) return std::nullopt;
  return routine_from(q);
}

std::vector<RoutineDef> Catalog::routines(const std::string& kind) const {
  std::vector<RoutineDef> out;
  Query q(db_, std::string(kRoutineColumns) + " WHERE kind = ? ORDER BY id");
  q.bind(1, kind);
  while (q.next()) out.push_back(routine_from(q));
  return out;
}

std::vector<RoutineDef> Catalog::triggers_of(const std::string& table) const {
  std::vector<RoutineDef> out;
  Query q(db_, std::string(kRoutineColumns) + " WHERE kind = 'TR' AND tbl = ? ORDER BY id");
  q.bind(1, table);
  while (q.next()) out.push_back(routine_from(q));
  return out;
}

// The coalesce subquery finds the routine's existing id before the REPLACE deletes the old row, so
// redefining a routine keeps its id. A new routine gets its id the same way save_table gives one.
void Catalog::save_routine(const RoutineDef& r) {
  Query q(db_,
          "INSERT OR REPLACE INTO bm_routines(name, kind, tbl, events, params, returns, body, enabled, id)"
          " VALUES (?,?,?,?,?,?,?,?, coalesce((SELECT id FROM bm_routines WHERE name = ?),"
          " (SELECT ifnull(max(id), 1000) + 7 FROM (SELECT id FROM bm_tables UNION ALL SELECT id FROM bm_routines))))");
  q.bind(1, r.name).bind(2, r.kind).bind(3, r.table).bind(4, r.events).bind(5, r.params);
  q.bind(6, r.returns).bind(7, r.body).bind(8, r.enabled ? 1 : 0).bind(9, r.name).run();
}

void Catalog::forget_routine(const std::string& name) {
  Query q(db_, "DELETE FROM bm_routines WHERE name = ?");
  q.bind(1, name).run();
}

// An empty trigger name switches every trigger of the table.
void Catalog::set_trigger_enabled(const std::string& table, const std::string& trigger, bool enabled) {
  if (trigger.empty()) {
    Query q(db_, "UPDATE bm_routines SET enabled = ? WHERE kind = 'TR' AND tbl = ?");
    q.bind(1, enabled ? 1 : 0).bind(2, table).run();
  } else {
    Query q(db_, "UPDATE bm_routines SET enabled = ? WHERE kind = 'TR' AND tbl = ? AND name = ?");
    q.bind(1, enabled ? 1 : 0).bind(2, table).bind(3, trigger).run();
  }
}

// With used = 0, the next generated identity number is the seed again.
void Catalog::reset_identity(const std::string& table) {
  Query q(db_, "UPDATE bm_identity SET last = 0, used = 0 WHERE tbl = ?");
  q.bind(1, table).run();
}

// Builds the text only, without running it. Checks become named table constraints.
std::string Catalog::create_table_sql(const TableDef& def, const std::string& sqlite_name) const {
  std::string sql = "CREATE TABLE " + sql_name(sqlite_name) + " (";
  bool first = true;
  for (const auto& c : def.columns) {
    if (!first) sql += ", ";
    first = false;
    sql += sql_name(c.name) + " " + sqlite_declaration(c.type);
    // Identity columns are filled after the insert by the helper trigger.
    if (!c.nullable && !c.identity) sql += " NOT NULL";
    if (!c.default_sqlite.empty()) sql += " DEFAULT (" + c.default_sqlite + ")";
  }
  for (const auto& ch : def.checks)
    sql += ", CONSTRAINT " + sql_name(ch.name) + " CHECK (" + ch.sqlite_expr + ")";
  return sql + ")";
}

// Helper objects are named <table>$<kind>: one index per key, and triggers $bi, $bs, $bu, $bv,
// $ai, $af and $au. They call the SQL functions bm_raise, bm_keytext, bm_store, bm_ignored_dup and
// bm_prestored by name.
void Catalog::rebuild_helpers(const TableDef& def) {
  // Drop the old helper triggers and indexes of the table.
  std::vector<std::string> drops;
  {
    // Only objects whose names contain '$' are dropped. The DROP statements are collected first
    // and run after the query has finished, so sqlite_master is not changed while it is being
    // read.
    Query q(db_, "SELECT type, name FROM sqlite_master WHERE tbl_name = ? AND type IN ('trigger','index')"
                 " AND name LIKE '%$%'");
    q.bind(1, def.name);
    while (q.next()) drops.push_back("DROP " + upper(q.text(0)) + " IF EXISTS " + sql_name(q.text(1)));
  }
  for (auto& d : drops) exec_sql(db_, d);

  const std::string t = sql_name(def.name);
  for (const auto& k : def.keys) {
    exec_sql(db_, std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX " +
                      sql_name(index_sqlite_name(def.name, k.name)) + " ON " + t + " (" +
                      join_names(k.columns) + ")");
  }

  // IS, unlike =, treats two NULLs as equal, so rows whose key columns are both NULL count as
  // duplicates. For columns a and b the condition is "a IS NEW.a AND b IS NEW.b".
  auto key_match = [&](const KeyDef& k) {
    std::string out;
    for (size_t i = 0; i < k.columns.size(); ++i) {
      if (i) out += " AND ";
      out += sql_name(k.columns[i]) + " IS NEW." + sql_name(k.columns[i]);
    }
    return out;
  };
  auto key_message = [&](const KeyDef& k) {
    std::string prefix;
    if (k.kind == "PK")
      prefix = "Violation of PRIMARY KEY constraint '" + k.name + "'. Cannot insert duplicate key in object 'dbo." +
               def.name + "'. The duplicate key value is (";
    else if (k.kind == "UQ")
      prefix = "Violation of UNIQUE KEY constraint '" + k.name + "'. Cannot insert duplicate key in object 'dbo." +
               def.name + "'. The duplicate key value is (";
    else
      prefix = "Cannot insert duplicate key row in object 'dbo." + def.name + "' with unique index '" + k.name +
               "'. The duplicate key value is (";
    // The message ends with bm_keytext of the new row's key values, followed by ").".
    return "bm_raise(" + sql_quote(prefix) + " || bm_keytext(" + join_names(k.columns, "NEW.") + ") || ').')";
  };
  std::string checks;
  // One bm_store(NEW.col, 'type') call per column, all in a single SELECT run by the $bs and $bv
  // triggers.
  for (const auto& c : def.columns)
    checks += (checks.empty() ? "" : ", ") + std::string("bm_store(NEW.") + sql_name(c.name) + ", " +
              sql_quote(c.type.text()) + ")";

  // Before insert: stored values (unless the session stored them already), then IGNORE_DUP_KEY
  // and keys. SQLite fires the trigger created last first.
  std::string bi;
  // For an IGNORE_DUP_KEY key, a duplicate row is skipped with RAISE(IGNORE) when bm_ignored_dup()
  // is true.
  for (const auto& k : def.keys)
    if (k.unique && k.ignore_dup)
      bi += "SELECT CASE WHEN bm_ignored_dup() THEN RAISE(IGNORE) END WHERE EXISTS (SELECT 1 FROM " + t +
            " WHERE " + key_match(k) + ");";
  for (const auto& k : def.keys)
    if (k.unique && !k.ignore_dup)
      bi += "SELECT " + key_message(k) + " WHERE EXISTS (SELECT 1 FROM " + t + " WHERE " + key_match(k) + ");";
  // $bi is created before $bs. Since SQLite fires the trigger created last first, bm_store runs
  // before the key checks.
  if (!bi.empty())
    exec_sql(db_, "CREATE TRIGGER " + sql_name(lower(def.name) + "$bi") + " BEFORE INSERT ON " + t + " BEGIN " + bi + " END");
  if (!checks.empty())
    exec_sql(db_, "CREATE TRIGGER " + sql_name(lower(def.name) + "$bs") + " BEFORE INSERT ON " + t +
                      " WHEN NOT bm_prestored() BEGIN SELECT " + checks + "; END");

  // Before update: stored values, keys that change.
  std::string bu;
  // On update a unique key raises only when one of its columns changed and another row (rowid <>
  // OLD.rowid) already holds the new values. Non-unique keys get no check.
  for (const auto& k : def.keys) {
    if (!k.unique) continue;
    std::string changed;
    for (auto& c : k.columns)
      changed += (changed.empty() ? "" : " OR ") + std::string("NEW.") + sql_name(c) + " IS NOT OLD." + sql_name(c);
    bu += "SELECT " + key_message(k) + " WHERE (" + changed + ") AND EXISTS (SELECT 1 FROM " + t + " WHERE " +
          key_match(k) + " AND rowid <> OLD.rowid);";
  }
  if (!bu.empty())
    exec_sql(db_, "CREATE TRIGGER " + sql_name(lower(def.name) + "$bu") + " BEFORE UPDATE ON " + t + " BEGIN " + bu + " END");
  // (The identity number an insert of stored values gets is the only update made meanwhile.)
  if (!checks.empty())
    exec_sql(db_, "CREATE TRIGGER " + sql_name(lower(def.name) + "$bv") + " BEFORE UPDATE ON " + t +
                      " WHEN NOT bm_prestored() BEGIN SELECT " + checks + "; END");

  // After insert and update: values brought to their stored form (rounded decimals, whole
  // numbers, canonical dates, padded char(n)); identity numbers.
  std::string fix_set, fix_when;
  for (const auto& c : def.columns) {
    auto f = c.type.family();
    // Every non-text column plus char and nchar is rewritten; binary columns are then skipped.
    // varchar, nvarchar and binary values are left as written.
    bool fix = f != SqlType::Family::Text || c.type.name == "char" || c.type.name == "nchar";
    if (!fix || f == SqlType::Family::Binary) continue;
    std::string store = "bm_store(" + sql_name(c.name) + ", " + sql_quote(c.type.text()) + ")";
    fix_set += (fix_set.empty() ? "" : ", ") + sql_name(c.name) + " = " + store;
    // COLLATE BINARY makes the comparison exact, so the UPDATE runs only when some column differs
    // from its stored form.
    fix_when += (fix_when.empty() ? "" : " OR ") + sql_name(c.name) + " IS NOT " + store + " COLLATE BINARY";
  }
  std::string fix;
  if (!fix_set.empty())
    fix = "UPDATE " + t + " SET " + fix_set + " WHERE rowid = NEW.rowid AND (" + fix_when + ");";
  std::string ai;
  if (const ColumnDef* id = def.identity()) {
    std::string tbl = sql_quote(def.name), col = sql_name(id->name);
    std::string inc = std::to_string(id->increment), seed = std::to_string(id->seed);
    // For a row inserted with a NULL identity, the counter moves to the seed the first time and to
    // last + increment afterwards. With seed 1 and increment 1, rows get 1, then 2.
    ai += "UPDATE bm_identity SET last = CASE WHEN used THEN last + " + inc + " ELSE " + seed +
          " END, used = 1 WHERE tbl = " + tbl + " AND NEW." + col + " IS NULL;";
    // The second statement reads the `last` value the first statement has just set, so their order
    // matters.
    ai += "UPDATE " + t + " SET " + col + " = (SELECT last FROM bm_identity WHERE tbl = " + tbl +
          ") WHERE rowid = NEW.rowid AND NEW." + col + " IS NULL;";
    // For a row given an explicit value, the counter moves to it only when it lies beyond `last`
    // in the increment's direction. With increment 1 and last 5, an explicit 10 sets last to 10,
    // while 3 leaves it at 5. NEW keeps the inserted NULL, so rows numbered above do not reach
    // this statement.
    std::string beyond = id->increment >= 0 ? "NEW." + col + " > last" : "NEW." + col + " < last";
    ai += "UPDATE bm_identity SET last = CASE WHEN used = 0 OR " + beyond + " THEN NEW." + col +
          " ELSE last END, used = 1 WHERE tbl = " + tbl + " AND NEW." + col + " IS NOT NULL;";
  }
  if (!ai.empty())
    exec_sql(db_, "CREATE TRIGGER " + sql_name(lower(def.name) + "$ai") + " AFTER INSERT ON " + t + " BEGIN " + ai + " END");
  // $af and $au do nothing while bm_prestored() is true. $ai has no such condition, so rows stored
  // beforehand still get identity numbers.
  if (!fix.empty())
    exec_sql(db_, "CREATE TRIGGER " + sql_name(lower(def.name) + "$af") + " AFTER INSERT ON " + t +
                      " WHEN NOT bm_prestored() BEGIN " + fix + " END");
  if (!fix.empty())
    exec_sql(db_, "CREATE TRIGGER " + sql_name(lower(def.name) + "$au") + " AFTER UPDATE ON " + t +
                      " WHEN NOT bm_prestored() BEGIN " + fix + " END");
}

}  // namespace bm::data::standin
