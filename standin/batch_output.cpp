// A batch's statements run for a BatchOutput: each query's rows, each statement's end with its
// row count, PRINT and warnings, handed over in the order they happen.
#include <algorithm>

#include "standin/sqlite_values.h"
#include "standin/standin_session.h"
#include "data/error.h"

namespace bm::data::standin {

namespace {

// SQL Server's numbers for the stand-in's warnings; others go as plain informational messages.
Notice warning_notice(const std::string& text) {
  Notice n;
  n.text = text;
  n.severity = 10;
  if (text == "Duplicate key was ignored.") n.number = 3604;
  else if (text.rfind("Caution: Changing any part of an object name", 0) == 0) n.number = 15477;
  return n;
}

// PRINT sends at most 8,000 bytes of a non-Unicode text (the rest is cut); a character is
// never cut in two.
std::string print_text(std::string s) {
  const size_t limit = 8000;
  if (s.size() <= limit) return s;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

}  // namespace

bool StandinSession::fetch(ResultSet& result, std::vector<Value>& row) {
  if (!result.stmt) return false;
  if (!result.pending) {
    int rc = sqlite3_step(result.stmt);
    if (rc == SQLITE_DONE) {
      auto columns = result.columns;
      result.close();
      result.columns = columns;
      return false;
    }
    if (rc != SQLITE_ROW) {
      DbError err = last_error("SELECT");
      result.close();
      throw err;
    }
  }
  result.pending = false;
  row.resize(result.columns.size());
  for (size_t i = 0; i < row.size(); ++i) {
    Value v = column_value(result.stmt, static_cast<int>(i));
    row[i] = result.types[i].name.empty() ? v : read_value(v, result.types[i]);
  }
  return true;
}

void StandinSession::report_warnings() {
  if (!output_) return;
  while (warnings_reported_ < warnings_.size()) output_->notice(warning_notice(warnings_[warnings_reported_++]));
}

void StandinSession::run_reported(const ast::Statement& s, Params& p, int64_t& rows) {
  using K = ast::Statement::Kind;
  BatchOutput& out = *output_;
  if (s.kind == K::Dml) {
    ResultSet result;
    int64_t n = -1;
    run_dml(std::get<ast::Dml>(s.node), p, &result, n, nullptr);
    report_warnings();
    if (!result.columns.empty()) n = out.rows(*this, result);
    result.close();
    rows = n;
    last_rowcount_ = std::max<int64_t>(n, 0);
    out.done(nocount_ ? -1 : n);
    return;
  }
  if (s.kind == K::Print) {
    Value v = evaluate(s.value, p);
    Notice n;
    n.text = is_null(v) ? std::string() : print_text(value_text(v));
    n.line = s.line;
    out.notice(n);
    out.done(-1);
    return;
  }
  // A procedure's or a dynamic text's own statements report on their own.
  run_unreported(s, p, nullptr, rows, false);
  report_warnings();
  // Every statement but a variable's declaration ends with a DONE of its own.
  if (s.kind != K::Declare) out.done(-1);
}

}  // namespace bm::data::standin
