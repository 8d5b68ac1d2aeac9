// The parser's statements: a batch's statement list with its blocks, IF and WHILE, and the trees
// of the statements that are not definitions (SELECT/INSERT/UPDATE/DELETE heads, DECLARE, SET,
// EXEC, transactions, TRUNCATE, trigger switches, databases). T-SQL needs no semicolons: a
// statement ends where a word that starts another one stands outside its parentheses.
#include <algorithm>

#include "data/error.h"
#include "standin/sql_parser.h"

namespace bm::data::standin {

namespace {

// Words that can begin a statement. statement_end ends a statement at the first of these standing
// outside parentheses, after checking for the cases where such a word also occurs inside a
// statement, such as the SET of an UPDATE or the SELECT of an INSERT.
const char* kStarters[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "ALTER",  "CREATE", "DROP",
                           "DECLARE", "SET",   "EXEC",   "EXECUTE", "IF",    "BEGIN",  "RETURN",
                           "TRUNCATE", "PRINT", "WHILE", "USE",     "GRANT", "DBCC",   "COMMIT",
                           "ROLLBACK", "RAISERROR", "BREAK", "CONTINUE", "GOTO", "DISABLE", "ENABLE"};

// Tries each starter in turn with is_word; a token of any other kind, such as a variable or a
// string, never starts a statement.
bool is_starter(const Token& t) {
  if (t.kind != Token::Kind::Word) return false;
  for (auto* s : kStarters)
    if (t.is_word(s)) return true;
  return false;
}

// CREATE/ALTER of a view, procedure, function or trigger is the whole batch.
bool takes_rest_of_batch(const Tokens& t, size_t i, size_t end) {
  // Needs at least the word after CREATE or ALTER. A routine's body holds statements of its own,
  // so it cannot be cut at the next starter; the whole remainder of the batch is taken instead.
  if (i + 1 >= end || !(t[i].is_word("CREATE") || t[i].is_word("ALTER"))) return false;
  const Token& w = t[i + 1];
  if (w.is_word("VIEW") || w.is_word("PROC") || w.is_word("PROCEDURE") || w.is_word("FUNCTION")) return true;
  // CREATE OR ALTER takes the rest of the batch whatever kind of object follows.
  if (w.is_word("OR") && i + 2 < end && t[i + 2].is_word("ALTER")) return true;
  // InterBase's "ALTER TRIGGER x INACTIVE" is one statement of its own.
  if (w.is_word("TRIGGER")) return t[i].is_word("CREATE") || (i + 3 < end && t[i + 3].is_word("ON"));
  // CREATE or ALTER of a table, an index or anything else ends at the next starter like any other
  // statement.
  return false;
}

// Recognizes refuse()'s message by its prefix (rfind at position 0 is a starts-with test), so
// simple() can tell a refusal, which becomes a Refused statement, from a syntax error, which fails
// the batch.
bool refusal(const DbError& e) { return std::string(e.what()).rfind("The SQL Server stand-in cannot emulate", 0) == 0; }

}  // namespace

// The tokens are made from b.source, the batch's own copy, and stored in b; the parser reads both
// through references. The range stops before the last token, and statements() stops on a token of
// kind End.
ast::Batch parse_batch(const std::string& sql, bool quoted_identifier) {
  ast::Batch b;
  b.source = sql;
  b.tokens = tokenize(b.source, quoted_identifier);
  Parser p(b.tokens, 0, b.tokens.size() - 1, b.source);
  b.statements = p.statements(false);
  return b;
}

// Empty statements (lone semicolons) are skipped. An END outside a block is a syntax error; inside
// one it returns to statement_here, whose expect("END") consumes it.
std::vector<ast::Statement> Parser::statements(bool in_block) {
  std::vector<ast::Statement> out;
  for (;;) {
    while (at_op(";")) ++i_;
    if (cur().kind == Token::Kind::End) break;
    if (at("END")) {
      if (in_block) break;
      syntax();
    }
    out.push_back(statement());
  }
  return out;
}

int32_t Parser::line_at(size_t offset) {
  offset = std::min(offset, src_.size());
  if (offset < line_pos_) return line_;
  for (; line_pos_ < offset; ++line_pos_) line_ += src_[line_pos_] == '\n';
  return line_;
}

// The line is taken from the statement's first token before parsing moves i_, so a block reports
// the line of its BEGIN and its inner statements their own lines.
ast::Statement Parser::statement() {
  int32_t line = line_at(cur().begin);
  ast::Statement s = statement_here();
  s.line = line;
  return s;
}

ast::Statement Parser::statement_here() {
  ast::Statement s;
  // BEGIN followed by TRAN, TRANSACTION or DISTRIBUTED is a transaction statement handled by
  // simple(); any other BEGIN opens a block whose statements run to the matching END.
  if (at("BEGIN") && !peek().is_word("TRAN") && !peek().is_word("TRANSACTION") && !peek().is_word("DISTRIBUTED")) {
    ++i_;
    s.kind = ast::Statement::Kind::Block;
    s.body = statements(true);
    expect("END");
    return s;
  }
  if (at("IF") || at("WHILE")) {
    s.kind = at("IF") ? ast::Statement::Kind::If : ast::Statement::Kind::While;
    // The condition runs from the token after IF or WHILE to the first starter or BEGIN outside
    // parentheses. Example: "IF @n > 0 SELECT 1" gives the condition "@n > 0" and the body SELECT
    // 1; the SELECT in "IF EXISTS (SELECT 1) ..." lies inside parentheses and does not end it.
    size_t b = ++i_;
    size_t e = statement_end(b, true);
    if (e == b) syntax();
    s.value = tokens_between(b, e);
    i_ = e;
    // A condition that reaches the end of the batch leaves IF or WHILE without a body, which is a
    // syntax error.
    if (cur().kind == Token::Kind::End) syntax();
    // loops_ counts the WHILE bodies being read, so a BREAK or CONTINUE nested anywhere in this
    // body, even inside blocks or IFs, is accepted.
    if (s.kind == ast::Statement::Kind::While) ++loops_;
    s.body.push_back(statement());
    if (s.kind == ast::Statement::Kind::While) --loops_;
    // Semicolons after the IF's body are skipped so that "IF c SELECT 1; ELSE SELECT 2" still
    // pairs the ELSE with this IF.
    if (s.kind == ast::Statement::Kind::If) {
      while (at_op(";")) ++i_;
      if (accept("ELSE")) s.body.push_back(statement());
    }
    return s;
  }
  // The search starts after the statement's first word, itself a starter, and statement_end reads
  // that word through j - 1 as the statement's first. Routine definitions take everything up to
  // end_.
  size_t e = takes_rest_of_batch(t_, i_, end_) ? end_ : statement_end(i_ + 1, false);
  s = simple(std::min(e, end_));
  i_ = std::min(e, end_);
  return s;
}

// Where a statement that starts before j ends (or an IF or WHILE condition, when `condition`).
size_t Parser::statement_end(size_t j, bool condition) const {
  // For a condition, j is already its first token; for a statement, j - 1 is its first word, and
  // `first` selects which of the exceptions below apply.
  size_t start = j - (condition ? 0 : 1);
  const Token& first = t_[start];
  // depth counts open parentheses, never going below zero, and nothing inside them ends a
  // statement. cases counts CASE words still waiting for their END, so the END and ELSE of a CASE
  // expression stay in the statement.
  int depth = 0, cases = 0;
  bool update_set_seen = false, insert_values = false, insert_select = false;
  for (; j < end_; ++j) {
    const Token& tok = t_[j];
    if (tok.kind == Token::Kind::End) return j;
    if (tok.is_op("(")) { ++depth; continue; }
    if (tok.is_op(")")) { if (depth > 0) --depth; continue; }
    if (depth > 0) continue;
    if (tok.is_op(";")) return j;
    if (tok.is_word("CASE")) { ++cases; continue; }
    // An END that closes no CASE belongs to the enclosing block, and an ELSE outside a CASE to the
    // enclosing IF: the statement stops before either.
    if (tok.is_word("END")) {
      if (cases > 0) { --cases; continue; }
      return j;
    }
    if (tok.is_word("ELSE")) {
      if (cases > 0) continue;
      return j;
    }
    // In a condition, BEGIN starts the body's block.
    if (condition && tok.is_word("BEGIN")) return j;
    // Once an INSERT has a VALUES list, a later SELECT starts a new statement: "INSERT t VALUES
    // (1) SELECT 2" is two statements.
    if (!condition && first.is_word("INSERT") && tok.is_word("VALUES")) insert_values = true;
    if (!is_starter(tok)) continue;
    const Token& prev = t_[j - 1];
    // UPDATE followed by '(' is the UPDATE(column) test inside a trigger, not an UPDATE statement.
    if (tok.is_word("UPDATE") && t_[j + 1].is_op("(")) continue;  // UPDATE(column)
    // DROP TABLE IF EXISTS t, ALTER TABLE t DROP COLUMN IF EXISTS c
    if (tok.is_word("IF") && t_[j + 1].is_word("EXISTS") &&
        (prev.is_word("TABLE") || prev.is_word("VIEW") || prev.is_word("PROC") || prev.is_word("PROCEDURE") ||
         prev.is_word("FUNCTION") || prev.is_word("TRIGGER") || prev.is_word("INDEX") || prev.is_word("DATABASE") ||
         prev.is_word("COLUMN") || prev.is_word("CONSTRAINT")))
      continue;
    // A condition stops at every other starter.
    if (condition) return j;
    // ON DELETE / ON UPDATE of a foreign key; "SET NOCOUNT ON" before an UPDATE ends there.
    if ((tok.is_word("DELETE") || tok.is_word("UPDATE")) && prev.is_word("ON") && !first.is_word("SET")) continue;
    // The first SET after UPDATE is its SET clause; a second one starts a new statement: "UPDATE t
    // SET a = 1 SET @x = 2" is two statements.
    if (first.is_word("UPDATE") && tok.is_word("SET") && !update_set_seen) {
      update_set_seen = true;
      continue;
    }
    // The first SELECT of an INSERT without VALUES is its source; a further SELECT starts the next
    // statement unless UNION, ALL, EXCEPT or INTERSECT precedes it.
    if (first.is_word("INSERT") && tok.is_word("SELECT") && !insert_values && !insert_select) {
      insert_select = true;
      continue;
    }
    if (tok.is_word("SELECT") &&
        (prev.is_word("UNION") || prev.is_word("ALL") || prev.is_word("EXCEPT") || prev.is_word("INTERSECT")))
      continue;
    // ALTER TABLE t ALTER COLUMN / DROP COLUMN / DROP CONSTRAINT stay in the statement; an ALTER or
    // DROP of another object starts the next one.
    if (first.is_word("ALTER") && tok.is_word("ALTER") && t_[j + 1].is_word("COLUMN")) continue;
    // Inside an ALTER statement, a DROP of a column, a constraint or anything not listed here
    // stays in the statement; DROP TABLE, VIEW, PROC, PROCEDURE, FUNCTION, TRIGGER or DATABASE
    // starts a new one.
    if (first.is_word("ALTER") && tok.is_word("DROP")) {
      const Token& what = t_[j + 1];
      bool other_object = what.is_word("TABLE") || what.is_word("VIEW") || what.is_word("PROC") ||
                          what.is_word("PROCEDURE") || what.is_word("FUNCTION") || what.is_word("TRIGGER") ||
                          what.is_word("DATABASE");
      if (!other_object) continue;
    }
    // SET never ends a CREATE or ALTER statement, and ENABLE or DISABLE never ends an ALTER, as in
    // ALTER TABLE t DISABLE TRIGGER ....
    if ((first.is_word("ALTER") || first.is_word("CREATE")) && tok.is_word("SET")) continue;
    if (first.is_word("ALTER") && (tok.is_word("ENABLE") || tok.is_word("DISABLE"))) continue;
    if (tok.is_word("SET") && prev.is_word("NULL")) continue;  // ON DELETE SET NULL
    // Any other starter ends the statement just before it.
    return j;
  }
  // Nothing ended the statement before end_, so it runs to the end of the range.
  return j;
}

// One statement that is neither a block nor IF nor WHILE: tokens [i_, e).
ast::Statement Parser::simple(size_t e) {
  using K = ast::Statement::Kind;
  ast::Statement s;
  // A parser over just this statement's tokens, so finish() in the sub-parsers sees the
  // statement's end at e. Its loops_ starts at zero, which is why the BREAK check below reads this
  // parser's count instead.
  Parser p(t_, i_, e, src_);
  // w and next are read through this parser, which stands at the same first token as p.
  const Token& w = cur();
  const Token& next = peek();
  // A refusal thrown anywhere in the statement's parse becomes a Refused statement below; a syntax
  // error or any other DbError leaves this function and fails the batch.
  try {
    // The tests run in order: CREATE TABLE and the index forms are tried before the routine forms,
    // and CREATE OR is always a routine.
    if (at("SELECT") || at("INSERT") || at("UPDATE") || at("DELETE")) {
      s.kind = K::Dml;
      s.node = p.dml();
    } else if (at("CREATE") && next.is_word("TABLE")) {
      s.kind = K::CreateTable;
      s.node = p.create_table();
    } else if (at("CREATE") && (next.is_word("UNIQUE") || next.is_word("CLUSTERED") || next.is_word("NONCLUSTERED") ||
                                next.is_word("INDEX") || next.is_word("COLUMNSTORE") || next.is_word("XML") ||
                                next.is_word("SPATIAL") || next.is_word("FULLTEXT"))) {
      s.kind = K::CreateIndex;
      s.node = p.create_index();
    } else if ((at("CREATE") || at("ALTER")) &&
               (next.is_word("VIEW") || next.is_word("PROC") || next.is_word("PROCEDURE") ||
                next.is_word("FUNCTION") || next.is_word("TRIGGER") || (at("CREATE") && next.is_word("OR")))) {
      s.kind = K::CreateRoutine;
      s.node = p.create_routine();
    } else if ((at("CREATE") || at("DROP")) && next.is_word("DATABASE")) {
      s.kind = K::Database;
      s.node = p.database();
    } else if (at("CREATE")) {
      // Other CREATE forms: a known object kind is refused, and anything else is a syntax error at
      // the word after CREATE.
      if (next.is_word("SCHEMA") || next.is_word("TYPE") || next.is_word("SEQUENCE") || next.is_word("SYNONYM") ||
          next.is_word("LOGIN") || next.is_word("USER") || next.is_word("RULE") || next.is_word("DEFAULT"))
        refuse("CREATE " + upper(next.text));
      throw DbError(syntax_error_near(next));
    } else if (at("ALTER") && next.is_word("TABLE")) {
      s.kind = K::AlterTable;
      s.node = p.alter_table();
    } else if (at("ALTER")) {
      if (next.is_word("DATABASE") || next.is_word("INDEX")) refuse("ALTER " + upper(next.text));
      throw DbError(syntax_error_near(next));
    } else if (at("DROP")) {
      s.kind = K::Drop;
      s.node = p.drop();
    } else if (at("DECLARE")) {
      s.kind = K::Declare;
      s.node = p.declare();
    } else if (at("SET")) {
      s.kind = K::Set;
      s.node = p.set();
    } else if (at("EXEC") || at("EXECUTE")) {
      s.kind = K::Exec;
      s.node = p.exec(false);
    } else if (at("TRUNCATE")) {
      s.kind = K::Truncate;
      s.node = p.truncate();
    } else if (at("BEGIN") || at("COMMIT") || at("ROLLBACK")) {
      s.kind = K::Transaction;
      s.node = p.transaction();
    } else if (at("DISABLE") || at("ENABLE")) {
      s.kind = K::SwitchTriggers;
      s.node = p.switch_triggers();
    } else if (at("RETURN") || at("PRINT")) {
      s.kind = at("RETURN") ? K::Return : K::Print;
      // RETURN keeps whatever follows it, possibly nothing, while PRINT needs an expression. i_
      // here equals p's first token.
      s.value = p.tokens_between(i_ + 1, e);
      if (s.kind == K::Print && s.value.empty()) throw DbError(syntax_error_near(next));
    } else if (at("BREAK") || at("CONTINUE")) {
      s.kind = at("BREAK") ? K::Break : K::Continue;
      // Outside a WHILE this is SQL Server's error, not a refusal, so the catch below rethrows it.
      if (loops_ == 0)
        throw DbError("Cannot use a " + upper(w.text) + " statement outside the scope of a WHILE statement.");
      // Steps over BREAK or CONTINUE; finish() then rejects anything but ';' after it.
      ++p.i_;
      p.finish();
    } else if (at("GOTO") || at("DBCC") || at("USE") || at("RAISERROR") || at("GRANT")) {
      refuse(upper(w.text));
    } else if (w.is_name() && i_ == begin_) {  // only the batch's first statement may leave EXEC out
      s.kind = K::Exec;
      s.node = p.exec(true);
    } else {
      syntax();
    }
  } catch (const DbError& err) {
    if (!refusal(err)) throw;
    // The partly filled statement is discarded; the Refused one carries the message and fails only
    // when it is run.
    s = ast::Statement{};
    s.kind = K::Refused;
    s.refusal = err.what();
  }
  return s;
}

// Only the head is parsed here: the kind, the target table and the insert columns; d.text keeps
// all of the statement's tokens for translation.
ast::Dml Parser::dml() {
  ast::Dml d;
  d.text = tokens_between(begin_, end_);
  if (accept("SELECT")) {
    d.kind = ast::Dml::Kind::Select;
  } else if (accept("INSERT")) {
    d.kind = ast::Dml::Kind::Insert;
    accept("INTO");
    d.table = object_name();
    if (at_op("(")) {
      ++i_;
      d.columns = names();
      expect_op(")");
    }
    if (accept("VALUES") && at_op("(")) {
      // One row of markers and nothing after it: the session can store the values itself.
      size_t close = matching_paren(t_, i_, end_), markers = 0;
      // close is the ')' matching the '(' at i_; the row counts only if it lies before end_.
      bool only = close < end_;
      // The tokens inside must alternate marker, comma, marker, with markers at odd offsets from
      // the '('. Example: "VALUES (?, ?, ?)" has '(' at offset 0 and ')' at offset 6, so markers =
      // 6 / 2 = 3.
      for (size_t k = i_ + 1; only && k < close; ++k)
        only = (k - i_) % 2 == 1 ? t_[k].kind == Token::Kind::Param : t_[k].is_op(",");
      markers = only ? (close - i_) / 2 : 0;
      // Anything after the row other than ';', such as a second row, leaves parameter_row unset.
      for (size_t k = close + 1; only && k < end_; ++k) only = t_[k].is_op(";");
      if (only) d.parameter_row = markers;
    }
  } else if (accept("UPDATE")) {
    d.kind = ast::Dml::Kind::Update;
    if (at("TOP")) refuse("UPDATE TOP");
    d.table = object_name();
  } else if (accept("DELETE")) {
    d.kind = ast::Dml::Kind::Delete;
    if (at("TOP")) refuse("DELETE TOP");
    accept("FROM");
    d.table = object_name();
  } else {
    syntax();
  }
  return d;  // the rest is read when the statement is translated
}

// Each variable is a name, an optional AS, a type and an optional "= expression"; further
// variables follow after commas, and finish() rejects anything else.
ast::Declare Parser::declare() {
  ast::Declare d;
  expect("DECLARE");
  for (;;) {
    // A name followed by CURSOR, INSENSITIVE or SCROLL is a cursor declaration and is refused; any
    // other token that is not a variable is a syntax error.
    if (cur().kind != Token::Kind::Variable) {
      if (peek().is_word("CURSOR") || peek().is_word("INSENSITIVE") || peek().is_word("SCROLL")) refuse("cursors");
      syntax();
    }
    ast::Declare::Variable v;
    v.name = t_[i_++].text;
    accept("AS");
    if (at("TABLE") || at("CURSOR")) refuse("table and cursor variables");
    // The type is read from i_ onward, and what follows it is then checked at i_.
    v.type = parse_type(t_, i_);
    if (at_op("=")) {
      ++i_;
      v.value = expression();
      if (v.value.empty()) syntax();
    }
    d.variables.push_back(std::move(v));
    if (!at_op(",")) break;
    ++i_;
  }
  finish();
  return d;
}

// The forms are tried in turn: a variable assignment, IDENTITY_INSERT, QUOTED_IDENTIFIER,
// DATEFORMAT and ROWCOUNT, options whose other value is refused, switches taken as read, and
// options whose value is kept as text.
ast::Set Parser::set() {
  ast::Set s;
  expect("SET");
  if (cur().kind == Token::Kind::Variable) {
    s.kind = ast::Set::Kind::Variable;
    s.name = t_[i_++].text;
    expect_op("=");
    s.value = expression();
    if (s.value.empty()) syntax();
    finish();
    return s;
  }
  if (cur().kind != Token::Kind::Word) syntax();
  const Token& option = t_[i_++];
  // Upper-cased so the option lists below compare exactly.
  s.name = upper(option.text);
  auto on_off = [&] {
    if (!at("ON") && !at("OFF")) syntax();
    s.setting = upper(t_[i_++].text);
  };
  if (s.name == "IDENTITY_INSERT") {
    s.kind = ast::Set::Kind::IdentityInsert;
    // For IDENTITY_INSERT, name becomes the table's name (its last part) and setting holds ON or
    // OFF.
    s.name = object_name();
    on_off();
    finish();
    return s;
  }
  s.kind = ast::Set::Kind::Option;
  if (s.name == "QUOTED_IDENTIFIER") {
    on_off();
    finish();
    return s;
  }
  if (s.name == "DATEFORMAT" || s.name == "ROWCOUNT") {
    if (cur().kind == Token::Kind::End) syntax();
    s.setting = t_[i_++].text;
    finish();
    // finish() runs first, so text left after the value is a syntax error before any refusal.
    // DATEFORMAT passes only ymd, in any letter case; ROWCOUNT passes only the exact text "0".
    if (s.name == "DATEFORMAT" && !iequals(s.setting, "ymd")) refuse("DATEFORMAT " + s.setting + " (only ymd)");
    if (s.name == "ROWCOUNT" && s.setting != "0") refuse("SET ROWCOUNT");
    return s;
  }
  // Options whose usual value is what the stand-in does; the other value is not emulated.
  static const std::pair<const char*, bool> fixed[] = {
      {"ANSI_NULLS", true},          {"ANSI_WARNINGS", true},      {"ANSI_PADDING", true},
      {"CONCAT_NULL_YIELDS_NULL", true}, {"IMPLICIT_TRANSACTIONS", false}, {"ANSI_NULL_DFLT_ON", true},
      {"NUMERIC_ROUNDABORT", false}};
  // Example: SET ANSI_NULLS OFF gives the setting OFF, which differs from the usual ON, so it is
  // refused as "SET ANSI_NULLS OFF"; SET IMPLICIT_TRANSACTIONS ON is refused as "... ON".
  for (auto& [name, usual] : fixed)
    if (s.name == name) {
      on_off();
      finish();
      if ((s.setting == "ON") != usual) refuse("SET " + s.name + (usual ? " OFF" : " ON"));
      return s;
    }
  // Options without an effect on what the stand-in does, ON or OFF ...
  static const char* switches[] = {"NOCOUNT", "ARITHABORT", "XACT_ABORT", "CURSOR_CLOSE_ON_COMMIT",
                                   "ANSI_DEFAULTS", "ARITHIGNORE", "FMTONLY", "SHOWPLAN_ALL"};
  for (auto* f : switches)
    if (s.name == f) {
      on_off();
      finish();
      return s;
    }
  // ... or with a value of their own, as written.
  static const char* free_options[] = {"LANGUAGE", "DATEFIRST", "LOCK_TIMEOUT", "TEXTSIZE", "TRANSACTION",
                                       "DEADLOCK_PRIORITY", "STATISTICS", "CONTEXT_INFO"};
  for (auto* f : free_options)
    if (s.name == f) {
      // The value is the remaining text as written; i_ jumps to the end, so its tokens are not
      // checked.
      s.setting = rest();
      if (s.setting.empty()) syntax();
      i_ = end_;
      return s;
    }
  // Not a refusal: an unknown option fails the batch with SQL Server's own message.
  throw DbError("'" + option.text + "' is not a recognized SET option.");
}

// A procedure's argument: a constant or a variable (SQL Server takes no expression there).
ast::Expr Parser::argument() {
  // A sign is taken only before a number, so "-5" is one argument of two tokens, while "-@x" is a
  // syntax error.
  size_t b = i_;
  if ((at_op("-") || at_op("+")) && peek().kind == Token::Kind::Number) ++i_;
  Token::Kind k = cur().kind;
  if (k != Token::Kind::String && k != Token::Kind::Number && k != Token::Kind::Variable &&
      k != Token::Kind::Param && !cur().is_name())
    syntax();
  ++i_;
  return tokens_between(b, i_);
}

ast::Exec Parser::exec(bool implicit) {
  ast::Exec x;
  x.implicit = implicit;
  // An implicit call has no keyword to read.
  if (!implicit && !accept("EXEC")) expect("EXECUTE");
  // In "@rc = proc ..." the variable receives the return status; the variable and '=' are skipped.
  if (cur().kind == Token::Kind::Variable && peek().is_op("=")) {
    x.status_variable = t_[i_].text;
    i_ += 2;
  }
  if (at_op("(")) {
    // EXEC ( { @variable | [N]'text' } [ + ... ] ): dynamic SQL.
    size_t b = ++i_;
    for (;;) {
      if (cur().kind != Token::Kind::String && cur().kind != Token::Kind::Variable) syntax();
      ++i_;
      if (!at_op("+")) break;
      ++i_;
    }
    x.text = tokens_between(b, i_);
    expect_op(")");
    if (at("AS") || at("AT")) refuse("EXECUTE (...) " + upper(cur().text));
    finish();
    return x;
  }
  x.procedure = object_name();
  // Arguments are read until the end, ';' or WITH; each may be named (@p = ...), DEFAULT or a
  // constant or variable, and may be marked OUTPUT or OUT. A missing comma stops the loop and
  // finish() reports the leftover token.
  while (cur().kind != Token::Kind::End && !at_op(";") && !at("WITH")) {
    ast::Exec::Argument a;
    if (cur().kind == Token::Kind::Variable && peek().is_op("=")) {
      a.name = t_[i_].text;
      i_ += 2;
    }
    if (accept("DEFAULT")) a.is_default = true;
    else a.value = argument();
    a.output = accept("OUTPUT") || accept("OUT");
    x.arguments.push_back(std::move(a));
    if (!at_op(",")) break;
    ++i_;
  }
  // The refusal names the word after WITH, as in "EXECUTE ... WITH RECOMPILE".
  if (at("WITH")) refuse("EXECUTE ... WITH " + upper(peek().text));
  finish();
  return x;
}

ast::Truncate Parser::truncate() {
  ast::Truncate s;
  expect("TRUNCATE");
  expect("TABLE");
  s.table = object_name();
  if (at("WITH")) refuse("TRUNCATE TABLE ... WITH PARTITIONS");
  finish();
  return s;
}

// BEGIN TRAN[SACTION] [name], COMMIT | ROLLBACK [TRAN[SACTION] | WORK] [name]
ast::Transaction Parser::transaction() {
  ast::Transaction s;
  if (accept("BEGIN")) {
    s.kind = ast::Transaction::Kind::Begin;
    if (at("DISTRIBUTED")) refuse("distributed transactions");
    if (!accept("TRAN")) expect("TRANSACTION");
  } else {
    // Anything that is not COMMIT is taken as ROLLBACK, and expect makes any other word a syntax
    // error.
    s.kind = accept("COMMIT") ? ast::Transaction::Kind::Commit : ast::Transaction::Kind::Rollback;
    if (s.kind == ast::Transaction::Kind::Rollback) expect("ROLLBACK");
    // TRAN, TRANSACTION or WORK may follow, at most one of them.
    if (!accept("TRAN") && !accept("TRANSACTION")) accept("WORK");
  }
  // A transaction name or variable is skipped, not kept.
  if (cur().is_name() || cur().kind == Token::Kind::Variable) ++i_;
  // The refusal names the statement's first word, e.g. "COMMIT TRANSACTION ... WITH".
  if (at("WITH")) refuse(upper(t_[begin_].text) + " TRANSACTION ... WITH");
  finish();
  return s;
}

ast::SwitchTriggers Parser::switch_triggers() {
  ast::SwitchTriggers s;
  // simple() calls this only at ENABLE or DISABLE, so anything but ENABLE means DISABLE.
  s.enable = at("ENABLE");
  ++i_;
  expect("TRIGGER");
  // ALL leaves names empty; otherwise one or more comma-separated trigger names follow.
  if (!accept("ALL")) {
    for (;;) {
      s.names.push_back(object_name());
      if (!at_op(",")) break;
      ++i_;
    }
  }
  expect("ON");
  // ON DATABASE and ON ALL SERVER are accepted and leave table empty.
  if (accept("DATABASE")) {  // DDL triggers: the stand-in has none
  } else if (accept("ALL")) {
    expect("SERVER");
  } else {
    s.table = object_name();
  }
  finish();
  return s;
}

// CREATE DATABASE name [COLLATE collation], DROP DATABASE [IF EXISTS] name
ast::Database Parser::database() {
  ast::Database s;
  s.create = accept("CREATE");
  if (!s.create) expect("DROP");
  expect("DATABASE");
  if (!s.create && at("IF") && peek().is_word("EXISTS")) {
    s.if_exists = true;
    i_ += 2;
  }
  s.name = name();
  // A collation is read and dropped.
  if (s.create && accept("COLLATE")) name();
  // Any further word after the name and collation is refused, with that word in the message.
  if (s.create && cur().kind == Token::Kind::Word) refuse("CREATE DATABASE ... " + upper(cur().text));
  if (!s.create && at_op(",")) refuse("DROP DATABASE of several databases");
  finish();
  return s;
}

}  // namespace bm::data::standin
