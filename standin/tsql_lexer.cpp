/*
 * Turns T-SQL text into tokens and supplies the case-insensitive and quoting helpers that the
 * splitter and the translator build on. tokenize scans left to right, skips blanks and comments,
 * and picks a token kind from the first character; each token records its byte offsets in the
 * source. Strings and names fold their doubled closing characters into one, and an End token at
 * the text's length closes the list. The syntax messages are built from a token, so a reserved
 * word is named as a keyword.
 */
#include "standin/tsql_lexer.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "data/error.h"

namespace bm::data::standin {

// Compares byte by byte with std::tolower, so only single-byte letters fold; texts of different
// lengths never match.
bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Token::is_word(const char* w) const { return kind == Kind::Word && iequals(text, w); }

// Doubles each single quote: O'Brien becomes 'O''Brien'.
std::string sql_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Doubles each double quote, so the result is one SQLite identifier whatever the text holds.
std::string sql_name(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool is_reserved(const std::string& word) {
  static const std::set<std::string> words = {
      "ADD",    "ALL",     "ALTER",    "AND",      "AS",     "ASC",     "BEGIN",   "BETWEEN",
      "BY",     "CASE",    "CHECK",    "COLUMN",   "CONSTRAINT", "CREATE", "CROSS", "DATABASE",
      "DECLARE", "DEFAULT", "DELETE",  "DESC",     "DISTINCT", "DROP",   "ELSE",    "END",
      "EXEC",   "EXECUTE", "EXISTS",   "FOR",      "FROM",   "FUNCTION", "GROUP",  "HAVING",
      "IDENTITY", "IF",    "IN",       "INDEX",    "INNER",  "INSERT",  "INTO",    "IS",
      "JOIN",   "KEY",     "LEFT",     "LIKE",     "NOT",    "NULL",    "ON",      "OR",
      "ORDER",  "OUTER",   "PRIMARY",  "PROC",     "PROCEDURE", "RETURN", "RIGHT", "SELECT",
      "SET",    "TABLE",   "THEN",     "TO",       "TOP",    "TRIGGER", "TRUNCATE", "UNION",
      "UNIQUE", "UPDATE",  "VALUES",   "VIEW",     "WHEN",   "WHERE",   "WHILE",   "WITH"};
  // The lookup uses the upper-cased word, so from and From both count.
  return words.count(upper(word)) > 0;
}

// End gives the end-of-statement message, and a reserved word is upper-cased into the keyword
// message. Any other token is shown with its stored text, so a string shows its value without
// quotes.
std::string syntax_error_near(const Token& t) {
  if (t.kind == Token::Kind::End) return "Incorrect syntax near the end of the statement.";
  if (t.kind == Token::Kind::Word && is_reserved(t.text))
    return "Incorrect syntax near the keyword '" + upper(t.text) + "'.";
  return "Incorrect syntax near '" + t.text + "'.";
}

namespace {

// '#' starts temporary table names; bytes of 0x80 and above count as word characters, so
// multi-byte UTF-8 letters stay inside one word.
bool word_start(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
bool word_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c >= 0x80; }

}  // namespace

Tokens tokenize(const std::string& sql, bool quoted_identifier) {
  Tokens out;
  size_t i = 0, n = sql.size();
  auto fail = [&](const std::string& what) { throw DbError(what); };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) { ++i; continue; }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t e = sql.find("*/", i + 2);
      if (e == std::string::npos) fail("Missing end comment mark '*/'.");
      i = e + 2;
      continue;
    }
    Token t;
    t.begin = i;
    // N' starts a Unicode string: the N is consumed and the quote is handled below with unicode
    // set.
    if ((c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'') {
      t.unicode = true;
      ++i;
      c = '\'';
    }
    if (c == '\'' || c == '"') {
      char q = static_cast<char>(c);
      // A double quote makes a Name only with QUOTED_IDENTIFIER on; a doubled quote character
      // stands for one, so 'it''s' yields it's.
      t.kind = (q == '"' && quoted_identifier) ? Token::Kind::Name : Token::Kind::String;
      ++i;
      for (;;) {
        if (i >= n) fail("Unclosed quotation mark after the character string '" + t.text + "'.");
        if (sql[i] == q) {
          if (i + 1 < n && sql[i + 1] == q) { t.text += q; i += 2; continue; }
          ++i;
          break;
        }
        t.text += sql[i++];
      }
    } else if (c == '[') {
      t.kind = Token::Kind::Name;
      ++i;
      for (;;) {
        if (i >= n) fail("Unclosed quotation mark after the character string '" + t.text + "'.");
        if (sql[i] == ']') {
          if (i + 1 < n && sql[i + 1] == ']') { t.text += ']'; i += 2; continue; }
          ++i;
          break;
        }
        t.text += sql[i++];
      }
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      // A number may start with a point (.5). An exponent is kept only when a digit follows the e
      // or its sign, so in 1ex the e starts a word.
      t.kind = Token::Kind::Number;
      while (i < n && (std::isdigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) t.text += sql[i++];
      if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
        if (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) {
          t.text += sql.substr(i, j - i);
          i = j;
          while (i < n && std::isdigit(static_cast<unsigned char>(sql[i]))) t.text += sql[i++];
        }
      }
    } else if (c == '@') {
      t.kind = Token::Kind::Variable;
      t.text = "@";
      ++i;
      // A second @ is kept, so @@ROWCOUNT stays one token.
      if (i < n && sql[i] == '@') { t.text += '@'; ++i; }
      while (i < n && word_char(static_cast<unsigned char>(sql[i]))) t.text += sql[i++];
    } else if (word_start(c)) {
      t.kind = Token::Kind::Word;
      while (i < n && word_char(static_cast<unsigned char>(sql[i]))) t.text += sql[i++];
    } else if (c == '?') {
      t.kind = Token::Kind::Param;
      t.text = "?";
      ++i;
    } else {
      t.kind = Token::Kind::Op;
      // Two-character operators are matched first; anything else becomes a one-character Op.
      static const char* two[] = {"<>", "!=", ">=", "<=", "!<", "!>", "||", "+=", "-="};
      std::string s2 = sql.substr(i, 2);
      bool matched = false;
      for (auto* op : two)
        if (s2 == op) { t.text = s2; i += 2; matched = true; break; }
      if (!matched) t.text = sql.substr(i++, 1);
    }
    t.end = i;
    out.push_back(std::move(t));
  }
  // The End token's offsets equal the text's length, and look-ahead past the last real token lands
  // on it.
  Token end;
  end.kind = Token::Kind::End;
  end.begin = end.end = n;
  out.push_back(end);
  return out;
}

// Returns end when the '(' at i is never closed, e.g. for ( a ( b ) with end 5.
size_t matching_paren(const Tokens& t, size_t i, size_t end) {
  int depth = 0;
  for (size_t j = i; j < end; ++j) {
    if (t[j].is_op("(")) ++depth;
    else if (t[j].is_op(")") && --depth == 0) return j;
  }
  return end;
}

}  // namespace bm::data::standin
