// Definitions: tables, indexes, views, procedures, functions, triggers, databases.
#include <algorithm>
#include <filesystem>

#include "standin/sql_parser.h"
#include "standin/sql_to_sqlite.h"
#include "standin/sqlite_values.h"
#include "standin/standin_driver.h"
#include "standin/standin_session.h"
#include "data/error.h"
#include "platform/utf8.h"

namespace bm::data::standin {

// Returns a copy of the definition; callers that change it save it themselves.
TableDef StandinSession::require_table(const std::string& name) {
  auto def = catalog_.table(name);
  if (!def) throw DbError("Invalid object name '" + name + "'.");
  return *def;
}

// Any kind the catalogue knows, including keys and defaults, takes the name. The name is returned
// unchanged.
std::string StandinSession::unique_object_check(const std::string& name) {
  if (!catalog_.object_kind(name).empty())
    throw DbError("There is already an object named '" + name + "' in the database.");
  return name;
}

void StandinSession::run_definition(const ast::Statement& s) {
  using K = ast::Statement::Kind;
  switch (s.kind) {
    // Each definition runs inside atomically, except the database statements, which act on
    // separate files.
    case K::CreateTable: return atomically([&] { create_table(std::get<ast::CreateTable>(s.node)); });
    case K::CreateIndex: return atomically([&] { create_index(std::get<ast::CreateIndex>(s.node)); });
    // ALTER of a routine replaces it; a trigger is altered as T-SQL does ("ALTER TRIGGER name ON
    // table ..."), InterBase's "ALTER TRIGGER name INACTIVE" fails as on SQL Server.
    case K::CreateRoutine: return atomically([&] { create_routine(std::get<ast::CreateRoutine>(s.node)); });
    case K::AlterTable: return atomically([&] { alter_table(std::get<ast::AlterTable>(s.node)); });
    case K::Database: return database_statement(std::get<ast::Database>(s.node));
    case K::Drop: {
      auto& d = std::get<ast::Drop>(s.node);
      return atomically([&] {
        for (auto& o : d.objects) {
          // DROP INDEX entries carry the table and the index name; the other kinds use only the
          // name. IF EXISTS applies to each object separately.
          if (d.kind == ast::Drop::Kind::Index) drop_index(o.table, o.name, d.if_exists);
          else drop_object(d.kind, o.name, d.if_exists);
        }
      });
    }
    // The message starts with kUnsupported, so execute and run_batch append the statement text to
    // it.
    default: throw DbError("The SQL Server stand-in cannot emulate this statement.");
  }
}

// Only keys of kind IX are matched. A missing table is handled like a missing index, and IF EXISTS
// makes both silent.
void StandinSession::drop_index(const std::string& table, const std::string& name, bool if_exists) {
  auto def = catalog_.table(table);
  if (def) {
    for (auto it = def->keys.begin(); it != def->keys.end(); ++it)
      if (iequals(it->name, name) && it->kind == "IX") {
        def->keys.erase(it);
        catalog_.save_table(*def);
        catalog_.rebuild_helpers(*def);
        return;
      }
  }
  if (!if_exists)
    throw DbError("Cannot drop the index '" + table + "." + name +
                  "', because it does not exist or you do not have permission.");
}

// DROP TABLE, VIEW, PROCEDURE, FUNCTION or TRIGGER of one object: it must be of that kind.
void StandinSession::drop_object(ast::Drop::Kind kind, const std::string& name, bool if_exists) {
  // Maps each DROP kind to the catalogue's object kind code; words gives that code's name for
  // messages.
  static const std::map<ast::Drop::Kind, std::string> codes = {
      {ast::Drop::Kind::Table, "U"}, {ast::Drop::Kind::View, "V"}, {ast::Drop::Kind::Procedure, "P"},
      {ast::Drop::Kind::Function, "FN"}, {ast::Drop::Kind::Trigger, "TR"}};
  static const std::map<std::string, std::string> words = {
      {"U", "table"}, {"V", "view"}, {"P", "procedure"}, {"FN", "function"}, {"TR", "trigger"}};
  const std::string& code = codes.at(kind);
  std::string have = catalog_.object_kind(name);
  // Key and default constraints count as absent for these DROP statements, so "DROP TABLE pk_name"
  // reports that the table does not exist.
  if (have.empty() || have == "PK" || have == "UQ" || have == "D") {
    if (!if_exists)
      throw DbError("Cannot drop the " + words.at(code) + " '" + name +
                    "', because it does not exist or you do not have permission.");
  } else if (have != code) {
    std::string statement = upper(words.at(code));
    // For example, DROP VIEW on a table t gives "Cannot use DROP VIEW with 't' because 't' is a
    // table. Use DROP TABLE."
    throw DbError("Cannot use DROP " + statement + " with '" + name + "' because '" + name + "' is a " +
                  words.at(have) + ". Use DROP " + upper(words.at(have)) + ".");
  } else if (have == "U") {
    auto def = catalog_.table(name);
    // A dropped table leaves SQLite, the catalogue and the IDENTITY_INSERT settings.
    exec_sql(db_, "DROP TABLE " + sql_name(def->name));
    catalog_.forget_table(def->name);
    identity_insert_.erase(lower(def->name));
  } else if (have == "V") {
    // Views also exist as SQLite views; procedures, functions and triggers exist only in the
    // catalogue.
    exec_sql(db_, "DROP VIEW IF EXISTS " + sql_name(name));
    catalog_.forget_routine(name);
  } else {
    catalog_.forget_routine(name);
  }
}

// Columns are taken in written order, and checks and keys are collected as they come. check_keys
// validates the keys before the definition is saved, the SQLite table is created from it and the
// helpers are built.
void StandinSession::create_table(const ast::CreateTable& s) {
  TableDef def;
  def.name = s.table;
  unique_object_check(def.name);
  for (auto& el : s.elements) {
    if (el.column) {
      ColumnDef c = column_def(*el.column, def.name);
      if (def.column(c.name))
        throw DbError("Column names in each table must be unique. Column name '" + c.name + "' in table '" +
                      def.name + "' is specified more than once.");
      if (c.identity && def.identity())
        throw DbError("Multiple identity columns specified for table '" + def.name +
                      "'. Only one identity column per table is allowed.");
      def.columns.push_back(c);
      // The column is appended before its constraints are added, so they can find it in def.
      add_column_constraints(*el.column, def);
    } else if (el.constraint->kind == ast::Constraint::Kind::Check) {
      def.checks.push_back(check_def(*el.constraint, def.name, ""));
    } else {
      def.keys.push_back(key_def(*el.constraint, def.name));
    }
  }
  check_keys(def);
  catalog_.save_table(def);
  exec_sql(db_, catalog_.create_table_sql(def, def.name));
  catalog_.rebuild_helpers(def);
}

// The keys of a new table: their columns exist (and take no NULL in a primary key), one
// primary key at most, and names no other object has.
void StandinSession::check_keys(TableDef& def) {
  int pks = 0;
  for (auto& k : def.keys) {
    for (auto& col : k.columns) {
      auto c = std::find_if(def.columns.begin(), def.columns.end(), [&](auto& cc) { return iequals(cc.name, col); });
      if (c == def.columns.end())
        throw DbError("Column name '" + col + "' does not exist in the target table or view.");
      // c points into def.columns, so a primary key column becomes NOT NULL here without error,
      // unlike add_key, which refuses a nullable one.
      if (k.kind == "PK") c->nullable = false;
    }
    pks += k.kind == "PK";
  }
  if (pks > 1) throw DbError("Cannot add multiple PRIMARY KEY constraints to table '" + def.name + "'.");
  for (auto& k : def.keys) unique_object_check(k.name);
}

// Keys for an existing table. A name clash within the table gives the index message for an IX and
// the object message otherwise. Only non-index keys are also checked against every object in the
// database.
void StandinSession::add_key(TableDef& def, KeyDef key) {
  for (auto& col : key.columns) {
    const ColumnDef* c = def.column(col);
    if (!c) throw DbError("Column name '" + col + "' does not exist in the target table or view.");
    if (key.kind == "PK" && c->nullable)
      throw DbError("Cannot define PRIMARY KEY constraint on nullable column in table '" + def.name + "'.");
  }
  for (auto& k : def.keys) {
    if (iequals(k.name, key.name)) {
      if (key.kind == "IX")
        throw DbError("The operation failed because an index or statistics with name '" + key.name +
                      "' already exists on table '" + def.name + "'.");
      throw DbError("There is already an object named '" + key.name + "' in the database.");
    }
    if (key.kind == "PK" && k.kind == "PK")
      throw DbError("Table '" + def.name + "' already has a primary key defined on it.");
  }
  if (key.kind != "IX") unique_object_check(key.name);
  if (key.unique) {
    // Existing rows must not already hold the key twice (also with IGNORE_DUP_KEY).
    std::string cols;
    for (auto& c : key.columns) cols += (cols.empty() ? "" : ", ") + sql_name(c);
    // GROUP BY with HAVING count(*) > 1 finds a value held twice, and bm_keytext gives its text
    // for the message. SQLite's GROUP BY puts NULLs in one group, so two rows with NULL in the key
    // count as a duplicate.
    std::string sql = "SELECT bm_keytext(" + cols + ") FROM " + sql_name(def.name) + " GROUP BY " + cols +
                      " HAVING count(*) > 1 LIMIT 1";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) fail_sqlite(0, sql);
    std::string dup;
    bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found) dup = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    if (found) {
      // An index reports the bare message; a constraint adds the "Could not create constraint or
      // index." sentence.
      if (key.kind == "IX")
        throw DbError("The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the "
                      "object name 'dbo." + def.name + "' and the index name '" + key.name +
                      "'. The duplicate key value is (" + dup + ").");
      throw DbError("The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the "
                    "object name 'dbo." + def.name + "' and the index name '" + key.name +
                    "'. The duplicate key value is (" + dup + "). Could not create constraint or index.");
    }
  }
  // Adding a key leaves the stored table as it is; only the definition and the helpers are
  // renewed.
  key.table = def.name;
  def.keys.push_back(key);
  catalog_.save_table(def);
  catalog_.rebuild_helpers(def);
}

void StandinSession::create_index(const ast::CreateIndex& s) {
  // Tested before the table is looked up, so this error comes first even on a missing table.
  if (s.ignore_dup_key && !s.unique)
    throw DbError("Cannot create nonunique index '" + s.name + "' on table '" + s.table +
                  "' with IGNORE_DUP_KEY option. The IGNORE_DUP_KEY option is valid only for unique indexes.");
  KeyDef k;
  k.kind = "IX";
  k.name = s.name;
  k.unique = s.unique;
  k.ignore_dup = s.ignore_dup_key;
  k.columns = s.columns;
  TableDef def = require_table(s.table);
  add_key(def, k);
}

// Builds bm$rebuild from def and copies the rows in rowid order, then drops the old table and
// renames the new one. Each column takes its fill expression if given, else its stored column of
// the same name, else NULL.
void StandinSession::rebuild_table(const TableDef& def, const std::map<std::string, std::string>& fill) {
  std::vector<std::string> existing;
  {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + sql_name(def.name) + ")").c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) existing.push_back(lower(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))));
    sqlite3_finalize(s);
  }
  std::string cols, exprs;
  for (auto& c : def.columns) {
    cols += (cols.empty() ? "" : ", ") + sql_name(c.name);
    auto f = fill.find(lower(c.name));
    std::string x = f != fill.end() ? f->second
                    : std::find(existing.begin(), existing.end(), lower(c.name)) != existing.end() ? sql_name(c.name)
                                                                                                 : "NULL";
    exprs += (exprs.empty() ? "" : ", ") + x;
  }
  const std::string tmp = "bm$rebuild";
  // Any bm$rebuild left behind is dropped first.
  exec_sql(db_, "DROP TABLE IF EXISTS " + sql_name(tmp));
  exec_sql(db_, catalog_.create_table_sql(def, tmp));
  int rc = sqlite3_exec(db_, ("INSERT INTO " + sql_name(tmp) + " (" + cols + ") SELECT " + exprs + " FROM " +
                              sql_name(def.name) + " ORDER BY rowid").c_str(), nullptr, nullptr, nullptr);
  // On failure the temporary table is dropped and the error, built as for an UPDATE, is thrown
  // while the original table is still intact.
  if (rc != SQLITE_OK) {
    DbError err = last_error("UPDATE");
    sqlite3_exec(db_, ("DROP TABLE IF EXISTS " + sql_name(tmp)).c_str(), nullptr, nullptr, nullptr);
    throw err;
  }
  exec_sql(db_, "DROP TABLE " + sql_name(def.name));
  exec_sql(db_, "ALTER TABLE " + sql_name(tmp) + " RENAME TO " + sql_name(def.name));
  catalog_.save_table(def);
  catalog_.rebuild_helpers(def);
  // Runs only when the identity column got its values from fill. Example: rows numbered 1, 2 and 3
  // leave last = 3 and used true; an empty table leaves last = 0 and used false. A negative
  // increment takes min instead of max.
  if (const ColumnDef* id = def.identity(); id && fill.count(lower(id->name))) {
    // The numbers given to the existing rows are used: the next row continues after them.
    std::string col = sql_name(id->name);
    exec_sql(db_, "UPDATE bm_identity SET last = coalesce((SELECT " +
                      std::string(id->increment >= 0 ? "max(" : "min(") + col + ") FROM " + sql_name(def.name) +
                      "), 0), used = (SELECT count(*) > 0 FROM " + sql_name(def.name) + ") WHERE tbl = " +
                      sql_quote(def.name));
  }
}

void StandinSession::switch_triggers(const std::string& table, const std::string& trigger, bool enabled) {
  TableDef def = require_table(table);
  // A named trigger must be a TR routine on this very table; an empty name is not looked up.
  if (!trigger.empty()) {
    auto r = catalog_.routine(trigger);
    if (!r || r->kind != "TR" || !iequals(r->table, def.name))
      throw DbError("Cannot find the object \"" + trigger + "\" because it does not exist or you do not have permissions.");
  }
  catalog_.set_trigger_enabled(def.name, trigger, enabled);
}

// A view's columns each need a name of their own: an expression without an alias has none
// (SQL Server's message 4511), and a name the select list yields twice, as "t.*" beside a
// column of the same name does, is refused (4506).
void StandinSession::check_view_columns(const std::string& view, const std::string& select,
                                        std::vector<std::string> names, const SelectShape& shape) {
  // Without a column list, an unnamed expression is refused with its position from shape. The
  // names then come from the result columns of the prepared select.
  if (names.empty()) {
    if (!shape.unnamed.empty())
      throw DbError("Create View or Function failed because no column name was specified for column " +
                    std::to_string(shape.unnamed.front()) + ".");
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, select.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      // The error is built before finalize, so it still holds the prepare's message.
      DbError err = last_error("CREATE VIEW");
      sqlite3_finalize(s);
      throw err;
    }
    for (int k = 0; k < sqlite3_column_count(s); ++k) names.push_back(sqlite3_column_name(s, k));
    sqlite3_finalize(s);
  }
  // Names are compared pairwise and case-insensitively; the later name of the first clashing pair
  // is reported.
  for (size_t a = 0; a < names.size(); ++a)
    for (size_t b = 0; b < a; ++b)
      if (iequals(names[a], names[b]))
        throw DbError("Column names in each view or function must be unique. Column name '" + names[a] +
                      "' in view or function '" + view + "' is specified more than once.");
}

// Each database is an SQLite file in folder_. CREATE makes the file and sets up the catalogue in
// it; DROP removes the file together with its -wal and -shm files.
void StandinSession::database_statement(const ast::Database& s) {
  const std::string& name = s.name;
  namespace fs = std::filesystem;
  std::string file_name = database_file(folder_, name);  // UTF-8, as SQLite takes it
  fs::path file = platform::utf8_path(file_name);
  if (s.create) {
    // master counts as existing, as does any database whose file is already there.
    if (iequals(name, "master") || fs::exists(file))
      throw DbError("Database '" + name + "' already exists. Choose a different database name.");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      // The handle is closed even when the open failed, as SQLite asks for any handle it returned.
      sqlite3_close(db);
      throw DbError("CREATE DATABASE failed for '" + name + "'.");
    }
    Catalog(db).ensure();
    sqlite3_close(db);
    return;
  }
  // Neither the database in use nor master can be dropped.
  if (iequals(name, database_) || iequals(name, "master"))
    throw DbError("Cannot drop database \"" + name + "\" because it is currently in use.");
  if (!fs::exists(file)) {
    if (s.if_exists) return;
    throw DbError("Cannot drop the database '" + name + "', because it does not exist or you do not have permission.");
  }
  fs::remove(file);
  // fs::remove returns false for a missing file, so an absent -wal or -shm file causes no error.
  fs::remove(platform::utf8_path(file_name + "-wal"));
  fs::remove(platform::utf8_path(file_name + "-shm"));
}

}  // namespace bm::data::standin
