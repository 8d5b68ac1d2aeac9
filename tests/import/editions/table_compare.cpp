/*
 * Reads a table's column names and rows through data::Query and turns each row into one '|'-joined
 * line of evened-out values. The lines are sorted, so two connections' copies of a table compare
 * as plain string vectors. shared_columns intersects the upper-cased names from both sides.
 * normalized_rows selects exactly those columns in that order, so the lines from either side match
 * field by field.
 */
#include "tests/import/editions/table_compare.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/query.h"

namespace bm::test {

std::vector<std::string> table_columns(data::Connection& c, const std::string& table) {
  data::Query q("check", c);
  // The always-false condition returns no rows but still yields the field list. Names are
  // upper-cased so they match the other side and the upper-case skip set.
  q.set_sql("select * from " + table + " where 1=0");
  q.open();
  std::vector<std::string> names;
  for (const auto& f : q.fields()) {
    std::string n = f.name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return std::toupper(ch); });
    names.push_back(n);
  }
  return names;
}

std::vector<std::string> shared_columns(data::Connection& a, data::Connection& b, const std::string& table,
                                        const std::set<std::string>& skip) {
  // Order follows the left side. A column that exists on only one side, or that is named in skip,
  // is dropped.
  std::vector<std::string> left = table_columns(a, table), right = table_columns(b, table), out;
  for (const auto& n : left)
    if (std::find(right.begin(), right.end(), n) != right.end() && !skip.count(n)) out.push_back(n);
  return out;
}

std::string even_out(const std::string& value) {
  std::string v = value;
  while (!v.empty() && v.back() == ' ') v.pop_back();
  if (v.empty()) return v;
  // A number: the shortest text of its value rounded to four places.
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  // strtod must consume the whole text, and the first character must be a digit, '-' or '.'.
  // Otherwise the value stays text. Example: "0.85000" rounds to 0.85, prints as "0.8500" and
  // trims to "0.85"; "39.0000" ends as "39".
  if (end && *end == '\0' && (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '-' || v[0] == '.')) {
    char buf[64];
    double r = std::round(d * 10000.0) / 10000.0;
    if (r == 0) r = 0;  // no "-0"
    std::snprintf(buf, sizeof buf, "%.4f", r);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  // A time: "2024-01-05 10:00:00.000" and "2024-01-05 10:00:00" are the same moment.
  if (v.size() >= 19 && v[4] == '-' && v[7] == '-' && v[10] == ' ' && v[13] == ':') {
    auto dot = v.find('.', 19);
    // Only an all-zero fraction directly after the seconds is cut: ".000" goes, ".500" stays.
    if (dot == 19 && v.find_first_not_of('0', 20) == std::string::npos) v.resize(19);
  }
  return v;
}

Rows normalized_rows(data::Connection& c, const std::string& table, const std::vector<std::string>& columns) {
  std::string list;
  for (const auto& n : columns) list += (list.empty() ? "" : ", ") + n;
  data::Query q("check", c);
  q.set_sql("select " + list + " from " + table);
  q.open();
  Rows out;
  for (; !q.eof(); q.next()) {
    std::string line;
    for (size_t i = 0; i < q.fields().size(); ++i) line += (i ? "|" : "") + even_out(q.field_text(q.fields()[i].name));
    out.push_back(line);
  }
  // Sorting removes any dependence on the order in which the engine returns rows.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace bm::test
