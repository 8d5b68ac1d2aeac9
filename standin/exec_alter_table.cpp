// ALTER TABLE, one small step per action of the statement's tree.
#include <algorithm>

#include "standin/sql_parser.h"
#include "standin/sql_to_sqlite.h"
#include "standin/sqlite_values.h"
#include "standin/standin_session.h"
#include "data/error.h"

namespace bm::data::standin {

// Works on a copy of the table's definition from require_table. Each action's helper edits that
// copy and saves it itself, through rebuild_table or the catalogue, so this switch never writes
// the catalogue directly.
void StandinSession::alter_table(const ast::AlterTable& s) {
  TableDef def = require_table(s.table);
  switch (s.action) {
    case ast::AlterTable::Action::Add: return alter_add(def, s.add);
    case ast::AlterTable::Action::DropColumns: return drop_columns(def, s.names);
    case ast::AlterTable::Action::DropConstraints:
      // The named constraints are dropped one after another against the same copy, so each later
      // name sees the earlier removals. An unknown name throws after the earlier ones are already
      // gone, inside the atomically call that run_definition puts around the whole ALTER.
      for (auto& name : s.names) drop_constraint(def, name);
      return;
    case ast::AlterTable::Action::AlterColumn: return alter_column(def, s.column);
    case ast::AlterTable::Action::SwitchTriggers:
      // With no trigger named, switch_triggers gets an empty name, which it does not look up and
      // hands to the catalogue as it stands.
      if (s.names.empty()) switch_triggers(def.name, "", s.enable);
      for (auto& name : s.names) switch_triggers(def.name, name, s.enable);
      return;
    case ast::AlterTable::Action::SwitchChecks:
      // No foreign keys, and checks are always on.
      if (!def.checks.empty()) refuse("switching CHECK constraints");
      return;
  }
}

// Counts the stored rows with a plain count(*). add_column uses it to decide whether a NOT NULL
// column without a usable default may still be added.
int64_t StandinSession::row_count(const std::string& table) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db_, ("SELECT count(*) FROM " + sql_name(table)).c_str(), -1, &s, nullptr);
  sqlite3_step(s);
  int64_t n = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return n;
}

// ADD: columns, keys and defaults in the order written; the table is rebuilt once, at the end.
void StandinSession::alter_add(TableDef& def, const std::vector<ast::TableElement>& elements) {
  std::map<std::string, std::string> fill;  // lower-case column -> the value existing rows get
  // Only new columns or new defaults need the stored table rebuilt. Keys are saved by add_key
  // alone, so an ADD of keys only never reaches rebuild_table.
  bool changed_columns = false;
  for (auto& el : elements) {
    if (el.column) {
      add_column(def, *el.column, fill);
      changed_columns = true;
    } else if (el.constraint->kind == ast::Constraint::Kind::Default) {
      add_default(def, *el.constraint);
      changed_columns = true;
    } else {
      KeyDef k = key_def(*el.constraint, def.name);
      add_key(def, k);
    }
  }
  // A single rebuild covers every added column. fill carries the expressions that give the
  // existing rows their values, such as the numbering of a new identity column.
  if (changed_columns) rebuild_table(def, fill);
}

// Checks the new column against the copy and decides how existing rows get a value for it,
// recording that in fill. The column is then appended to def.columns; the stored table is
// untouched until rebuild_table runs.
void StandinSession::add_column(TableDef& def, const ast::ColumnSpec& spec, std::map<std::string, std::string>& fill) {
  ColumnDef c = column_def(spec, def.name);
  if (def.column(c.name))
    throw DbError("Column names in each table must be unique. Column name '" + c.name + "' in table '" + def.name +
                  "' is specified more than once.");
  if (c.identity && def.identity())
    throw DbError("Multiple identity columns specified for table '" + def.name +
                  "'. Only one identity column per table is allowed.");
  // The column's own constraints go into def before the column is appended at the end of this
  // method.
  add_column_constraints(spec, def);
  if (c.identity) {
    // Existing rows are numbered in the table's order: the clustered key, else as stored.
    std::string order = "rowid";
    if (auto* pk = def.primary_key()) {
      order.clear();
      for (auto& kc : pk->columns) order += (order.empty() ? "" : ", ") + sql_name(kc);
    }
    // Example: with seed 100 and increment 5, three existing rows in key order get 100, 105 and
    // 110, because row_number() starts at 1.
    fill[lower(c.name)] = std::to_string(c.seed) + " + " + std::to_string(c.increment) +
                          " * (row_number() OVER (ORDER BY " + order + ") - 1)";
  } else if (!c.default_sqlite.empty() && (!c.nullable || spec.with_values)) {
    fill[lower(c.name)] = "bm_store(" + c.default_sqlite + ", " + sql_quote(c.type.text()) + ")";
  } else if (!c.nullable && row_count(def.name) > 0) {
    throw DbError("ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT "
                  "definition specified, or the column being added is an identity or timestamp column, or "
                  "alternatively if none of the previous conditions are satisfied the table must be empty to "
                  "allow addition of this column. Column '" + c.name + "' cannot be added to non-empty table '" +
                  def.name + "' because it does not satisfy these conditions.");
  }
  // Reached only after every check above has passed, so a refused column never enters the
  // definition.
  def.columns.push_back(c);
}

// ADD [CONSTRAINT name] DEFAULT value FOR column
void StandinSession::add_default(TableDef& def, const ast::Constraint& d) {
  auto it = std::find_if(def.columns.begin(), def.columns.end(),
                         [&](const ColumnDef& c) { return iequals(c.name, d.for_column); });
  // Column names are matched case-insensitively; a missing column gives SQL Server's
  // invalid-column message.
  if (it == def.columns.end()) throw DbError("Invalid column name '" + d.for_column + "'.");
  // A non-empty default_tsql marks a DEFAULT already bound to the column.
  if (!it->default_tsql.empty()) throw DbError("Column already has a DEFAULT bound to it.");
  // Only an explicit name is checked against other objects. A generated name from
  // default_constraint_name is used without this check.
  if (!d.name.empty()) unique_object_check(d.name);
  // Both the translated SQLite expression and the original T-SQL text are kept. The T-SQL text is
  // what later checks test for a bound default.
  it->default_sqlite = sqlite_expression(d.expr);
  it->default_tsql = d.expr.text;
  it->default_name = d.name.empty() ? default_constraint_name(def.name, it->name) : d.name;
}

// DROP COLUMN: refused while a key or a DEFAULT depends on the column, as SQL Server does.
void StandinSession::drop_columns(TableDef& def, const std::vector<std::string>& columns) {
  // Columns are removed one by one from the copy. A failure on a later column throws, and the
  // earlier removals exist only in the copy, which is then never saved.
  for (auto& col : columns) {
    auto it = std::find_if(def.columns.begin(), def.columns.end(), [&](auto& c) { return iequals(c.name, col); });
    if (it == def.columns.end())
      throw DbError("ALTER TABLE DROP COLUMN failed because column '" + col + "' does not exist in table '" +
                    def.name + "'.");
    auto dependent = [&](const std::string& object) {
      return DbError("The object '" + object + "' is dependent on column '" + col + "'. ALTER TABLE DROP COLUMN " +
                     col + " failed because one or more objects access this column.");
    };
    // Any key naming the column blocks the drop, indexes included. The error names the first such
    // key found.
    for (auto& k : def.keys)
      for (auto& kc : k.columns)
        if (iequals(kc, col)) throw dependent(k.name);
    // A bound DEFAULT blocks the drop too, reported under its constraint name.
    if (!it->default_tsql.empty()) throw dependent(it->default_name);
    def.columns.erase(it);
  }
  // Tested after all removals, so dropping every remaining column is refused as a whole.
  if (def.columns.empty())
    throw DbError("ALTER TABLE DROP COLUMN failed because '" + def.name + "' is the only data column in table.");
  // An empty fill copies each remaining column from its stored values.
  rebuild_table(def, {});
}

// DROP [CONSTRAINT] name: a key, a check or a DEFAULT.
void StandinSession::drop_constraint(TableDef& def, const std::string& name) {
  for (auto it = def.keys.begin(); it != def.keys.end(); ++it)
    if (iequals(it->name, name) && it->kind != "IX") {
      def.keys.erase(it);
      catalog_.save_table(def);
      catalog_.rebuild_helpers(def);
      return;
    }
  for (auto it = def.checks.begin(); it != def.checks.end(); ++it)
    if (iequals(it->name, name)) {
      def.checks.erase(it);
      // Checks and defaults are dropped by rebuilding, so the table is recreated from the
      // definition without them.
      rebuild_table(def, {});
      return;
    }
  for (auto& c : def.columns)
    if (!c.default_tsql.empty() && iequals(c.default_name, name)) {
      c.default_tsql.clear();
      c.default_sqlite.clear();
      c.default_name.clear();
      rebuild_table(def, {});
      return;
    }
  // Reached only when no key, check or default of this table has the name.
  throw DbError("'" + name + "' is not a constraint.");
}

// ALTER COLUMN name type [NULL | NOT NULL]: the stored values are converted to the new type.
void StandinSession::alter_column(TableDef& def, const ast::ColumnSpec& spec) {
  // The column is looked up case-insensitively; its stored spelling is kept in col below.
  auto it = std::find_if(def.columns.begin(), def.columns.end(), [&](auto& c) { return iequals(c.name, spec.name); });
  if (it == def.columns.end())
    throw DbError("Cannot find the object \"" + def.name + "\" because it does not exist or you do not have permissions.");
  // Any key on the column blocks the change of type.
  for (auto& k : def.keys)
    for (auto& kc : k.columns)
      if (iequals(kc, it->name))
        throw DbError("The object '" + k.name + "' is dependent on column '" + spec.name +
                      "'. ALTER TABLE ALTER COLUMN " + spec.name + " failed because one or more objects access this column.");
  it->type = spec.type;
  // An ALTER COLUMN without a NULL clause makes the column nullable.
  it->nullable = spec.null != ast::ColumnSpec::Null::NotNull;
  std::string col = it->name;
  // fill maps the column to bm_store of its own old value with the new type text, so the rebuild's
  // INSERT … SELECT converts each stored value. If any value fails to convert, rebuild_table
  // throws and drops its temporary table, leaving the stored table as it was.
  rebuild_table(def, {{lower(col), "bm_store(" + sql_name(col) + ", " + sql_quote(spec.type.text()) + ")"}});
}

}  // namespace bm::data::standin
