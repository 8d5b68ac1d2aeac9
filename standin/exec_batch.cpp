// Batches from their syntax tree: control flow, variables, SET options, transactions and the
// statements that change no rows.
#include "standin/error_numbers.h"
#include "standin/sql_parser.h"
#include "standin/sqlite_values.h"
#include "standin/standin_session.h"
#include "data/error.h"

namespace bm::data::standin {

namespace {

// The prefix of the messages for statements that cannot be emulated. execute and run_batch append
// the statement's text to these instead of giving them a number.
const char* kUnsupported = "The SQL Server stand-in cannot emulate";

// A batch's statements as one: a single query or data change may keep its plan.
const ast::Dml* single_dml(const ast::Batch& b) {
  // Only a batch of exactly one DML statement qualifies. Any other batch, an empty one included,
  // gets nullptr and runs through run_block.
  if (b.statements.size() != 1 || b.statements[0].kind != ast::Statement::Kind::Dml) return nullptr;
  return &std::get<ast::Dml>(b.statements[0].node);
}

}  // namespace

// rows starts at -1, meaning no count. It is set by the kept plan, by the single DML statement, or
// by the last statement of the block that reports a count.
void StandinSession::execute(const std::string& sql, const std::vector<Value>& params,
                             ResultSet& result, std::unique_ptr<Plan>* plan, int64_t& rows) {
  warnings_.clear();
  result.close();
  rows = -1;
  Params p{params};
  try {
    // A kept plan is run only while its version matches version_. Otherwise the slot is cleared,
    // so a stale plan never outlives this call.
    if (plan && *plan && (*plan)->version == version_) {
      run_plan(**plan, p, &result, rows);
      return;
    }
    if (plan) plan->reset();
    std::shared_ptr<const ast::Batch> batch = parsed(sql, quoted_identifier_);
    if (const ast::Dml* d = single_dml(*batch)) {
      // The plan slot is passed on only here, so only a single-DML batch can leave a plan for its
      // next call.
      run_dml(*d, p, &result, rows, plan);
      return;
    }
    int64_t last = -1;
    run_block(batch->statements, p, &result, last);
    rows = last;
  } catch (const DbError& e) {
    std::string msg = e.what();
    // rfind at position 0 tests for the prefix. Those messages keep their kind and gain the
    // statement text; all other errors go through numbered to get SQL Server's error number.
    if (msg.rfind(kUnsupported, 0) == 0) throw DbError(msg + " Statement: " + sql, e.kind());
    throw numbered(e);
  }
}

void StandinSession::run_batch(const std::string& sql, const std::vector<Value>& params, BatchOutput& out) {
  warnings_.clear();
  warnings_reported_ = 0;
  // The guard clears output_ on every exit from this method, a throw included, so later calls
  // never write into this call's BatchOutput.
  struct Output {
    StandinSession* s;
    ~Output() { s->output_ = nullptr; }
  } reset{this};
  output_ = &out;
  Params p{params};
  try {
    std::shared_ptr<const ast::Batch> batch = parsed(sql, quoted_identifier_);
    int64_t rows = -1;
    run_block(batch->statements, p, nullptr, rows);
  } catch (const DbError& e) {
    // Warnings gathered before the failure are passed to report_warnings before the error leaves.
    report_warnings();
    std::string msg = e.what();
    if (msg.rfind(kUnsupported, 0) == 0) throw DbError(msg + " Statement: " + sql, e.kind());
    throw numbered(e);
  }
}

std::shared_ptr<const ast::Batch> StandinSession::parsed(const std::string& sql, bool quoted_identifier) {
  // The key is the QUOTED_IDENTIFIER flag followed by the text, because the same text parses
  // differently under each setting. For example, "0SELECT 1" and "1SELECT 1" are separate entries.
  std::string key = (quoted_identifier ? "1" : "0") + sql;
  auto it = parsed_.find(key);
  if (it != parsed_.end()) return it->second;
  auto batch = std::make_shared<const ast::Batch>(parse_batch(sql, quoted_identifier));
  // Programs send a few texts many times; a program that builds its texts (or a long script)
  // does not fill memory with them.
  if (sql.size() > 64 * 1024) return batch;
  // Texts over 64 KiB are returned without being kept. When 512 entries or 8 MiB of text would be
  // passed, the whole cache is emptied rather than trimmed; for example, with 10 bytes left under
  // 8 MiB, a 20-byte text clears everything and is then stored alone.
  if (parsed_.size() >= 512 || parsed_bytes_ + sql.size() > 8 * 1024 * 1024) {
    parsed_.clear();
    parsed_bytes_ = 0;
  }
  parsed_bytes_ += sql.size();
  parsed_.emplace(std::move(key), batch);
  return batch;
}

void StandinSession::run_block(const std::vector<ast::Statement>& stmts, Params& p, ResultSet* result,
                               int64_t& rows) {
  // The current frame is checked before each statement, so once RETURN, BREAK or CONTINUE sets its
  // flag, the rest of the block is skipped. last is true only for the final statement.
  for (size_t k = 0; k < stmts.size(); ++k) {
    const Frame& f = *frames_.back();
    if (f.returned || f.breaking || f.continuing) return;
    run_stmt(stmts[k], p, result, rows, k + 1 == stmts.size());
  }
}

void StandinSession::run_stmt(const ast::Statement& s, Params& p, ResultSet* result, int64_t& rows, bool last) {
  using K = ast::Statement::Kind;
  // When reporting() holds, statements other than blocks, IF, WHILE, BREAK and CONTINUE go to
  // run_reported. Control flow always runs here, so each statement in its bodies is dispatched on
  // its own.
  if (reporting() && s.kind != K::Block && s.kind != K::If && s.kind != K::While && s.kind != K::Break &&
      s.kind != K::Continue)
    return run_reported(s, p, rows);
  run_unreported(s, p, result, rows, last);
}

void StandinSession::run_unreported(const ast::Statement& s, Params& p, ResultSet* result, int64_t& rows,
                                    bool last) {
  using K = ast::Statement::Kind;
  switch (s.kind) {
    case K::Block: return run_block(s.body, p, result, rows);
    case K::If:
      // The IF body runs when the condition yields 1. The ELSE statement, when present, is
      // body[1], and last is passed down so a chosen final DML statement can still fill the
      // result.
      if (condition(s.value, p)) run_stmt(s.body[0], p, result, rows, last);
      else if (s.body.size() > 1) run_stmt(s.body[1], p, result, rows, last);
      return;
    case K::While: return run_while(s, p, rows);
    // These only set flags: run_block stops on them, and run_while clears them.
    case K::Break: frames_.back()->breaking = true; return;
    case K::Continue: frames_.back()->continuing = true; return;
    case K::Dml: {
      int64_t n = -1;
      // A DML statement gets the caller's result set only when it is the last statement and no
      // statement is open in that result yet. It never keeps a plan.
      run_dml(std::get<ast::Dml>(s.node), p, (last && result && !result->stmt) ? result : nullptr, n, nullptr);
      rows = n;
      return;
    }
    // The parser turned this statement into a refusal; its message is raised only when the
    // statement is reached.
    case K::Refused: throw DbError(s.refusal);
    default: break;
  }
  // What follows may change what a kept plan relies on (definitions, IDENTITY_INSERT).
  changed_schema();
  switch (s.kind) {
    case K::Return: {
      Frame& f = *frames_.back();
      // RETURN without a value leaves return_value as it was and still ends the frame.
      if (!s.value.empty()) f.return_value = evaluate(s.value, p);
      f.returned = true;
      return;
    }
    // The value is evaluated, so its errors and its parameter markers count, and then it is
    // discarded.
    case K::Print: evaluate(s.value, p); return;
    case K::Declare: return run_declare(std::get<ast::Declare>(s.node), p);
    case K::Set: return run_set(std::get<ast::Set>(s.node), p);
    case K::Transaction: return run_transaction(std::get<ast::Transaction>(s.node));
    case K::Exec: return run_exec(std::get<ast::Exec>(s.node), p, rows);
    case K::Truncate: return truncate_table(std::get<ast::Truncate>(s.node).table);
    case K::SwitchTriggers: {
      auto& st = std::get<ast::SwitchTriggers>(s.node);
      if (st.table.empty()) return;  // DDL triggers: there are none
      if (st.names.empty()) return switch_triggers(st.table, "", st.enable);
      for (auto& n : st.names) switch_triggers(st.table, n, st.enable);
      return;
    }
    // Every remaining kind is a definition.
    default: return run_definition(s);
  }
}

// WHILE condition statement: BREAK leaves the loop, CONTINUE starts its next round.
void StandinSession::run_while(const ast::Statement& s, Params& p, int64_t& rows) {
  Frame& f = *frames_.back();
  while (condition(s.value, p)) {
    run_stmt(s.body[0], p, nullptr, rows, false);
    // CONTINUE is cleared after each round, so it skips only the rest of that round. BREAK is
    // cleared once the loop ends, so an outer loop goes on. returned stays set, so RETURN also
    // leaves the blocks around the loop.
    f.continuing = false;
    if (f.breaking || f.returned) break;
  }
  f.breaking = false;
}

void StandinSession::truncate_table(const std::string& table) {
  TableDef def = require_table(table);
  // The row deletion and the identity reset run inside one atomically call.
  atomically([&] {
    exec_sql(db_, "DELETE FROM " + sql_name(def.name));  // TRUNCATE fires no triggers
    catalog_.reset_identity(def.name);
  });
}

void StandinSession::run_transaction(const ast::Transaction& s) {
  switch (s.kind) {
    case ast::Transaction::Kind::Begin:
      // A BEGIN inside an explicit transaction is ignored, and no nesting count is kept.
      if (!explicit_tx_) begin();
      return;
    case ast::Transaction::Kind::Commit:
      if (!explicit_tx_) throw DbError("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
      return commit();
    case ast::Transaction::Kind::Rollback:
      if (!explicit_tx_) throw DbError("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
      return rollback();
  }
}

Value StandinSession::evaluate(const ast::Expr& x, Params& p) {
  const Tokens& t = x.tokens;
  // Each expression's token list ends with one end token, which e leaves out.
  size_t e = t.size() - 1;
  TranslateContext ctx = frames_.back()->ctx;
  // The context is copied from the current frame, and its params counter is reset so the
  // translator counts the markers in this expression. Each marker then takes the next value of p
  // in order.
  ctx.params = 0;
  ctx.is_user_function = [this](const std::string& n) { return catalog_.object_kind(n) == "FN"; };
  ctx.is_numeric_variable = [this](const std::string& n) { return numeric_variable(n); };
  column_kinds(t, 0, e, ctx);
  Translator tr(t, 0, e, ctx);
  std::string expr = tr.whole_expression();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, ("SELECT " + expr).c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail_sqlite(0, x.text);
  struct Fin {
    sqlite3_stmt* s;
    ~Fin() { sqlite3_finalize(s); }
  } fin{stmt};
  for (int k = 1; k <= ctx.params; ++k) {
    if (p.next >= p.values.size()) throw DbError("The statement has more parameter markers than values.");
    bind_value(stmt, k, p.values[p.next++]);
  }
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) fail_sqlite(rc, x.text);
  // The value is the first column of the first row.
  return column_value(stmt, 0);
}

bool StandinSession::condition(const ast::Expr& x, Params& p) {
  // The condition is an expression of its own; wrapped so that it yields 1 or 0.
  ast::Expr wrapped;
  wrapped.text = x.text;
  auto word = [&](const char* w, Token::Kind kind) {
    Token c;
    c.kind = kind;
    c.text = w;
    wrapped.tokens.push_back(c);
  };
  word("CASE", Token::Kind::Word);
  word("WHEN", Token::Kind::Word);
  // The tokens are copied without the original end token; a fresh one is pushed at the end.
  wrapped.tokens.insert(wrapped.tokens.end(), x.tokens.begin(), x.tokens.end() - 1);
  word("THEN", Token::Kind::Word);
  word("1", Token::Kind::Number);
  word("ELSE", Token::Kind::Word);
  word("0", Token::Kind::Number);
  word("END", Token::Kind::Word);
  wrapped.tokens.push_back(Token{});
  Value v = evaluate(wrapped, p);
  auto* i = std::get_if<int64_t>(&v);
  return i && *i == 1;
}

void StandinSession::run_declare(const ast::Declare& d, Params& p) {
  for (auto& v : d.variables) {
    std::string name = lower(v.name);
    // Each variable is created in the current frame with an empty value before its initial value
    // is evaluated, so declaring it again resets it.
    frames_.back()->vars[name] = Variable{v.type, Value{}};
    if (!v.value.empty()) set_variable(name, evaluate(v.value, p));
  }
}

void StandinSession::run_set(const ast::Set& s, Params& p) {
  switch (s.kind) {
    case ast::Set::Kind::Variable: return set_variable(s.name, evaluate(s.value, p));
    case ast::Set::Kind::IdentityInsert: {
      TableDef def = require_table(s.name);
      if (!def.identity())
        throw DbError("Table '" + def.name + "' does not have the identity property. Cannot perform SET operation.");
      // Only "ON" turns the option on; any other setting is stored as off.
      bool on = s.setting == "ON";
      if (on) {
        // Turning it ON is refused while another table has it ON, but turning it ON again for the
        // same table is allowed. Keys are lower-case table names.
        for (auto& [other, is_on] : identity_insert_)
          if (is_on && other != lower(def.name))
            throw DbError("IDENTITY_INSERT is already ON for table '" + database_ + ".dbo." + other +
                          "'. Cannot perform SET operation for table '" + def.name + "'.");
      }
      // OFF is recorded as false rather than removed.
      identity_insert_[lower(def.name)] = on;
      return;
    }
    case ast::Set::Kind::Option:
      // The parser refused the values the stand-in does not follow; the others change nothing
      // but how later batches are read.
      if (s.name == "QUOTED_IDENTIFIER") quoted_identifier_ = s.setting == "ON";
      if (s.name == "NOCOUNT") nocount_ = s.setting == "ON";
      return;
  }
}

}  // namespace bm::data::standin
