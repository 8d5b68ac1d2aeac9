// The one error type of the database layer. Its text is shown to the technician unchanged.
//
// An error keeps what the database said (its text, its own error code and, where the database
// gives one, the SQLSTATE) and gains context as it rises through the layer: the copy job, the
// table, the row, the field. The text shown is the database's text followed by the context lines,
// innermost first.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace bm::data {

class DbError : public std::runtime_error {
 public:
  enum class Kind {
    General,       // anything the database or the layer refuses
    KeyViolation,  // a primary or unique key would be duplicated
    ValueProblem,  // a value does not fit its destination column without loss
    Connection,    // the database cannot be reached or the login is refused
  };
  explicit DbError(const std::string& text, Kind kind = Kind::General, long native_code = 0,
                   std::string sqlstate = {})
      : std::runtime_error(text),
        kind_(kind),
        native_code_(native_code),
        sqlstate_(std::move(sqlstate)),
        text_(text),
        full_(text) {}

  Kind kind() const { return kind_; }
  // The database's own error number (Firebird's ISC code, SQL Server's native error); 0 when
  // the layer raised the error itself.
  long native_code() const { return native_code_; }
  // The five-character SQLSTATE, empty when the database gave none.
  const std::string& sqlstate() const { return sqlstate_; }
  // What the database (or the layer) said, without the context.
  const std::string& text() const { return text_; }
  const std::vector<std::string>& context() const { return context_; }
  // The Chinese sentence above the database's words that says what failed (with_headline); empty
  // when none was given yet. With several, the outermost.
  const std::string& headline() const { return headline_; }

  // Adds one line of context ("BatchMove3, table BAS_CLIENT, row 17, field NAME").
  DbError& add_context(const std::string& line) {
    context_.push_back(line);
    full_ += "\n" + line;
    return *this;
  }

  // The whole text; a NUL byte in it does not end it early (see message()).
  const char* what() const noexcept override { return full_.c_str(); }
  const std::string& message() const { return full_; }

 private:
  Kind kind_;
  long native_code_;
  std::string sqlstate_;
  std::string text_;
  std::vector<std::string> context_;
  std::string full_;
  std::string headline_;

  friend DbError with_headline(const std::string& headline, const DbError& e);
};

// The error under a Chinese sentence that says what failed ("无法打开数据库文件 D:\\shop.fdb"), the
// database's own words below it; kind, codes and context are kept. Boxes and the console show it
// as it is. An error that has a headline already keeps it under the new one: the copy job above
// the statement that failed in it.
inline DbError with_headline(const std::string& headline, const DbError& e) {
  DbError headed(headline + "：\n" + e.text(), e.kind(), e.native_code(), e.sqlstate());
  for (const auto& line : e.context()) headed.add_context(line);
  headed.headline_ = headline;
  return headed;
}

}  // namespace bm::data
