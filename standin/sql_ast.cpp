// One-line summaries of syntax trees: what the parser understood of a statement.
#include "standin/sql_ast.h"

namespace bm::data::standin {

namespace {

std::string join(const std::vector<std::string>& v) {
  std::string out;
  for (auto& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

std::string summary(const ast::Constraint& c) {
  static const char* kinds[] = {"PK", "UQ", "CHECK", "DEFAULT"};
  std::string out = kinds[static_cast<int>(c.kind)];
  if (!c.name.empty()) out += " " + c.name;
  if (!c.columns.empty()) out += "(" + join(c.columns) + ")";
  if (!c.expr.empty()) out += " [" + c.expr.text + "]";
  if (!c.for_column.empty()) out += " FOR " + c.for_column;
  return out;
}

std::string summary(const ast::ColumnSpec& c) {
  std::string out = c.name + " " + c.type.text();
  if (c.identity)
    out += " IDENTITY(" + std::to_string(c.identity->seed) + "," + std::to_string(c.identity->increment) + ")";
  if (c.null == ast::ColumnSpec::Null::NotNull) out += " NOT NULL";
  if (c.null == ast::ColumnSpec::Null::Null) out += " NULL";
  if (c.default_value) out += " " + summary(*c.default_value);
  if (c.with_values) out += " WITH VALUES";
  for (auto& k : c.constraints) out += " " + summary(k);
  return out;
}

}  // namespace

std::string summary(const ast::AlterTable& s) {
  std::string out = "ALTER TABLE " + s.table;
  switch (s.action) {
    case ast::AlterTable::Action::Add: {
      std::string items;
      for (auto& el : s.add)
        items += (items.empty() ? "" : "; ") + (el.column ? "column " + summary(*el.column) : summary(*el.constraint));
      return out + " ADD " + items;
    }
    case ast::AlterTable::Action::DropColumns: return out + " DROP COLUMN " + join(s.names);
    case ast::AlterTable::Action::DropConstraints: return out + " DROP CONSTRAINT " + join(s.names);
    case ast::AlterTable::Action::AlterColumn: return out + " ALTER COLUMN " + summary(s.column);
    case ast::AlterTable::Action::SwitchTriggers:
      return out + (s.enable ? " ENABLE" : " DISABLE") + " TRIGGER " + (s.names.empty() ? "ALL" : join(s.names));
    case ast::AlterTable::Action::SwitchChecks:
      return out + (s.enable ? " CHECK" : " NOCHECK") + " CONSTRAINT " + (s.names.empty() ? "ALL" : join(s.names));
  }
  return out;
}

std::string summary(const ast::CreateTable& s) {
  std::string items;
  for (auto& el : s.elements)
    items += (items.empty() ? "" : "; ") + (el.column ? "column " + summary(*el.column) : summary(*el.constraint));
  return "CREATE TABLE " + s.table + " (" + items + ")";
}

std::string summary(const ast::CreateIndex& s) {
  return std::string("CREATE ") + (s.unique ? "UNIQUE " : "") + "INDEX " + s.name + " ON " + s.table + "(" +
         join(s.columns) + ")" + (s.ignore_dup_key ? " IGNORE_DUP_KEY" : "");
}

std::string summary(const ast::Drop& s) {
  static const char* kinds[] = {"TABLE", "VIEW", "PROCEDURE", "FUNCTION", "TRIGGER", "INDEX"};
  std::string out = std::string("DROP ") + kinds[static_cast<int>(s.kind)] + (s.if_exists ? " IF EXISTS" : "");
  std::string names;
  for (auto& o : s.objects) names += (names.empty() ? " " : ",") + (o.table.empty() ? "" : o.table + ".") + o.name;
  return out + names;
}

std::string summary(const ast::CreateRoutine& r) {
  static const char* kinds[] = {"PROCEDURE", "FUNCTION", "TRIGGER", "VIEW"};
  std::string out = std::string(r.alter ? "ALTER " : "CREATE ") + kinds[static_cast<int>(r.kind)] + " " + r.name;
  if (!r.table.empty()) out += " ON " + r.table + " " + join(r.events);
  if (!r.columns.empty()) out += " (" + join(r.columns) + ")";
  for (auto& p : r.params) {
    out += " " + p.name + " " + p.type.text();
    if (!p.default_text.empty()) out += "=" + p.default_text;
    if (p.output) out += " OUTPUT";
  }
  if (!r.returns.name.empty()) out += " RETURNS " + r.returns.text();
  out += " AS [" + (r.kind == ast::CreateRoutine::Kind::View ? r.select.text : r.body) + "]";
  return out;
}

}  // namespace bm::data::standin
