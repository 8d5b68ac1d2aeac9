/*
 * Counts tables and rows through data::Query. It lists user tables from the catalogue of an
 * INTRBASE engine or from sysobjects. It also runs one-value statements: scalar_text reads the
 * first cell, and scalar_int and row_ints parse that text as whole numbers. Counting wraps a query
 * or a quoted table name in select count(*). Each of these helpers except list_tables catches a
 * data::DbError and reports nullopt, filling the optional error text.
 */
#include "reconcile/census.h"

#include <cctype>

#include "data/error.h"
#include "data/query.h"

namespace bm::reconcile {

namespace {

// Firebird keeps names in CHAR columns padded with blanks.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Only trailing blanks are removed; leading ones stay.
  return s;
}

// Any kind other than INTRBASE is read from sysobjects, where xtype 'U' marks a user table. For
// INTRBASE, rows with view BLR are views and a nonzero system flag marks system tables.
const char* tables_query(data::DriverKind kind) {
  if (kind == data::DriverKind::INTRBASE)
    return "select rdb$relation_name from rdb$relations where rdb$view_blr is null and "
           "(rdb$system_flag is null or rdb$system_flag = 0) order by rdb$relation_name";
  return "select name from sysobjects where xtype = 'U' order by name";
}

}  // namespace

std::string upper(const std::string& name) {
  std::string out;
  // Each byte goes to toupper as unsigned char, since a negative char value is not a valid
  // argument; bytes of multibyte characters are left as they are.
  for (unsigned char ch : name) out += static_cast<char>(std::toupper(ch));
  return out;
}

std::vector<std::string> list_tables(data::Connection& c) {
  data::Query q("census", c);
  q.set_sql(tables_query(c.kind()));
  q.open();
  std::vector<std::string> out;
  // A database error here is not caught, so it reaches the caller as an exception.
  for (; !q.eof(); q.next()) out.push_back(trimmed(q.field_text(q.fields().at(0).name)));
  return out;
}

std::optional<std::string> scalar_text(data::Connection& c, const std::string& sql, std::string* error) {
  try {
    data::Query q("census", c);
    q.set_sql(sql);
    q.open();
    // An empty result and a statement with no columns both give nullopt with the error text
    // untouched.
    if (q.eof() || q.fields().empty()) return std::nullopt;
    data::Value v = q.current_row().at(0);
    if (data::is_null(v)) return std::nullopt;
    return trimmed(data::to_text(v));
  } catch (const data::DbError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

namespace {

// A decimal such as "12.00" (an identity's current value, a count on some engines) counts by its
// whole part.
std::optional<int64_t> whole_number(const std::string& text) {
  // Cuts at the first dot: "12.00" gives "12" and then 12, "-3.7" gives -3, and ".5" leaves an
  // empty whole part and gives nullopt.
  std::string whole = text.substr(0, text.find('.'));
  if (whole.empty()) return std::nullopt;
  try {
    size_t used = 0;
    int64_t n = std::stoll(whole, &used);
    // Trailing characters make the text no number: in "12abc", stoll uses 2 of 5 characters.
    if (used != whole.size()) return std::nullopt;
    return n;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<int64_t> scalar_int(data::Connection& c, const std::string& sql, std::string* error) {
  auto text = scalar_text(c, sql, error);
  if (!text) return std::nullopt;
  // Text that is not a number gives nullopt without touching the error text, which only database
  // failures fill.
  return whole_number(*text);
}

std::optional<std::vector<int64_t>> row_ints(data::Connection& c, const std::string& sql, std::string* error) {
  try {
    data::Query q("census", c);
    q.set_sql(sql);
    q.open();
    if (q.eof()) return std::nullopt;
    std::vector<int64_t> out;
    for (const auto& v : q.current_row()) {
      auto n = data::is_null(v) ? std::nullopt : whole_number(trimmed(data::to_text(v)));
      // One NULL or non-numeric column makes the whole row nullopt, not a shorter vector.
      if (!n) return std::nullopt;
      out.push_back(*n);
    }
    return out;
  } catch (const data::DbError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

namespace {

// The query without a final ORDER BY, which a derived table may not carry.
std::string without_order(const std::string& sql) {
  std::string lower = upper(sql);
  size_t at = lower.rfind("ORDER BY");
  if (at == std::string::npos) return sql;
  int depth = 0;
  // Brackets are counted from the last ORDER BY to the end. In "select * from (select a from t
  // order by a) x" the closing bracket leaves depth -1, so the text is kept as is.
  for (size_t i = at; i < lower.size(); ++i) depth += lower[i] == '(' ? 1 : lower[i] == ')' ? -1 : 0;
  if (depth != 0) return sql;  // inside brackets: not the query's own
  // "select a from t order by a" becomes "select a from t ", ready to sit inside brackets.
  return sql.substr(0, at);
}

}  // namespace

std::optional<int64_t> count_query_rows(data::Connection& c, const std::string& sql, std::string* error) {
  // The derived table is given a name, counted, after its closing bracket.
  return scalar_int(c, "select count(*) from (" + without_order(sql) + ") counted", error);
}

std::optional<int64_t> count_rows(data::Connection& c, const std::string& table, std::string* error) {
  std::string name;
  try {
    // Quoting the name can itself fail; that failure is reported like a counting error rather than
    // thrown.
    name = c.session().quote_identifier(table);
  } catch (const data::DbError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  return scalar_int(c, "select count(*) from " + name, error);
}

}  // namespace bm::reconcile
