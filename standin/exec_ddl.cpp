// Definitions: tables, indexes, views, procedures, functions, triggers, databases.
#include <filesystem>

#include "standin/sql_parser.h"
#include "standin/sql_to_sqlite.h"
#include "standin/sqlite_values.h"
#include "standin/standin_driver.h"
#include "standin/standin_session.h"
#include "data/error.h"
#include "platform/utf8.h"

namespace bm::data::standin {

namespace {

const char* kUnsupported = "The SQL Server stand-in cannot emulate";

std::string text_between(const std::string& src, const Tokens& t, size_t b, size_t e) {
  if (b >= e) return "";
  return src.substr(t[b].begin, t[e - 1].end - t[b].begin);
}

// Skips "WITH (...)", "ON [PRIMARY]", "TEXTIMAGE_ON [PRIMARY]" after a definition.
void skip_storage(const Tokens& t, size_t& i, size_t e) {
  for (;;) {
    if (i < e && (t[i].is_word("ON") || t[i].is_word("TEXTIMAGE_ON")) && i + 1 < e && t[i + 1].is_name()) {
      i += 2;
      if (i < e && t[i].is_op("(")) i = matching_paren(t, i, e) + 1;
      continue;
    }
    return;
  }
}

std::vector<std::string> name_list(const Tokens& t, size_t& i, size_t e) {
  std::vector<std::string> out;
  if (!t[i].is_op("(")) throw DbError(syntax_error_near(t[i]));
  ++i;
  for (;;) {
    if (!t[i].is_name()) throw DbError(syntax_error_near(t[i]));
    out.push_back(t[i].text);
    ++i;
    if (t[i].is_word("ASC") || t[i].is_word("DESC")) ++i;
    if (t[i].is_op(",")) { ++i; continue; }
    if (!t[i].is_op(")")) throw DbError(syntax_error_near(t[i]));
    ++i;
    return out;
  }
  (void)e;
}

}  // namespace

TableDef StandinSession::require_table(const std::string& name) {
  auto def = catalog_.table(name);
  if (!def) throw DbError("Invalid object name '" + name + "'.");
  return *def;
}

std::string StandinSession::unique_object_check(const std::string& name) {
  if (!catalog_.object_kind(name).empty())
    throw DbError("There is already an object named '" + name + "' in the database.");
  return name;
}

void StandinSession::run_create(const Tokens& t, size_t b, size_t e, Params& p) {
  (void)p;
  size_t i = b + 1;
  const Token& w = t[i];
  if (w.is_word("TABLE")) {
    ++i;
    atomically([&] { create_table(t, i, e); });
    return;
  }
  if (w.is_word("UNIQUE") || w.is_word("CLUSTERED") || w.is_word("NONCLUSTERED") || w.is_word("INDEX")) {
    bool unique = false;
    while (t[i].is_word("UNIQUE") || t[i].is_word("CLUSTERED") || t[i].is_word("NONCLUSTERED")) {
      unique = unique || t[i].is_word("UNIQUE");
      ++i;
    }
    if (!t[i].is_word("INDEX")) throw DbError(syntax_error_near(t[i]));
    ++i;
    atomically([&] { create_index(t, i, e, unique); });
    return;
  }
  if (w.is_word("VIEW") || w.is_word("PROC") || w.is_word("PROCEDURE") || w.is_word("FUNCTION") ||
      w.is_word("TRIGGER") || (w.is_word("OR") && t[i + 1].is_word("ALTER"))) {
    ast::CreateRoutine r = Parser(t, b, e, *sources_.back()).create_routine();
    atomically([&] { create_routine(r); });
    return;
  }
  if (w.is_word("DATABASE")) return database_statement(t, b, e);
  if (w.is_word("SCHEMA") || w.is_word("TYPE") || w.is_word("SEQUENCE") || w.is_word("SYNONYM") ||
      w.is_word("LOGIN") || w.is_word("USER") || w.is_word("RULE") || w.is_word("DEFAULT"))
    throw DbError(std::string(kUnsupported) + " CREATE " + upper(w.text) + ".");
  throw DbError(syntax_error_near(w));
}

void StandinSession::run_alter(const Tokens& t, size_t b, size_t e, Params& p) {
  (void)p;
  size_t i = b + 1;
  const Token& w = t[i];
  if (w.is_word("TABLE")) {
    ast::AlterTable s = Parser(t, b, e, *sources_.back()).alter_table();
    atomically([&] { alter_table(s); });
    return;
  }
  if (w.is_word("VIEW") || w.is_word("PROC") || w.is_word("PROCEDURE") || w.is_word("FUNCTION") ||
      w.is_word("TRIGGER")) {
    // A trigger is altered as T-SQL does, "ALTER TRIGGER name ON table ...": InterBase's
    // "ALTER TRIGGER name INACTIVE" fails as on SQL Server.
    ast::CreateRoutine r = Parser(t, b, e, *sources_.back()).create_routine();
    atomically([&] { create_routine(r); });
    return;
  }
  if (w.is_word("DATABASE") || w.is_word("INDEX"))
    throw DbError(std::string(kUnsupported) + " ALTER " + upper(w.text) + ".");
  throw DbError(syntax_error_near(w));
}

void StandinSession::run_drop(const Tokens& t, size_t b, size_t e) {
  size_t i = b + 1;
  const Token& w = t[i];
  std::string kind = upper(w.text);
  if (kind == "PROC") kind = "PROCEDURE";
  if (kind == "DATABASE") return database_statement(t, b, e);
  static const std::map<std::string, std::string> kinds = {
      {"TABLE", "U"}, {"VIEW", "V"}, {"PROCEDURE", "P"}, {"FUNCTION", "FN"}, {"TRIGGER", "TR"}, {"INDEX", "IX"}};
  auto k = kinds.find(kind);
  if (k == kinds.end()) throw DbError(syntax_error_near(w));
  ++i;
  bool if_exists = false;
  if (t[i].is_word("IF") && t[i + 1].is_word("EXISTS")) {
    if_exists = true;
    i += 2;
  }
  atomically([&] {
    for (;;) {
      Translator tr(t, i, e, frames_.back()->ctx);
      std::string name = tr.object_name();
      std::string table;
      i = tr.pos();
      if (kind == "INDEX") {
        // DROP INDEX table.index or DROP INDEX index ON table
        if (t[i].is_word("ON")) {
          ++i;
          Translator tt(t, i, e, frames_.back()->ctx);
          table = tt.object_name();
          i = tt.pos();
        } else {
          // the part before the index name
          size_t j = i - 1;
          if (j >= 2 && t[j - 1].is_op(".")) table = t[j - 2].text;
        }
        auto def = catalog_.table(table);
        bool found = false;
        if (def) {
          for (auto it = def->keys.begin(); it != def->keys.end(); ++it)
            if (iequals(it->name, name) && it->kind == "IX") {
              def->keys.erase(it);
              found = true;
              break;
            }
        }
        if (!found) {
          if (!if_exists)
            throw DbError("Cannot drop the index '" + table + "." + name +
                          "', because it does not exist or you do not have permission.");
        } else {
          catalog_.save_table(*def);
          catalog_.rebuild_helpers(*def);
        }
      } else {
        std::string have = catalog_.object_kind(name);
        static const std::map<std::string, std::string> words = {
            {"U", "table"}, {"V", "view"}, {"P", "procedure"}, {"FN", "function"}, {"TR", "trigger"}};
        if (have.empty() || have == "PK" || have == "UQ" || have == "D") {
          if (!if_exists)
            throw DbError("Cannot drop the " + words.at(k->second) + " '" + name +
                          "', because it does not exist or you do not have permission.");
        } else if (have != k->second) {
          throw DbError("Cannot use DROP " + kind + " with '" + name + "' because '" + name + "' is a " +
                        words.at(have) + ". Use DROP " + upper(words.at(have)) + ".");
        } else if (have == "U") {
          auto def = catalog_.table(name);
          exec_sql(db_, "DROP TABLE " + sql_name(def->name));
          catalog_.forget_table(def->name);
          identity_insert_.erase(lower(def->name));
        } else if (have == "V") {
          exec_sql(db_, "DROP VIEW IF EXISTS " + sql_name(name));
          catalog_.forget_routine(name);
        } else {
          catalog_.forget_routine(name);
        }
      }
      if (t[i].is_op(",")) {
        ++i;
        continue;
      }
      break;
    }
    if (i < e && !t[i].is_op(";")) throw DbError(syntax_error_near(t[i]));
  });
}

ColumnDef StandinSession::column_definition(const Tokens& t, size_t& i, size_t e, TableDef& def) {
  ColumnDef c;
  if (!t[i].is_name()) throw DbError(syntax_error_near(t[i]));
  c.name = t[i].text;
  ++i;
  if (t[i].is_word("AS")) throw DbError(std::string(kUnsupported) + " computed columns.");
  c.type = parse_type(t, i);
  bool explicit_not_null = false, explicit_null = false;
  std::string constraint;
  while (i < e && !t[i].is_op(",") && !t[i].is_op(")")) {
    if (t[i].is_word("COLLATE")) {
      i += 2;
    } else if (t[i].is_word("IDENTITY")) {
      c.identity = true;
      ++i;
      if (t[i].is_op("(")) {
        size_t close = matching_paren(t, i, e);
        std::vector<std::string> nums;
        std::string cur;
        for (size_t k = i + 1; k < close; ++k) {
          if (t[k].is_op(",")) { nums.push_back(cur); cur.clear(); } else cur += t[k].text;
        }
        nums.push_back(cur);
        if (nums.size() != 2) throw DbError(syntax_error_near(t[close]));
        c.seed = std::stoll(nums[0]);
        c.increment = std::stoll(nums[1]);
        i = close + 1;
      }
      if (c.type.family() != SqlType::Family::Integer &&
          !(c.type.family() == SqlType::Family::Decimal && c.type.scale == 0))
        throw DbError("Identity column '" + c.name + "' must be of data type int, bigint, smallint, tinyint, "
                      "or decimal or numeric with a scale of 0, and constrained to be nonnullable.");
    } else if (t[i].is_word("NOT") && t[i + 1].is_word("NULL")) {
      explicit_not_null = true;
      i += 2;
    } else if (t[i].is_word("NULL")) {
      explicit_null = true;
      ++i;
    } else if (t[i].is_word("CONSTRAINT")) {
      constraint = t[i + 1].text;
      i += 2;
    } else if (t[i].is_word("DEFAULT")) {
      ++i;
      size_t start = i;
      TranslateContext ctx;
      Translator tr(t, i, e, ctx);
      c.default_sqlite = tr.expression();
      i = tr.pos();
      c.default_tsql = text_between(*sources_.back(), t, start, i);
      c.default_name = constraint.empty() ? default_constraint_name(def.name, c.name) : constraint;
      constraint.clear();
    } else if (t[i].is_word("PRIMARY") && t[i + 1].is_word("KEY")) {
      i += 2;
      while (t[i].is_word("CLUSTERED") || t[i].is_word("NONCLUSTERED")) ++i;
      KeyDef k;
      k.name = constraint.empty() ? "PK__" + def.name : constraint;
      k.kind = "PK";
      k.unique = true;
      k.columns = {c.name};
      def.keys.push_back(k);
      constraint.clear();
    } else if (t[i].is_word("UNIQUE")) {
      ++i;
      while (t[i].is_word("CLUSTERED") || t[i].is_word("NONCLUSTERED")) ++i;
      KeyDef k;
      k.name = constraint.empty() ? "UQ__" + def.name + "__" + c.name : constraint;
      k.kind = "UQ";
      k.unique = true;
      k.columns = {c.name};
      def.keys.push_back(k);
      constraint.clear();
    } else if (t[i].is_word("CHECK")) {
      ++i;
      size_t close = matching_paren(t, i, e);
      TranslateContext ctx;
      Translator tr(t, i + 1, close, ctx);
      def.checks.push_back({constraint.empty() ? "CK__" + def.name + "__" + c.name : constraint, tr.whole_expression()});
      i = close + 1;
      constraint.clear();
    } else if (t[i].is_word("REFERENCES") || t[i].is_word("FOREIGN")) {
      throw DbError(std::string(kUnsupported) + " FOREIGN KEY constraints.");
    } else if (t[i].is_word("ROWGUIDCOL") || t[i].is_word("SPARSE")) {
      ++i;
    } else {
      throw DbError(syntax_error_near(t[i]));
    }
  }
  if (explicit_null && c.identity)
    throw DbError("Could not create IDENTITY attribute on nullable column '" + c.name + "', table '" + def.name + "'.");
  c.nullable = !explicit_not_null && !c.identity;
  return c;
}

void StandinSession::create_table(const Tokens& t, size_t& i, size_t e) {
  Translator tr(t, i, e, frames_.back()->ctx);
  TableDef def;
  def.name = tr.object_name();
  i = tr.pos();
  if (def.name.rfind("#", 0) == 0) throw DbError(std::string(kUnsupported) + " temporary tables.");
  unique_object_check(def.name);
  if (!t[i].is_op("(")) throw DbError(syntax_error_near(t[i]));
  size_t close = matching_paren(t, i, e);
  ++i;
  while (i < close) {
    std::string constraint;
    if (t[i].is_word("CONSTRAINT")) {
      constraint = t[i + 1].text;
      i += 2;
    }
    if ((t[i].is_word("PRIMARY") && t[i + 1].is_word("KEY")) || t[i].is_word("UNIQUE")) {
      KeyDef k;
      bool pk = t[i].is_word("PRIMARY");
      i += pk ? 2 : 1;
      while (t[i].is_word("CLUSTERED") || t[i].is_word("NONCLUSTERED")) ++i;
      k.kind = pk ? "PK" : "UQ";
      k.unique = true;
      k.columns = name_list(t, i, close);
      k.name = constraint.empty() ? (pk ? "PK__" + def.name : "UQ__" + def.name + "__" + k.columns[0]) : constraint;
      if (t[i].is_word("WITH") && t[i + 1].is_op("(")) i = matching_paren(t, i + 1, close) + 1;
      skip_storage(t, i, close);
      def.keys.push_back(k);
    } else if (t[i].is_word("CHECK")) {
      ++i;
      size_t pc = matching_paren(t, i, close);
      TranslateContext ctx;
      Translator ct(t, i + 1, pc, ctx);
      def.checks.push_back({constraint.empty() ? "CK__" + def.name : constraint, ct.whole_expression()});
      i = pc + 1;
    } else if (t[i].is_word("FOREIGN")) {
      throw DbError(std::string(kUnsupported) + " FOREIGN KEY constraints.");
    } else {
      if (!constraint.empty()) throw DbError(syntax_error_near(t[i]));
      ColumnDef c = column_definition(t, i, close, def);
      if (def.column(c.name))
        throw DbError("Column names in each table must be unique. Column name '" + c.name + "' in table '" +
                      def.name + "' is specified more than once.");
      if (c.identity && def.identity())
        throw DbError("Multiple identity columns specified for table '" + def.name +
                      "'. Only one identity column per table is allowed.");
      def.columns.push_back(c);
    }
    if (t[i].is_op(",")) ++i;
    else if (i != close) throw DbError(syntax_error_near(t[i]));
  }
  i = close + 1;
  skip_storage(t, i, e);
  if (i < e && !t[i].is_op(";")) throw DbError(syntax_error_near(t[i]));
  if (def.columns.empty()) throw DbError(syntax_error_near(t[close]));
  int pks = 0;
  for (auto& k : def.keys) {
    for (auto& col : k.columns) {
      ColumnDef* c = nullptr;
      for (auto& cc : def.columns)
        if (iequals(cc.name, col)) c = &cc;
      if (!c)
        throw DbError("Column name '" + col + "' does not exist in the target table or view.");
      if (k.kind == "PK") c->nullable = false;  // key columns do not take NULL
    }
    pks += k.kind == "PK";
  }
  if (pks > 1)
    throw DbError("Cannot add multiple PRIMARY KEY constraints to table '" + def.name + "'.");
  for (auto& k : def.keys) unique_object_check(k.name);
  catalog_.save_table(def);
  exec_sql(db_, catalog_.create_table_sql(def, def.name));
  catalog_.rebuild_helpers(def);
}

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
    std::string sql = "SELECT bm_keytext(" + cols + ") FROM " + sql_name(def.name) + " GROUP BY " + cols +
                      " HAVING count(*) > 1 LIMIT 1";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) fail_sqlite(0, sql);
    std::string dup;
    bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found) dup = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    if (found) {
      if (key.kind == "IX")
        throw DbError("The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the "
                      "object name 'dbo." + def.name + "' and the index name '" + key.name +
                      "'. The duplicate key value is (" + dup + ").");
      throw DbError("The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the "
                    "object name 'dbo." + def.name + "' and the index name '" + key.name +
                    "'. The duplicate key value is (" + dup + "). Could not create constraint or index.");
    }
  }
  key.table = def.name;
  def.keys.push_back(key);
  catalog_.save_table(def);
  catalog_.rebuild_helpers(def);
}

void StandinSession::create_index(const Tokens& t, size_t& i, size_t e, bool unique) {
  KeyDef k;
  k.kind = "IX";
  k.unique = unique;
  if (!t[i].is_name()) throw DbError(syntax_error_near(t[i]));
  k.name = t[i].text;
  ++i;
  if (!t[i].is_word("ON")) throw DbError(syntax_error_near(t[i]));
  ++i;
  Translator tr(t, i, e, frames_.back()->ctx);
  std::string table = tr.object_name();
  i = tr.pos();
  k.columns = name_list(t, i, e);
  if (t[i].is_word("INCLUDE")) {
    ++i;
    name_list(t, i, e);
  }
  if (t[i].is_word("WHERE")) throw DbError(std::string(kUnsupported) + " filtered indexes.");
  if (t[i].is_word("WITH")) {
    ++i;
    bool paren = t[i].is_op("(");
    size_t stop = paren ? matching_paren(t, i, e) : e;
    if (paren) ++i;
    // Options: IGNORE_DUP_KEY [= ON|OFF], FILLFACTOR = n, PAD_INDEX, ... (old form without '=').
    while (i < stop && !(!paren && t[i].is_word("ON"))) {
      if (t[i].is_word("IGNORE_DUP_KEY")) {
        k.ignore_dup = true;
        if (t[i + 1].is_op("=")) {
          k.ignore_dup = t[i + 2].is_word("ON");
          i += 2;
        }
      } else if (t[i].is_word("DROP_EXISTING")) {
        throw DbError(std::string(kUnsupported) + " DROP_EXISTING.");
      }
      ++i;
    }
    if (paren) i = stop + 1;
  }
  skip_storage(t, i, e);
  if (i < e && !t[i].is_op(";")) throw DbError(syntax_error_near(t[i]));
  if (k.ignore_dup && !unique)
    throw DbError("Cannot create nonunique index '" + k.name + "' on table '" + table +
                  "' with IGNORE_DUP_KEY option. The IGNORE_DUP_KEY option is valid only for unique indexes.");
  TableDef def = require_table(table);
  add_key(def, k);
}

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
  exec_sql(db_, "DROP TABLE IF EXISTS " + sql_name(tmp));
  exec_sql(db_, catalog_.create_table_sql(def, tmp));
  int rc = sqlite3_exec(db_, ("INSERT INTO " + sql_name(tmp) + " (" + cols + ") SELECT " + exprs + " FROM " +
                              sql_name(def.name) + " ORDER BY rowid").c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    DbError err = last_error("UPDATE");
    sqlite3_exec(db_, ("DROP TABLE IF EXISTS " + sql_name(tmp)).c_str(), nullptr, nullptr, nullptr);
    throw err;
  }
  exec_sql(db_, "DROP TABLE " + sql_name(def.name));
  exec_sql(db_, "ALTER TABLE " + sql_name(tmp) + " RENAME TO " + sql_name(def.name));
  catalog_.save_table(def);
  catalog_.rebuild_helpers(def);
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
  if (names.empty()) {
    if (!shape.unnamed.empty())
      throw DbError("Create View or Function failed because no column name was specified for column " +
                    std::to_string(shape.unnamed.front()) + ".");
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, select.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      DbError err = last_error("CREATE VIEW");
      sqlite3_finalize(s);
      throw err;
    }
    for (int k = 0; k < sqlite3_column_count(s); ++k) names.push_back(sqlite3_column_name(s, k));
    sqlite3_finalize(s);
  }
  for (size_t a = 0; a < names.size(); ++a)
    for (size_t b = 0; b < a; ++b)
      if (iequals(names[a], names[b]))
        throw DbError("Column names in each view or function must be unique. Column name '" + names[a] +
                      "' in view or function '" + view + "' is specified more than once.");
}

void StandinSession::database_statement(const Tokens& t, size_t b, size_t e) {
  bool create = t[b].is_word("CREATE");
  size_t i = b + 2;
  if (!t[i].is_name()) throw DbError(syntax_error_near(t[i]));
  std::string name = t[i].text;
  namespace fs = std::filesystem;
  std::string file_name = database_file(folder_, name);  // UTF-8, as SQLite takes it
  fs::path file = platform::utf8_path(file_name);
  if (create) {
    if (iequals(name, "master") || fs::exists(file))
      throw DbError("Database '" + name + "' already exists. Choose a different database name.");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      throw DbError("CREATE DATABASE failed for '" + name + "'.");
    }
    Catalog(db).ensure();
    sqlite3_close(db);
    return;
  }
  if (iequals(name, database_) || iequals(name, "master"))
    throw DbError("Cannot drop database \"" + name + "\" because it is currently in use.");
  if (!fs::exists(file))
    throw DbError("Cannot drop the database '" + name + "', because it does not exist or you do not have permission.");
  fs::remove(file);
  fs::remove(platform::utf8_path(file_name + "-wal"));
  fs::remove(platform::utf8_path(file_name + "-shm"));
  (void)e;
}

}  // namespace bm::data::standin
