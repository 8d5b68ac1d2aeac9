/*
 * Splits script text into statements or batches, keeps the file line where each starts, and runs
 * them one after another through a Query. split_script_lines follows isql rules: quotes are kept,
 * comments dropped, the terminator changed by SET TERM, and SET SQL DIALECT and COMMIT dropped;
 * split_tsql_batch_lines cuts at lines holding only GO. run_each executes each piece with the
 * parameter scan off, so colons go out as written, and stops at the first failure with a message
 * counting what already ran. script_text turns file bytes into UTF-8 first and refuses invalid
 * text before any statement runs.
 */
#include "data/script.h"

#include <cctype>
#include <cstdint>

#include "data/encoding.h"
#include "data/query.h"

namespace bm::data {

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Each blank in words needs at least one whitespace character in s, and words must be upper case.
// The last check keeps 'COMMITTED' from matching 'COMMIT'; 'set   term ^' does match 'SET TERM'.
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
  // start_line stays 0 until add meets a non-blank character, so blank lines before a statement do
  // not count toward its line.
  size_t line = 1, start_line = 0;  // start_line: where the statement's first character stands
  auto add = [&](size_t from, size_t count) {
    for (size_t k = from; k < from + count && k < n; ++k) {
      if (start_line == 0 && !std::isspace(static_cast<unsigned char>(text[k]))) start_line = line;
      if (text[k] == '\n') ++line;
    }
    current.append(text, from, count);
  };
  // Skipped comments and terminators still advance the line count.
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
      // Example: 'SET TERM ^ ;' ends with ';' and sets the terminator to '^'; later 'SET TERM ; ^'
      // ends with '^' and sets it back. Neither is returned as a statement.
      term = trim(stmt.substr(8));
      return;
    }
    if (starts_with_words(stmt, "SET SQL DIALECT") || starts_with_words(stmt, "COMMIT")) return;
    out.push_back({stmt, at});
  };
  while (i < n) {
    char c = text[i];
    // A quote runs to the next same character; an unclosed quote takes the rest of the text. A
    // doubled quote comes out as two adjacent quoted runs and stays intact.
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
  // Text after the last terminator still counts as a statement.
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
  // One Query serves every statement; set_sql replaces its text each round.
  Query q("script", connection);
  q.set_param_check(false);
  for (size_t k = 0; k < statements.size(); ++k) {
    const auto& stmt = statements[k];
    q.set_sql(stmt.text);
    try {
      q.exec_sql();
    } catch (const DbError& e) {
      // Example: with 5 statements and the third failing, the message says 2 ran and 2 after it
      // did not; the error's kind is kept.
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
    // Only a line that trims to exactly G and O ends a batch, so 'GO 5' or 'GO;' stay inside it.
    if (word.size() == 2 && std::toupper(static_cast<unsigned char>(word[0])) == 'G' &&
        std::toupper(static_cast<unsigned char>(word[1])) == 'O')
      finish();
    else {
      if (batch_line == 0 && !word.empty()) batch_line = line;
      // Each kept line gets its newline back; a CR before it stays in the line.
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

namespace bm::data {

namespace {

// Where the first byte that is no UTF-8 is; npos when the text is UTF-8 throughout.
size_t first_bad_utf8(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4; a continuation
    // byte or any other gives 0.
    size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // 0xC0 and 0xC1 can only begin overlong two-byte forms, and lead bytes past 0xF4 go beyond
    // U+10FFFF.
    if (len == 0 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + len > n) return i;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
    unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are no UTF-8 either.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
      return i;
    i += len;
  }
  return std::string::npos;
}

size_t line_of(const std::string& s, size_t at) {
  size_t line = 1;
  for (size_t i = 0; i < at && i < s.size(); ++i)
    if (s[i] == '\n') ++line;
  return line;
}

// Decoding starts at byte 2, past the byte order mark script_text found. A surrogate pair such as
// D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string from_utf16(const std::string& bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  size_t line = 1;
  auto unit = [&](size_t i) {
    unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<uint32_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
  };
  auto broken = [&] {
    return ScriptTextError("脚本第 " + std::to_string(line) +
                           " 行不是有效的 UTF-16 文本（代理项不成对或字节数为奇数）。没有执行任何语句。");
  };
  if (bytes.size() % 2 != 0) throw broken();
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= bytes.size()) throw broken();
      uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) throw broken();
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      throw broken();
    }
    if (u == '\n') ++line;
    append_utf8(out, u);
  }
  return out;
}

}  // namespace

std::string script_text(const std::string& bytes) {
  // A UTF-16 byte order mark picks the decoder; a UTF-8 one is removed; anything else must already
  // be UTF-8.
  if (bytes.rfind("\xFF\xFE", 0) == 0) return from_utf16(bytes, false);
  if (bytes.rfind("\xFE\xFF", 0) == 0) return from_utf16(bytes, true);
  std::string text = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
  size_t bad = first_bad_utf8(text);
  if (bad == std::string::npos) return text;
  // Notepad's "ANSI" on a Chinese Windows is code page 936: say so when the bytes read as it.
  bool reads_as_gbk = gbk_to_utf8(text).find("\xEF\xBF\xBD") == std::string::npos;
  std::string where = "脚本第 " + std::to_string(line_of(text, bad)) + " 行不是 UTF-8 文本";
  if (reads_as_gbk)
    throw ScriptTextError(where + "，看来是以代码页 936（GBK，记事本的“ANSI”）保存的。请在记事本中“另存为”，"
                                  "编码选“UTF-8”后再运行。没有执行任何语句。");
  throw ScriptTextError(where + "。请把脚本另存为 UTF-8（或带字节顺序标记的 UTF-16）后再运行。没有执行任何语句。");
}

}  // namespace bm::data
