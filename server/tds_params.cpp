/*
 * Replaces named @parameters with positional '?' markers. declared_names collects the name at the
 * start of each top-level entry of a declaration list. to_positional copies the SQL, passing
 * quoted strings, bracketed identifiers and comments through unchanged. It replaces each use of a
 * declared name with '?' and records that name's index in order. Names are lower-cased in ASCII on
 * both sides, so matching ignores ASCII case.
 */
#include "server/tds_params.h"

#include <cctype>

#include "data/ascii_case.h"

namespace bm::server {

namespace {

// Bytes of 0x80 and above count as name characters, so a UTF-8 name is kept whole.
bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string lower(std::string s) {
  for (char& c : s) c = data::ascii_lower(c);
  return s;
}

}  // namespace

// depth keeps commas inside type arguments from starting a new entry: "@P1 int, @P2 decimal(10,2)"
// gives {"@p1", "@p2"}. Only the first '@' of an entry is taken, so a later @name in the same
// entry is ignored.
std::vector<std::string> declared_names(const std::string& d) {
  std::vector<std::string> names;
  int depth = 0;
  bool at_start = true;
  for (size_t i = 0; i < d.size(); ++i) {
    char c = d[i];
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == ',' && depth == 0) at_start = true;
    else if (c == '@' && at_start) {
      size_t e = i + 1;
      while (e < d.size() && name_char(d[e])) ++e;
      names.push_back(lower(d.substr(i, e - i)));
      i = e - 1;
      at_start = false;
    }
  }
  return names;
}

Positional to_positional(const std::string& sql, const std::vector<std::string>& names) {
  Positional out;
  out.sql.reserve(sql.size());
  for (size_t i = 0; i < sql.size();) {
    char c = sql[i];
    // A doubled closing character is an escape and does not end the span; an unclosed span runs to
    // the end of the text.
    if (c == '\'' || c == '"' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      for (; j < sql.size(); ++j) {
        if (sql[j] != close) continue;
        if (j + 1 < sql.size() && sql[j + 1] == close) {
          ++j;
          continue;
        }
        break;
      }
      j = std::min(j + 1, sql.size());
      out.sql.append(sql, i, j - i);
      i = j;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      j = j == std::string::npos ? sql.size() : j;
      out.sql.append(sql, i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      j = j == std::string::npos ? sql.size() : j + 2;
      out.sql.append(sql, i, j - i);
      i = j;
    } else if (c == '@' && (i == 0 || !name_char(sql[i - 1]))) {
      size_t e = i + 1;
      while (e < sql.size() && name_char(sql[e])) ++e;
      std::string name = lower(sql.substr(i, e - i));
      size_t k = 0;
      while (k < names.size() && names[k] != name) ++k;
      if (k < names.size()) {
        out.sql += '?';
        out.order.push_back(k);
      } else {
        out.sql.append(sql, i, e - i);
      }
      i = e;
    } else {
      out.sql += c;
      ++i;
    }
  }
  return out;
}

}  // namespace bm::server
