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

std::vector<ScriptStatement> split_script_lines(const std::string& text) {
  std::vector<ScriptStatement> out;
  std::string term = ";", current;
  size_t i = 0, n = text.size();
  size_t line = 1, start_line = 0;  // start_line: where the statement's first character stands
  auto add = [&](size_t from, size_t count) {
    for (size_t k = from; k < from + count && k < n; ++k) {
      if (start_line == 0 && !std::isspace(static_cast<unsigned char>(text[k]))) start_line = line;
      if (text[k] == '\n') ++line;
    }
    current.append(text, from, count);
  };
  auto skip = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k)
      if (text[k] == '\n') ++line;
  };
  auto finish = [&] {
    std::string stmt = trim(current);
    size_t at = start_line;
    current.clear();
    start_line = 0;
    if (stmt.empty()) return;
    if (starts_with_words(stmt, "SET TERM")) {
      term = trim(stmt.substr(8));
      return;
    }
    if (starts_with_words(stmt, "SET SQL DIALECT") || starts_with_words(stmt, "COMMIT")) return;
    out.push_back({stmt, at});
  };
  while (i < n) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      size_t end = text.find(c, i + 1);
      end = end == std::string::npos ? n : end + 1;
      add(i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      size_t end = text.find('\n', i);
      end = end == std::string::npos ? n : end;
      skip(i, end);
      i = end;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      skip(i, end);
      i = end;
    } else if (text.compare(i, term.size(), term) == 0) {
      skip(i, i + term.size());
      i += term.size();
      finish();
    } else {
      add(i, 1);
      ++i;
    }
  }
  finish();
  return out;
}

std::vector<std::string> split_script(const std::string& text) {
  std::vector<std::string> out;
  for (auto& s : split_script_lines(text)) out.push_back(std::move(s.text));
  return out;
}

namespace {

// Each statement is committed as it runs: a failure says where in the file it stands and what
// went in before it.
size_t run_each(Connection& connection, const std::vector<ScriptStatement>& statements, const char* what) {
  Query q("script", connection);
  q.set_param_check(false);
  for (size_t k = 0; k < statements.size(); ++k) {
    const auto& stmt = statements[k];
    q.set_sql(stmt.text);
    try {
      q.exec_sql();
    } catch (const DbError& e) {
      throw DbError("脚本第 " + std::to_string(stmt.line) + " 行的" + what + "出错：此前的 " + std::to_string(k) + " 个" +
                        what + "已执行并提交，这一个和其后的 " + std::to_string(statements.size() - k - 1) + " 个没有执行。\n" +
                        stmt.text + "\n" + e.what(),
                    e.kind());
    }
  }
  return statements.size();
}

}  // namespace

size_t run_script(Connection& connection, const std::string& text) {
  return run_each(connection, split_script_lines(text), "语句");
}

std::vector<ScriptStatement> split_tsql_batch_lines(const std::string& text) {
  std::vector<ScriptStatement> out;
  std::string batch;
  size_t line = 0, batch_line = 0;
  auto finish = [&] {
    if (!trim(batch).empty()) out.push_back({batch, batch_line});
    batch.clear();
    batch_line = 0;
  };
  size_t start = 0;
  while (start < text.size()) {
    ++line;
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string text_line = text.substr(start, end - start);
    std::string word = trim(text_line);
    if (word.size() == 2 && std::toupper(static_cast<unsigned char>(word[0])) == 'G' &&
        std::toupper(static_cast<unsigned char>(word[1])) == 'O')
      finish();
    else {
      if (batch_line == 0 && !word.empty()) batch_line = line;
      batch += text_line + "\n";
    }
    start = end + 1;
  }
  finish();
  return out;
}

std::vector<std::string> split_tsql_batches(const std::string& text) {
  std::vector<std::string> out;
  for (auto& b : split_tsql_batch_lines(text)) out.push_back(std::move(b.text));
  return out;
}

size_t run_tsql_script(Connection& connection, const std::string& text) {
  return run_each(connection, split_tsql_batch_lines(text), "批");
}

}  // namespace bm::data
