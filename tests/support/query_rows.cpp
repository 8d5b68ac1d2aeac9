/*
 * Opens the SQL as a query named "check" on the given connection and walks it to its end, giving
 * one string per row with the text of each field, in field order, joined by '|'.
 */
#include "tests/support/query_rows.h"

#include "data/query.h"

namespace bm::test {

std::vector<std::string> query_rows(data::Connection& connection, const std::string& sql) {
  data::Query q("check", connection);
  q.set_sql(sql);
  q.open();
  std::vector<std::string> out;
  for (; !q.eof(); q.next()) {
    std::string line;
    for (size_t i = 0; i < q.fields().size(); ++i) line += (i ? "|" : "") + q.field_text(q.fields()[i].name);
    out.push_back(line);
  }
  return out;
}

}  // namespace bm::test
