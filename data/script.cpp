#include "data/script.h"

#include <cctype>

#include "data/query.h"

namespace bm::data {

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool starts_with_words(const std::string& s, const char* words) {
  // Compares ignoring case and runs of blanks.
  size_t i = 0;
  for (const char* w = words; *w; ++w) {
    if (*w == ' ') {
      if (i >= s.size() || !std::isspace(static_cast<unsigned char>(s[i]))) return false;
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      continue;
    }
    if (i >= s.size() || std::toupper(static_cast<unsigned char>(s[i])) != *w) return false;
    ++i;
  }
  return i == s.size() || !std::isalnum(static_cast<unsigned char>(s[i]));
}

}  // namespace

std::vector<std::string> split_script(const std::string& text) {
  std::vector<std::string> out;
  std::string term = ";", current;
  size_t i = 0, n = text.size();
  auto finish = [&] {
    std::string stmt = trim(current);
    current.clear();
    if (stmt.empty()) return;
    if (starts_with_words(stmt, "SET TERM")) {
      term = trim(stmt.substr(8));
      return;
    }
    if (starts_with_words(stmt, "SET SQL DIALECT") || starts_with_words(stmt, "COMMIT")) return;
    out.push_back(stmt);
  };
  while (i < n) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      size_t end = text.find(c, i + 1);
      end = end == std::string::npos ? n : end + 1;
      current.append(text, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      size_t end = text.find('\n', i);
      i = end == std::string::npos ? n : end;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (text.compare(i, term.size(), term) == 0) {
      i += term.size();
      finish();
    } else {
      current += c;
      ++i;
    }
  }
  finish();
  return out;
}

namespace {

size_t run_each(Connection& connection, const std::vector<std::string>& statements, const char* what) {
  Query q("script", connection);
  q.set_param_check(false);
  for (const auto& stmt : statements) {
    q.set_sql(stmt);
    try {
      q.exec_sql();
    } catch (const DbError& e) {
      throw DbError(std::string(e.what()) + "\nin the " + what + ":\n" + stmt, e.kind());
    }
  }
  return statements.size();
}

}  // namespace

size_t run_script(Connection& connection, const std::string& text) {
  return run_each(connection, split_script(text), "statement");
}

std::vector<std::string> split_tsql_batches(const std::string& text) {
  std::vector<std::string> out;
  std::string batch;
  auto finish = [&] {
    if (!trim(batch).empty()) out.push_back(batch);
    batch.clear();
  };
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::string word = trim(line);
    if (word.size() == 2 && std::toupper(static_cast<unsigned char>(word[0])) == 'G' &&
        std::toupper(static_cast<unsigned char>(word[1])) == 'O')
      finish();
    else
      batch += line + "\n";
    start = end + 1;
  }
  finish();
  return out;
}

size_t run_tsql_script(Connection& connection, const std::string& text) {
  return run_each(connection, split_tsql_batches(text), "batch");
}

}  // namespace bm::data
