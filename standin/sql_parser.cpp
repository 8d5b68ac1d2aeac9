#include "standin/sql_parser.h"

#include "standin/tsql_translate.h"
#include "data/error.h"

namespace bm::data::standin {

void refuse(const std::string& what) {
  throw DbError("The SQL Server stand-in cannot emulate " + what + ".");
}

// end_ is clamped to the last index, so the final End token always stays outside the range; for
// example, 10 tokens with end 20 give end_ = 9.
Parser::Parser(const Tokens& t, size_t begin, size_t end, const std::string& source)
    : t_(t), begin_(begin), i_(begin), end_(std::min(end, t.size() - 1)), src_(source) {}

// Every lookahead past end_ yields the End token, so callers can peek freely without bounds
// checks.
const Token& Parser::peek(size_t k) const {
  return i_ + k < end_ ? t_[i_ + k] : t_.back();  // the list ends with an End token
}

// The cursor moves only on a match, so chains like accept("CLUSTERED") || accept("NONCLUSTERED")
// consume at most one word.
bool Parser::accept(const char* word) {
  if (!at(word)) return false;
  ++i_;
  return true;
}

void Parser::expect(const char* word) {
  if (!accept(word)) syntax();
}

void Parser::expect_op(const char* op) {
  if (!at_op(op)) syntax();
  ++i_;
}

void Parser::syntax() const { throw DbError(syntax_error_near(cur())); }

// Any number of trailing semicolons is allowed; any other leftover token makes the whole statement
// a syntax error.
void Parser::finish() {
  while (at_op(";")) ++i_;
  if (cur().kind != Token::Kind::End) syntax();
}

std::string Parser::name() {
  if (!cur().is_name()) syntax();
  return t_[i_++].text;
}

// Database and schema qualifiers are dropped: dbo.Orders gives "Orders".
std::string Parser::object_name() { return qualified_name().back(); }

// A doubled dot skips the empty schema part, so db..Orders gives {db, Orders} and a.b.c gives
// three parts.
std::vector<std::string> Parser::qualified_name() {
  std::vector<std::string> parts{name()};
  while (at_op(".")) {
    ++i_;
    if (at_op(".")) continue;  // db..table
    parts.push_back(name());
  }
  return parts;
}

std::vector<std::string> Parser::names() {
  std::vector<std::string> out{name()};
  while (at_op(",")) {
    ++i_;
    out.push_back(name());
  }
  return out;
}

// ASC and DESC are consumed and discarded, so only the column names survive.
std::vector<std::string> Parser::key_columns() {
  expect_op("(");
  std::vector<std::string> out;
  for (;;) {
    out.push_back(name());
    if (!accept("ASC")) accept("DESC");
    if (!at_op(",")) break;
    ++i_;
  }
  expect_op(")");
  return out;
}

// The copied tokens [b, e) get a default Token appended as terminator; text runs from the first
// token's start to the last token's end in the source, and stays empty for an empty range.
ast::Expr Parser::tokens_between(size_t b, size_t e) const {
  ast::Expr x;
  x.tokens.assign(t_.begin() + b, t_.begin() + e);
  x.tokens.push_back(Token{});
  if (b < e) x.text = src_.substr(t_[b].begin, t_[e - 1].end - t_[b].begin);
  return x;
}

ast::Expr Parser::expression() {
  TranslateContext scratch;  // only to find where the expression ends: any schema-qualified call
  scratch.is_user_function = [](const std::string&) { return true; };  // may be a user function
  // The translator walks one expression from i_; only its end position is kept, and the cursor
  // jumps there.
  Translator x(t_, i_, end_, scratch);
  x.expression();
  size_t b = i_;
  i_ = x.pos();
  return tokens_between(b, i_);
}

// Returns the tokens inside the parentheses, without the parentheses, and leaves the cursor just
// after ")"; an unclosed "(" or an empty "()" is a syntax error.
ast::Expr Parser::parenthesized() {
  if (!at_op("(")) syntax();
  size_t close = matching_paren(t_, i_, end_);
  if (close >= end_) syntax();
  ast::Expr x = tokens_between(i_ + 1, close);
  if (x.empty()) syntax();
  i_ = close + 1;
  return x;
}

// Skips WITH (...) storage options and any run of ON / TEXTIMAGE_ON filegroup clauses, including a
// partition argument list as in ON ps(col).
void Parser::index_options() {
  if (at("WITH") && peek().is_op("(")) {
    ++i_;
    size_t close = matching_paren(t_, i_, end_);
    if (close >= end_) syntax();
    i_ = close + 1;
  }
  while ((at("ON") || at("TEXTIMAGE_ON")) && peek().is_name()) {
    i_ += 2;
    if (at_op("(")) i_ = matching_paren(t_, i_, end_) + 1;
  }
}

// given_name may be empty. A column-level constraint (in_column) takes no key list and its DEFAULT
// has no FOR clause; table-level ones require both.
ast::Constraint Parser::constraint_after(std::string given_name, bool in_column) {
  ast::Constraint c;
  c.name = std::move(given_name);
  if (at("PRIMARY") || at("UNIQUE")) {
    c.kind = at("PRIMARY") ? ast::Constraint::Kind::PrimaryKey : ast::Constraint::Kind::Unique;
    // PRIMARY must be followed by KEY, while UNIQUE is a single word and is just stepped over.
    if (accept("PRIMARY")) expect("KEY");
    else ++i_;
    if (!accept("CLUSTERED")) accept("NONCLUSTERED");
    if (!in_column) c.columns = key_columns();
    index_options();
  } else if (accept("CHECK")) {
    c.kind = ast::Constraint::Kind::Check;
    if (at("NOT") && peek().is_word("FOR")) refuse("CHECK NOT FOR REPLICATION");
    c.expr = parenthesized();
  } else if (accept("DEFAULT")) {
    c.kind = ast::Constraint::Kind::Default;
    c.expr = expression();
    if (!in_column) {
      expect("FOR");
      c.for_column = name();
    }
  } else if (at("FOREIGN") || at("REFERENCES")) {
    refuse("FOREIGN KEY constraints");
  } else {
    syntax();
  }
  return c;
}

// Attributes are read in any order until ",", ")", ";" or the end of the range.
ast::ColumnSpec Parser::column_spec() {
  ast::ColumnSpec c;
  c.name = name();
  if (at("AS")) refuse("computed columns");
  c.type = parse_type(t_, i_);
  std::string constraint;
  while (cur().kind != Token::Kind::End && !at_op(",") && !at_op(")") && !at_op(";")) {
    if (accept("COLLATE")) {
      // The collation name is read and ignored.
      name();
    } else if (accept("IDENTITY")) {
      // IDENTITY without parentheses keeps the default seed and increment of ast::Identity.
      c.identity = ast::Identity{};
      if (at_op("(")) {
        ++i_;
        // An optional sign is joined with the number, so "-" then "5" becomes "-5"; text that
        // stoll cannot convert, such as a value beyond the int64 range, turns into a syntax error
        // at the number.
        auto number = [&] {
          std::string text;
          if (at_op("-") || at_op("+")) text = t_[i_++].text;
          if (cur().kind != Token::Kind::Number) syntax();
          text += t_[i_++].text;
          try {
            return std::stoll(text);
          } catch (const std::exception&) {
            throw DbError(syntax_error_near(t_[i_ - 1]));
          }
        };
        c.identity->seed = number();
        expect_op(",");
        c.identity->increment = number();
        expect_op(")");
      }
    } else if (at("NOT") && peek().is_word("NULL")) {
      c.null = ast::ColumnSpec::Null::NotNull;
      i_ += 2;
    } else if (accept("NULL")) {
      c.null = ast::ColumnSpec::Null::Null;
    } else if (accept("CONSTRAINT")) {
      // The name is held for the next constraint and cleared once used, so it labels only that one
      // constraint.
      constraint = name();
    } else if (accept("ROWGUIDCOL") || accept("SPARSE")) {
    } else if (at("WITH") && peek().is_word("VALUES") && c.default_value) {
      c.with_values = true;
      i_ += 2;
    } else {
      ast::Constraint k = constraint_after(constraint, true);
      constraint.clear();
      if (k.kind == ast::Constraint::Kind::Default) {
        // A column may have only one DEFAULT.
        if (c.default_value) syntax();
        c.default_value = std::move(k);
      } else {
        // A column-level PRIMARY KEY or UNIQUE keys on this column itself; a CHECK keeps its
        // expression and no column list.
        if (k.kind != ast::Constraint::Kind::Check) k.columns = {c.name};
        c.constraints.push_back(std::move(k));
      }
    }
  }
  // A CONSTRAINT name that no constraint followed is a syntax error.
  if (!constraint.empty()) syntax();  // CONSTRAINT name with nothing after it
  return c;
}

// In ALTER TABLE ... ADD, a leading DEFAULT starts a table-level DEFAULT ... FOR constraint. A
// CONSTRAINT name followed by a column definition is a syntax error.
ast::TableElement Parser::table_element(bool in_alter) {
  ast::TableElement el;
  std::string constraint;
  if (accept("CONSTRAINT")) constraint = name();
  bool named = !constraint.empty();
  if (at("PRIMARY") || at("UNIQUE") || at("CHECK") || at("FOREIGN") || (in_alter && at("DEFAULT"))) {
    if (in_alter && (at("CHECK") || at("FOREIGN"))) refuse("ALTER TABLE ... ADD " + upper(cur().text));
    el.constraint = constraint_after(constraint, false);
  } else {
    if (named) syntax();
    el.column = column_spec();
  }
  return el;
}

ast::AlterTable Parser::alter_table() {
  ast::AlterTable s;
  expect("ALTER");
  expect("TABLE");
  s.table = object_name();
  // WITH CHECK / WITH NOCHECK is skipped without effect.
  if (at("WITH") && (peek().is_word("CHECK") || peek().is_word("NOCHECK"))) i_ += 2;
  if (accept("ADD")) {
    s.action = ast::AlterTable::Action::Add;
    for (;;) {
      s.add.push_back(table_element(true));
      if (!at_op(",")) break;
      ++i_;
    }
  } else if (accept("DROP")) {
    if (accept("COLUMN")) {
      s.action = ast::AlterTable::Action::DropColumns;
      if (at("IF") && peek().is_word("EXISTS")) refuse("DROP COLUMN IF EXISTS");
      s.names = names();
    } else {
      // DROP without COLUMN drops constraints, and the CONSTRAINT word is optional.
      s.action = ast::AlterTable::Action::DropConstraints;
      accept("CONSTRAINT");
      if (at("IF") && peek().is_word("EXISTS")) refuse("DROP CONSTRAINT IF EXISTS");
      s.names.push_back(name());
      while (at_op(",")) {
        ++i_;
        // Mixing COLUMN and CONSTRAINT items in one DROP is refused.
        if (at("COLUMN") || at("CONSTRAINT")) refuse("ALTER TABLE ... DROP of several kinds at once");
        s.names.push_back(name());
      }
    }
  } else if (at("ALTER") && peek().is_word("COLUMN")) {
    i_ += 2;
    s.action = ast::AlterTable::Action::AlterColumn;
    s.column.name = name();
    if (at("ADD") || at("DROP")) refuse("ALTER COLUMN ... " + upper(cur().text));
    // Neither NULL nor NOT NULL leaves column.null unset.
    s.column.type = parse_type(t_, i_);
    if (accept("COLLATE")) name();
    if (at("NOT") && peek().is_word("NULL")) {
      s.column.null = ast::ColumnSpec::Null::NotNull;
      i_ += 2;
    } else if (accept("NULL")) {
      s.column.null = ast::ColumnSpec::Null::Null;
    }
  } else if (at("DISABLE") || at("ENABLE")) {
    s.action = ast::AlterTable::Action::SwitchTriggers;
    // enable is true for ENABLE; for DISABLE the word is skipped by hand. ALL leaves names empty.
    s.enable = accept("ENABLE");
    if (!s.enable) ++i_;
    expect("TRIGGER");
    if (!accept("ALL")) s.names = names();
  } else if (at("CHECK") || at("NOCHECK")) {
    s.action = ast::AlterTable::Action::SwitchChecks;
    s.enable = accept("CHECK");
    if (!s.enable) ++i_;
    expect("CONSTRAINT");
    if (!accept("ALL")) s.names = names();
  } else if (at("SWITCH") || at("REBUILD") || at("SET") || at("ALTER")) {
    refuse("ALTER TABLE ... " + upper(cur().text));
  } else {
    syntax();
  }
  finish();
  return s;
}

ast::CreateTable Parser::create_table() {
  ast::CreateTable s;
  expect("CREATE");
  expect("TABLE");
  s.table = object_name();
  // Names beginning with "#" are refused.
  if (s.table.rfind("#", 0) == 0) refuse("temporary tables");
  if (at("AS") || at("FILETABLE")) refuse("CREATE TABLE ... " + upper(cur().text));
  expect_op("(");
  bool has_column = false;
  for (;;) {
    ast::TableElement el = table_element(false);
    has_column = has_column || el.column.has_value();
    s.elements.push_back(std::move(el));
    if (!at_op(",")) break;
    ++i_;
    // Example: (a int, b int,) ends the loop at ")" after two elements.
    if (at_op(")")) break;  // SQL Server takes a comma before the closing parenthesis
  }
  // A table made only of constraints is a syntax error.
  if (!has_column) syntax();
  expect_op(")");
  index_options();
  finish();
  return s;
}

ast::CreateIndex Parser::create_index() {
  ast::CreateIndex s;
  expect("CREATE");
  // UNIQUE, CLUSTERED and NONCLUSTERED are accepted in any order and repeated.
  for (;;) {
    if (accept("UNIQUE")) s.unique = true;
    else if (!accept("CLUSTERED") && !accept("NONCLUSTERED")) break;
  }
  if (at("COLUMNSTORE") || at("XML") || at("SPATIAL") || at("FULLTEXT")) refuse(upper(cur().text) + " indexes");
  expect("INDEX");
  s.name = name();
  expect("ON");
  s.table = object_name();
  s.columns = key_columns();
  // INCLUDE columns are parsed and discarded.
  if (accept("INCLUDE")) key_columns();
  if (at("WHERE")) refuse("filtered indexes");
  // A bare option counts as ON: WITH IGNORE_DUP_KEY sets ignore_dup_key, while WITH
  // (IGNORE_DUP_KEY = OFF) clears it. DROP_EXISTING = ON is refused; every other option is read
  // and ignored.
  if (accept("WITH")) {
    // WITH (option = value, ...), or the old form without parentheses and values.
    bool paren = at_op("(");
    if (paren) ++i_;
    for (;;) {
      std::string option = upper(name());
      std::string value = "ON";
      if (at_op("=")) {
        ++i_;
        if (cur().kind == Token::Kind::End) syntax();
        value = upper(t_[i_++].text);
      }
      if (option == "IGNORE_DUP_KEY") s.ignore_dup_key = value == "ON";
      else if (option == "DROP_EXISTING" && value == "ON") refuse("DROP_EXISTING");
      if (!at_op(",")) break;
      ++i_;
    }
    if (paren) expect_op(")");
  }
  index_options();
  finish();
  return s;
}

ast::Drop Parser::drop() {
  ast::Drop s;
  expect("DROP");
  if (accept("TABLE")) s.kind = ast::Drop::Kind::Table;
  else if (accept("VIEW")) s.kind = ast::Drop::Kind::View;
  else if (accept("PROC") || accept("PROCEDURE")) s.kind = ast::Drop::Kind::Procedure;
  else if (accept("FUNCTION")) s.kind = ast::Drop::Kind::Function;
  else if (accept("TRIGGER")) s.kind = ast::Drop::Kind::Trigger;
  else if (accept("INDEX")) s.kind = ast::Drop::Kind::Index;
  else if (at("SCHEMA") || at("TYPE") || at("SEQUENCE") || at("SYNONYM") || at("LOGIN") || at("USER") ||
           at("RULE") || at("DEFAULT") || at("STATISTICS") || at("ASSEMBLY") || at("ROLE"))
    refuse("DROP " + upper(cur().text));
  else syntax();
  if (at("IF") && peek().is_word("EXISTS")) {
    s.if_exists = true;
    i_ += 2;
  }
  // Several comma-separated objects may be dropped at once.
  for (;;) {
    std::vector<std::string> parts = qualified_name();
    ast::Drop::Object o{parts.back(), ""};
    if (s.kind == ast::Drop::Kind::Index) {
      // An index's table comes from ON table, or else from the qualifier: Orders.IX_Date gives
      // table Orders, and dbo.Orders.IX_Date also gives Orders.
      if (accept("ON")) o.table = object_name();
      else if (parts.size() >= 2) o.table = parts[parts.size() - 2];
    }
    s.objects.push_back(o);
    if (!at_op(",")) break;
    ++i_;
  }
  finish();
  return s;
}

// Source text from the cursor to the end of the range, or "" when the cursor is already at the
// end.
std::string Parser::rest() const {
  if (i_ >= end_) return "";
  return src_.substr(t_[i_].begin, t_[end_ - 1].end - t_[i_].begin);
}

// Each header leaves the cursor just after AS, so body is everything after it; the cursor is then
// rewound to begin_ so text holds the whole statement. No finish() follows because the body is
// free text, and a view's SELECT goes into r.select instead of body.
ast::CreateRoutine Parser::create_routine() {
  ast::CreateRoutine r;
  r.alter = at("ALTER");
  if (!accept("ALTER")) expect("CREATE");
  if (at("OR") && peek().is_word("ALTER")) refuse("CREATE OR ALTER");
  if (accept("PROC") || accept("PROCEDURE")) r.kind = ast::CreateRoutine::Kind::Procedure;
  else if (accept("FUNCTION")) r.kind = ast::CreateRoutine::Kind::Function;
  else if (accept("TRIGGER")) r.kind = ast::CreateRoutine::Kind::Trigger;
  else if (accept("VIEW")) r.kind = ast::CreateRoutine::Kind::View;
  else syntax();
  r.name = object_name();
  switch (r.kind) {
    case ast::CreateRoutine::Kind::View: view_header(r); break;
    case ast::CreateRoutine::Kind::Procedure: procedure_header(r); break;
    case ast::CreateRoutine::Kind::Function: function_header(r); break;
    case ast::CreateRoutine::Kind::Trigger: trigger_header(r); break;
  }
  if (r.kind != ast::CreateRoutine::Kind::View) r.body = rest();
  i_ = begin_;
  r.text = rest();
  return r;
}

// Options are comma-separated. EXECUTE AS takes CALLER, OWNER, SELF or a string literal; an
// unknown option word is refused, and WITH followed directly by AS is a syntax error.
void Parser::routine_options() {
  if (!accept("WITH")) return;
  for (;;) {
    if (accept("ENCRYPTION") || accept("SCHEMABINDING") || accept("RECOMPILE") || accept("VIEW_METADATA")) {
    } else if (accept("EXECUTE") || accept("EXEC")) {
      expect("AS");
      if (!(accept("CALLER") || accept("OWNER") || accept("SELF"))) {
        if (cur().kind != Token::Kind::String) syntax();
        ++i_;
      }
    } else if (accept("RETURNS")) {
      expect("NULL");
      expect("ON");
      expect("NULL");
      expect("INPUT");
    } else if (accept("CALLED")) {
      expect("ON");
      expect("NULL");
      expect("INPUT");
    } else if (cur().kind == Token::Kind::Word && !at("AS")) {
      refuse("the option WITH " + upper(cur().text));
    } else {
      syntax();
    }
    if (!at_op(",")) return;
    ++i_;
  }
}

// An empty list is fine, since the loop stops at the first non-variable token.
std::vector<ast::Parameter> Parser::parameters() {
  std::vector<ast::Parameter> out;
  while (cur().kind == Token::Kind::Variable) {
    ast::Parameter p;
    p.name = t_[i_++].text;
    accept("AS");
    if (at("TABLE") || at("CURSOR")) refuse(upper(cur().text) + " parameters");
    p.type = parse_type(t_, i_);
    accept("VARYING");
    if (at_op("=")) {
      // The default's text is cut from the source up to the next delimiter: @n int = 10 OUTPUT
      // gives default_text "10" and output true. A missing value after "=" is a syntax error.
      size_t start = ++i_;
      while (!at_op(",") && !at_op(")") && !at("AS") && !at("OUTPUT") && !at("OUT") && !at("WITH") &&
             !at("READONLY") && !at("FOR") && cur().kind != Token::Kind::End)
        ++i_;
      if (i_ == start) syntax();
      p.default_text = src_.substr(t_[start].begin, t_[i_ - 1].end - t_[start].begin);
    }
    p.output = accept("OUTPUT") || accept("OUT");
    accept("READONLY");
    out.push_back(p);
    if (!at_op(",")) break;
    ++i_;
  }
  return out;
}

void Parser::view_header(ast::CreateRoutine& r) {
  if (at_op("(")) {
    ++i_;
    r.columns = names();
    expect_op(")");
  }
  routine_options();
  expect("AS");
  // Trailing semicolons are trimmed from the SELECT, and an empty SELECT is a syntax error.
  size_t stop = end_;
  while (stop > i_ && t_[stop - 1].is_op(";")) --stop;
  if (stop == i_) syntax();
  r.select = tokens_between(i_, stop);
}

void Parser::procedure_header(ast::CreateRoutine& r) {
  // A ";" directly after the name is the name;number form.
  if (at_op(";")) refuse("numbered procedures");
  bool paren = at_op("(");
  if (paren) ++i_;
  r.params = parameters();
  if (paren) expect_op(")");
  routine_options();
  // FOR REPLICATION is skipped.
  if (at("FOR") && peek().is_word("REPLICATION")) i_ += 2;
  expect("AS");
}

void Parser::function_header(ast::CreateRoutine& r) {
  expect_op("(");
  r.params = parameters();
  expect_op(")");
  expect("RETURNS");
  // Only scalar functions pass: RETURNS TABLE or RETURNS @var is refused.
  if (at("TABLE") || cur().kind == Token::Kind::Variable) refuse("table-valued functions");
  r.returns = parse_type(t_, i_);
  routine_options();
  expect("AS");
  // BEGIN is checked but not consumed, so the body includes BEGIN ... END.
  if (!at("BEGIN")) syntax();
}

// CREATE TRIGGER name ON table [WITH ...] { AFTER | FOR } events [WITH APPEND] [NOT FOR REPLICATION] AS body
void Parser::trigger_header(ast::CreateRoutine& r) {
  // DDL triggers (ON ALL SERVER / ON DATABASE) and INSTEAD OF triggers are refused; the events are
  // stored in upper case.
  expect("ON");
  if (at("ALL") || at("DATABASE")) refuse("DDL triggers");
  r.table = object_name();
  routine_options();
  if (at("INSTEAD")) refuse("INSTEAD OF triggers");
  if (!accept("AFTER")) expect("FOR");
  for (;;) {
    if (!(at("INSERT") || at("UPDATE") || at("DELETE"))) syntax();
    r.events.push_back(upper(t_[i_++].text));
    if (!at_op(",")) break;
    ++i_;
  }
  if (at("WITH") && peek().is_word("APPEND")) i_ += 2;
  if (at("NOT") && peek().is_word("FOR")) {
    i_ += 2;
    expect("REPLICATION");
  }
  expect("AS");
}

}  // namespace bm::data::standin
