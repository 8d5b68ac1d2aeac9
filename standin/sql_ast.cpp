// One-line summaries of syntax trees: what the parser understood of a statement.
#include "standin/sql_ast.h"

namespace bm::data::standin {

namespace {

// Joins with commas and no blanks; an empty vector gives an empty string, so callers test for
// emptiness before adding parentheses around the result.
std::string join(const std::vector<std::string>& v) {
  std::string out;
  for (auto& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

// The kinds table is indexed by the enum value, so its order must match Constraint::Kind
// (PrimaryKey, Unique, Check, Default). A named key on two columns prints as "PK pk_t(a,b)", and a
// check prints its condition in brackets.
std::string summary(const ast::Constraint& c) {
  static const char* kinds[] = {"PK", "UQ", "CHECK", "DEFAULT"};
  std::string out = kinds[static_cast<int>(c.kind)];
  if (!c.name.empty()) out += " " + c.name;
  if (!c.columns.empty()) out += "(" + join(c.columns) + ")";
  if (!c.expr.empty()) out += " [" + c.expr.text + "]";
  if (!c.for_column.empty()) out += " FOR " + c.for_column;
  return out;
}

// An unsaid nullability prints nothing, so only an explicit NULL or NOT NULL appears. The default
// is printed through the constraint summary, as in "DEFAULT [0]", and column-level keys and checks
// follow it in declaration order.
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

// The trailing return after the switch is reached only for an action value outside the enum.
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
      // An empty name list stands for ALL, matching how the parser records ENABLE or DISABLE
      // TRIGGER ALL.
      return out + (s.enable ? " ENABLE" : " DISABLE") + " TRIGGER " + (s.names.empty() ? "ALL" : join(s.names));
    case ast::AlterTable::Action::SwitchChecks:
      return out + (s.enable ? " CHECK" : " NOCHECK") + " CONSTRAINT " + (s.names.empty() ? "ALL" : join(s.names));
  }
  return out;
}

// Elements print in the same form as ALTER TABLE ADD, separated by "; ", in the order they were
// written.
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

// The kinds table follows the order of Drop::Kind, so a new kind must be added to both in the same
// place.
std::string summary(const ast::Drop& s) {
  static const char* kinds[] = {"TABLE", "VIEW", "PROCEDURE", "FUNCTION", "TRIGGER", "INDEX"};
  std::string out = std::string("DROP ") + kinds[static_cast<int>(s.kind)] + (s.if_exists ? " IF EXISTS" : "");
  std::string names;
  // The first object is preceded by a blank and later ones by a comma; an index that names its
  // table prints it first. Objects {ix on t} and {iy} give " t.ix,iy".
  for (auto& o : s.objects) names += (names.empty() ? " " : ",") + (o.table.empty() ? "" : o.table + ".") + o.name;
  return out + names;
}

std::string summary(const ast::CreateRoutine& r) {
  // The order must match CreateRoutine::Kind (Procedure, Function, Trigger, View).
  static const char* kinds[] = {"PROCEDURE", "FUNCTION", "TRIGGER", "VIEW"};
  std::string out = std::string(r.alter ? "ALTER " : "CREATE ") + kinds[static_cast<int>(r.kind)] + " " + r.name;
  // Only triggers have a table, so " ON t INSERT,UPDATE" appears for them alone.
  if (!r.table.empty()) out += " ON " + r.table + " " + join(r.events);
  if (!r.columns.empty()) out += " (" + join(r.columns) + ")";
  for (auto& p : r.params) {
    out += " " + p.name + " " + p.type.text();
    if (!p.default_text.empty()) out += "=" + p.default_text;
    if (p.output) out += " OUTPUT";
  }
  if (!r.returns.name.empty()) out += " RETURNS " + r.returns.text();
  // Views keep their query as an expression, while the other kinds keep the raw text after AS, so
  // the bracketed part comes from different fields.
  out += " AS [" + (r.kind == ast::CreateRoutine::Kind::View ? r.select.text : r.body) + "]";
  return out;
}

namespace {

// Only SELECT shows its text; INSERT, UPDATE and DELETE show the target table. An insert of one
// row of two markers into t (a,b) prints "INSERT t (a,b) VALUES 2 markers".
std::string line(const ast::Dml& d) {
  switch (d.kind) {
    case ast::Dml::Kind::Select: return "SELECT [" + d.text.text + "]";
    case ast::Dml::Kind::Insert: {
      std::string out = "INSERT " + d.table;
      if (!d.columns.empty()) out += " (" + join(d.columns) + ")";
      if (d.parameter_row) out += " VALUES " + std::to_string(d.parameter_row) + " markers";
      return out;
    }
    case ast::Dml::Kind::Update: return "UPDATE " + d.table;
    case ast::Dml::Kind::Delete: return "DELETE " + d.table;
  }
  return "";
}

// The first variable is prefixed with "DECLARE " and each later one with ", ", so two variables
// read "DECLARE @a int, @b int = [1]".
std::string line(const ast::Declare& d) {
  std::string out;
  for (auto& v : d.variables)
    out += (out.empty() ? "DECLARE " : ", ") + v.name + " " + v.type.text() +
           (v.value.empty() ? "" : " = [" + v.value.text + "]");
  return out;
}

std::string line(const ast::Set& s) {
  switch (s.kind) {
    case ast::Set::Kind::Variable: return "SET " + s.name + " = [" + s.value.text + "]";
    case ast::Set::Kind::IdentityInsert: return "SET IDENTITY_INSERT " + s.name + " " + s.setting;
    case ast::Set::Kind::Option: return "SET " + s.name + " " + s.setting;
  }
  return "";
}

std::string line(const ast::Exec& x) {
  std::string out = "EXEC ";
  if (!x.status_variable.empty()) out += x.status_variable + " = ";
  // An empty procedure marks dynamic SQL, whose joined text is printed in parentheses and nothing
  // else.
  if (x.procedure.empty()) return out + "([" + x.text.text + "])";
  out += x.procedure;
  for (auto& a : x.arguments) {
    out += " " + (a.name.empty() ? "" : a.name + "=") + (a.is_default ? "DEFAULT" : "[" + a.value.text + "]");
    if (a.output) out += " OUTPUT";
  }
  return out;
}

// Each line starts with the given indent, and nested statements are printed one level deeper by
// two more blanks, recursively for blocks, IF and WHILE.
std::string line(const ast::Statement& s, const std::string& indent) {
  using K = ast::Statement::Kind;
  auto nested = [&](const std::vector<ast::Statement>& body) {
    std::string out;
    for (auto& c : body) out += "\n" + line(c, indent + "  ");
    return out;
  };
  std::string out = indent;
  switch (s.kind) {
    case K::Block: return out + "BEGIN" + nested(s.body) + "\n" + indent + "END";
    case K::If: {
      // body[0] is the THEN branch and must exist; body[1], when present, is the ELSE branch
      // printed at the IF's own indent.
      out += "IF [" + s.value.text + "]" + nested({s.body[0]});
      if (s.body.size() > 1) out += "\n" + indent + "ELSE" + nested({s.body[1]});
      return out;
    }
    case K::While: return out + "WHILE [" + s.value.text + "]" + nested(s.body);
    case K::Break: return out + "BREAK";
    case K::Continue: return out + "CONTINUE";
    case K::Return: return out + "RETURN" + (s.value.empty() ? "" : " [" + s.value.text + "]");
    case K::Print: return out + "PRINT [" + s.value.text + "]";
    case K::Dml: return out + line(std::get<ast::Dml>(s.node));
    case K::Declare: return out + line(std::get<ast::Declare>(s.node));
    case K::Set: return out + line(std::get<ast::Set>(s.node));
    case K::Exec: return out + line(std::get<ast::Exec>(s.node));
    case K::Transaction: {
      // Indexed by Transaction::Kind, so the order Begin, Commit, Rollback must be kept.
      static const char* kinds[] = {"BEGIN TRANSACTION", "COMMIT", "ROLLBACK"};
      return out + kinds[static_cast<int>(std::get<ast::Transaction>(s.node).kind)];
    }
    case K::Truncate: return out + "TRUNCATE TABLE " + std::get<ast::Truncate>(s.node).table;
    case K::SwitchTriggers: {
      auto& t = std::get<ast::SwitchTriggers>(s.node);
      // An empty table means the trigger switch targets the database.
      return out + (t.enable ? "ENABLE" : "DISABLE") + " TRIGGER " + (t.names.empty() ? "ALL" : join(t.names)) +
             " ON " + (t.table.empty() ? "DATABASE" : t.table);
    }
    case K::Database: {
      auto& d = std::get<ast::Database>(s.node);
      return out + (d.create ? "CREATE" : "DROP") + " DATABASE " + (d.if_exists ? "IF EXISTS " : "") + d.name;
    }
    case K::CreateTable: return out + standin::summary(std::get<ast::CreateTable>(s.node));
    case K::CreateIndex: return out + standin::summary(std::get<ast::CreateIndex>(s.node));
    case K::CreateRoutine: return out + standin::summary(std::get<ast::CreateRoutine>(s.node));
    case K::AlterTable: return out + standin::summary(std::get<ast::AlterTable>(s.node));
    case K::Drop: return out + standin::summary(std::get<ast::Drop>(s.node));
    case K::Refused: return out + "REFUSED " + s.refusal;
  }
  return out;
}

}  // namespace

// Top-level statements are joined by newlines. Nested statements already begin with their own
// newline and indent, so a block yields several lines.
std::string summary(const std::vector<ast::Statement>& statements) {
  std::string out;
  for (auto& s : statements) out += (out.empty() ? "" : "\n") + line(s, "");
  return out;
}

}  // namespace bm::data::standin
