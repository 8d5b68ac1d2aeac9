/*
 * Runs SQL text on a connection and walks its result one row at a time. scan_params turns named
 * parameters into positional '?' markers, and prepare_and_run binds them from the upper-cased name
 * map before preparing and executing on the connection's session. open keeps the statement and
 * reads the first row ahead, so row_ holds the current row and eof_ is set once a fetch comes back
 * empty; next, first and fetch_into move on from there. A Query attaches itself to its connection
 * when built and detaches when destroyed, and the connection closes it through connection_closing.
 */
#include "data/query.h"

#include <algorithm>
#include <cctype>

#include "data/ascii_case.h"

namespace bm::data {

namespace {

// Characters that may continue a parameter name; any byte of 0x80 or above counts, so a UTF-8 name
// is taken whole.
bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Parameter names are stored and looked up in this form, so a ':id' in the text finds a value set
// under the name 'ID'.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A name must start with a letter, underscore or non-ASCII byte, so a colon before a digit or a
// blank stays plain text.
bool name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

ScannedSql scan_params(const std::string& sql) {
  ScannedSql out;
  out.text.reserve(sql.size());
  size_t i = 0, n = sql.size();
  while (i < n) {
    char c = sql[i];
    // Quoted text is copied unchanged up to its closing character, so a colon inside it is no
    // parameter; an unclosed quote runs to the end, and min keeps end within the text.
    if (c == '\'' || c == '"' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t end = i + 1;
      while (end < n && sql[end] != close) ++end;
      end = std::min(end + 1, n);
      out.text.append(sql, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i);
      if (end == std::string::npos) end = n;
      out.text.append(sql, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      out.text.append(sql, i, end - i);
      i = end;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      out.text += ':';
      i += 2;
    } else if (c == ':' && i + 1 < n && name_start(sql[i + 1])) {
      size_t end = i + 1;
      while (end < n && name_char(sql[end])) ++end;
      out.params.push_back(sql.substr(i + 1, end - i - 1));
      out.text += '?';
      i = end;
    } else {
      out.text += c;
      ++i;
    }
  }
  return out;
}

// The connection keeps a pointer to this query until the destructor detaches it, so the connection
// must outlive the query.
Query::Query(std::string name, Connection& connection)
    : name_(std::move(name)), connection_(&connection) {
  connection_->attach(this);
}

// Closes first so no statement of this query stays open after it leaves the connection.
Query::~Query() {
  close();
  connection_->detach(this);
}

std::string Query::sql_text() const {
  std::string text;
  for (size_t i = 0; i < sql_.size(); ++i) {
    if (i) text += '\n';
    text += sql_[i];
  }
  return text;
}

void Query::set_sql(const std::string& statement) {
  sql_.clear();
  sql_.push_back(statement);
}

void Query::set_param(const std::string& name, Value value) {
  param_values_[upper(name)] = std::move(value);
}

// Values are gathered in the order scan_params found the names, which is the order of the '?'
// markers; a name with no value fails before anything is sent. With the scan off no values are
// bound and the text goes unchanged. A DbError from prepare or execute is rethrown through
// statement_failed with the text actually sent.
std::unique_ptr<Statement> Query::prepare_and_run() {
  Session& session = connection_->session();
  std::string text = sql_text();
  std::vector<Value> values;
  if (param_check_) {
    ScannedSql scanned = scan_params(text);
    for (const auto& p : scanned.params) {
      auto it = param_values_.find(upper(p));
      if (it == param_values_.end()) throw DbError("No value for parameter '" + p + "'");
      values.push_back(it->second);
    }
    text = std::move(scanned.text);
  }
  try {
    auto stmt = session.prepare(text);
    stmt->execute(values);
    return stmt;
  } catch (const DbError& e) {
    throw statement_failed(*connection_, text, e);
  }
}

// Closes any open result first, then runs the text and drops its cursor at once.
void Query::exec_sql() {
  close();
  auto stmt = prepare_and_run();
  stmt->close_cursor();
}

// Does nothing when already open. A statement with no result columns is refused, as there would be
// no row to stand on. The first row is read here; on an empty result row_ is reset to empty values
// of the result's width.
void Query::open() {
  if (active_) return;
  auto stmt = prepare_and_run();
  if (stmt->result_columns().empty()) {
    stmt->close_cursor();
    throw DbError(name_ + ": Error creating cursor handle");
  }
  stmt_ = std::move(stmt);
  active_ = true;
  position_ = 0;
  handed_out_ = false;
  row_.assign(stmt_->result_columns().size(), Value{});
  eof_ = !stmt_->fetch(row_);
  if (eof_) row_.assign(stmt_->result_columns().size(), Value{});
}

// Errors from closing the cursor are swallowed, so close can run from the destructor and from
// connection_closing without throwing.
void Query::close() {
  if (stmt_) {
    try {
      stmt_->close_cursor();
    } catch (const DbError&) {
    }
    stmt_.reset();
  }
  active_ = false;
  eof_ = true;
  row_.clear();
  position_ = 0;
}

void Query::require_active() const {
  if (!active_) throw DbError(name_ + ": Cannot perform this operation on a closed dataset");
}

void Query::first() {
  require_active();
  // At row 0 the text is not run again; only handed_out_ is reset, so fetch_into hands the first
  // row out again. Past it, close and open execute the text anew.
  if (position_ == 0) {
    handed_out_ = false;  // the first row is still the current one
    return;
  }
  close();
  open();
}

void Query::next() {
  require_active();
  if (eof_) return;
  // Fetching into a fresh vector leaves row_ as the last good row when the fetch fails or ends.
  std::vector<Value> row(row_.size());
  if (stmt_->fetch(row)) {
    row_ = std::move(row);
    ++position_;
    handed_out_ = false;
  } else {
    eof_ = true;  // stays on the last row, as a dataset does
  }
}

bool Query::eof() const {
  require_active();
  return eof_;
}

int64_t Query::record_count() {
  require_active();
  // Runs the text again on a statement of its own and counts rows, so the open cursor and its
  // position are left alone.
  auto stmt = prepare_and_run();
  std::vector<Value> row(stmt->result_columns().size());
  int64_t n = 0;
  while (stmt->fetch(row)) ++n;
  stmt->close_cursor();
  return n;
}

const std::vector<ColumnInfo>& Query::fields() const {
  require_active();
  return stmt_->result_columns();
}

const std::vector<Value>& Query::current_row() const {
  require_active();
  return row_;
}

int Query::field_index(const std::string& field) const {
  require_active();
  const auto& cols = stmt_->result_columns();
  // Case-insensitive and linear; when two columns share a name the first one wins.
  for (size_t i = 0; i < cols.size(); ++i)
    if (iequals(cols[i].name, field)) return static_cast<int>(i);
  return -1;
}

Value Query::field_value(const std::string& field) const {
  int i = field_index(field);
  if (i < 0) throw DbError(name_ + ": Field '" + field + "' not found");
  return row_[i];
}

std::string Query::field_text(const std::string& field) const { return to_text(field_value(field)); }

bool Query::fetch_into(std::vector<Value>& row) {
  require_active();
  if (eof_) return false;
  // The current row is handed out first, then the rest of the result straight from the cursor.
  // A row is fetched only when it is asked for, so a row that cannot be read fails its own call
  // and every row before it has been handed out.
  if (!handed_out_) {
    row = row_;
    handed_out_ = true;
    return true;
  }
  // Sized to the result width before the fetch, so the caller may pass an empty vector.
  row.resize(row_.size());
  if (!stmt_->fetch(row)) {
    eof_ = true;  // stays on the last row, as a dataset does
    return false;
  }
  ++position_;
  // row_ follows the stream, so field_value and current_row see the last row handed out.
  row_ = row;
  return true;
}

}  // namespace bm::data
