/*
 * Turns parsed table and routine definitions into the catalog's records. Column defaults and
 * checks become SQLite text through a Translator with an empty TranslateContext; constraints
 * declared without a name get generated ones; identity columns are checked against SQL Server's
 * rules and fail with its messages; routines keep their parameters, return type and trigger events
 * as text.
 */
#include "standin/sql_to_sqlite.h"

#include "standin/tsql_translate.h"
#include "data/error.h"

namespace bm::data::standin {

std::string sqlite_expression(const ast::Expr& x) {
  TranslateContext ctx;
  Translator tr(x.tokens, 0, x.tokens.size() - 1, ctx);
  return tr.whole_expression();
}

ColumnDef column_def(const ast::ColumnSpec& spec, const std::string& table) {
  ColumnDef c;
  c.name = spec.name;
  c.type = spec.type;
  if (spec.identity) {
    c.identity = true;
    c.seed = spec.identity->seed;
    c.increment = spec.identity->increment;
    // Identity needs an integer type or a decimal with scale 0, and fails on an explicitly written
    // NULL.
    if (c.type.family() != SqlType::Family::Integer &&
        !(c.type.family() == SqlType::Family::Decimal && c.type.scale == 0))
      throw DbError("Identity column '" + c.name + "' must be of data type int, bigint, smallint, tinyint, "
                    "or decimal or numeric with a scale of 0, and constrained to be nonnullable.");
    if (spec.null == ast::ColumnSpec::Null::Null)
      throw DbError("Could not create IDENTITY attribute on nullable column '" + c.name + "', table '" + table + "'.");
  }
  if (spec.default_value) {
    c.default_sqlite = sqlite_expression(spec.default_value->expr);
    c.default_tsql = spec.default_value->expr.text;
    c.default_name =
        spec.default_value->name.empty() ? default_constraint_name(table, c.name) : spec.default_value->name;
  }
  // A column is nullable unless NOT NULL was written or it is an identity.
  c.nullable = spec.null != ast::ColumnSpec::Null::NotNull && !c.identity;
  return c;
}

KeyDef key_def(const ast::Constraint& c, const std::string& table) {
  KeyDef k;
  bool pk = c.kind == ast::Constraint::Kind::PrimaryKey;
  k.kind = pk ? "PK" : "UQ";
  k.unique = true;
  k.columns = c.columns;
  // Example: for table Orders, UNIQUE (code, site) without a name becomes UQ__Orders__code, and a
  // primary key becomes PK__Orders.
  k.name = !c.name.empty() ? c.name : pk ? "PK__" + table : "UQ__" + table + "__" + c.columns.at(0);
  return k;
}

CheckDef check_def(const ast::Constraint& c, const std::string& table, const std::string& column) {
  // A check on column qty of Orders becomes CK__Orders__qty; one at table level becomes
  // CK__Orders.
  std::string name = !c.name.empty() ? c.name : column.empty() ? "CK__" + table : "CK__" + table + "__" + column;
  return {name, sqlite_expression(c.expr)};
}

void add_column_constraints(const ast::ColumnSpec& c, TableDef& def) {
  for (auto& k : c.constraints) {
    if (k.kind == ast::Constraint::Kind::Check) def.checks.push_back(check_def(k, def.name, c.name));
    else def.keys.push_back(key_def(k, def.name));
  }
}

RoutineDef routine_def(const ast::CreateRoutine& r) {
  RoutineDef def;
  def.name = r.name;
  switch (r.kind) {
    case ast::CreateRoutine::Kind::Procedure: def.kind = "P"; break;
    case ast::CreateRoutine::Kind::Function: def.kind = "FN"; break;
    case ast::CreateRoutine::Kind::Trigger: def.kind = "TR"; break;
    case ast::CreateRoutine::Kind::View: def.kind = "V"; break;
  }
  for (auto& p : r.params) {
    // One line per parameter, e.g. "@id int=0".
    def.params += p.name + " " + p.type.text();
    if (!p.default_text.empty()) def.params += "=" + p.default_text;
    def.params += "\n";
  }
  if (r.kind == ast::CreateRoutine::Kind::Function) def.returns = r.returns.text();
  for (auto& e : r.events) def.events += (def.events.empty() ? "" : ",") + e;
  // A view keeps its whole statement text, other routines only their body.
  def.body = r.kind == ast::CreateRoutine::Kind::View ? r.text : r.body;
  return def;
}

}  // namespace bm::data::standin
