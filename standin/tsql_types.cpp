/*
 * Maps T-SQL type names to a family through one lookup table that is built on first use. The same
 * table serves in three directions. parse_type reads a declaration from tokens into a SqlType, and
 * text() writes it back in a form that type_from_text reads again. sqlite_declaration and
 * describe_type turn a SqlType into the SQLite column declaration and the ColumnInfo fields. Names
 * are kept in lower case and integer is stored as int, so the name tests in the other functions
 * expect the forms parse_type produces.
 */
#include "standin/tsql_types.h"

#include <map>

#include "data/error.h"

namespace bm::data::standin {

namespace {

// One row of the lookup. The family decides storage and reporting. Precision and scale are
// defaults that parse_type copies before any numbers in parentheses replace them: bare numeric
// gives 18,0 and money gives 19,4.
struct TypeEntry {
  SqlType::Family family;
  int precision;  // default precision for exact numbers
  int scale;
};

const std::map<std::string, TypeEntry>& type_table() {
  using F = SqlType::Family;
  // Built once, on the first call, as a function-local static and keyed by lower-case name. double
  // is not a key: parse_type accepts it only as the two words double precision.
  static const std::map<std::string, TypeEntry> table = {
      {"bit", {F::Integer, 0, 0}},       {"tinyint", {F::Integer, 0, 0}},
      {"smallint", {F::Integer, 0, 0}},  {"int", {F::Integer, 0, 0}},
      {"integer", {F::Integer, 0, 0}},   {"bigint", {F::Integer, 0, 0}},
      {"numeric", {F::Decimal, 18, 0}},  {"decimal", {F::Decimal, 18, 0}},
      {"money", {F::Decimal, 19, 4}},    {"smallmoney", {F::Decimal, 10, 4}},
      {"float", {F::Float, 0, 0}},       {"real", {F::Float, 0, 0}},
      {"char", {F::Text, 0, 0}},         {"varchar", {F::Text, 0, 0}},
      {"nchar", {F::Text, 0, 0}},        {"nvarchar", {F::Text, 0, 0}},
      {"text", {F::Text, 0, 0}},         {"ntext", {F::Text, 0, 0}},
      {"sysname", {F::Text, 0, 0}},      {"uniqueidentifier", {F::Text, 0, 0}},
      {"datetime", {F::DateTime, 0, 0}}, {"smalldatetime", {F::DateTime, 0, 0}},
      {"datetime2", {F::DateTime, 0, 0}}, {"date", {F::Date, 0, 0}},
      {"time", {F::Time, 0, 0}},         {"image", {F::Binary, 0, 0}},
      {"varbinary", {F::Binary, 0, 0}},  {"binary", {F::Binary, 0, 0}},
  };
  return table;
}

}  // namespace

// Lower-cases the word before the lookup, so INT and Int count as type names too.
bool is_type_name(const std::string& word) { return type_table().count(lower(word)) > 0; }

SqlType::Family SqlType::family() const {
  auto it = type_table().find(name);
  // A name that is not in the table gives Other rather than an error, and sqlite_declaration and
  // describe_type then take their default branches.
  return it == type_table().end() ? Family::Other : it->second.family;
}

bool SqlType::is_unicode() const { return name == "nchar" || name == "nvarchar" || name == "ntext"; }

int SqlType::max_chars() const {
  if (name == "char" || name == "varchar" || name == "nchar" || name == "nvarchar")
    return length > 0 ? length : (length == 0 ? 1 : 0);
  if (name == "sysname") return 128;
  return 0;
}

std::string SqlType::text() const {
  // Only numeric and decimal print precision and scale: precision 12 with scale 2 prints
  // numeric(12,2). money and smallmoney are Decimal too but print as their bare names.
  if (family() == Family::Decimal && (name == "numeric" || name == "decimal"))
    return name + "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
  if (name == "char" || name == "varchar" || name == "nchar" || name == "nvarchar" ||
      name == "varbinary" || name == "binary") {
    if (length < 0) return name + "(max)";
    // A length still at 0 prints as 1, the same one-character default that parse_type applies, so
    // the text reads back to the same length.
    return name + "(" + std::to_string(length == 0 ? 1 : length) + ")";
  }
  return name;
}

SqlType parse_type(const Tokens& t, size_t& i) {
  if (!t[i].is_name()) throw DbError(syntax_error_near(t[i]));
  SqlType type;
  type.name = lower(t[i].text);
  // double precision is two tokens. Here i moves onto the second one, and the common ++i below
  // steps past it, so the type is stored as float.
  if (type.name == "double" && t[i + 1].is_word("precision")) {
    type.name = "float";
    ++i;
  }
  auto it = type_table().find(type.name);
  if (it == type_table().end())
    throw DbError("Column, parameter, or variable #1: Cannot find data type " + t[i].text + ".");
  // The table entry was found under integer before the rename, so its defaults still apply.
  // describe_type relies on the stored name int to report 32 bits.
  if (type.name == "integer") type.name = "int";
  ++i;
  // The defaults are set first, so numeric without parentheses keeps 18,0.
  type.precision = it->second.precision;
  type.scale = it->second.scale;
  if (t[i].is_op("(")) {
    ++i;
    if (t[i].is_word("max")) {
      // -1 marks (max). max_chars turns it into 0 and text() prints it back as (max).
      type.length = -1;
      ++i;
    } else if (t[i].kind == Token::Kind::Number) {
      int first = std::stoi(t[i].text);
      ++i;
      // For exact numbers the first number is the precision. numeric(12,2) gives precision 12, and
      // then the comma branch reads scale 2 and steps over the comma and the number. numeric(12)
      // leaves scale 0.
      if (it->second.family == SqlType::Family::Decimal) {
        type.precision = first;
        type.scale = 0;
        if (t[i].is_op(",")) {
          if (t[i + 1].kind != Token::Kind::Number) throw DbError(syntax_error_near(t[i + 1]));
          type.scale = std::stoi(t[i + 1].text);
          i += 2;
        }
        // The accepted range is precision 1 to 38 with a scale no greater than the precision.
        // numeric(5,6) and numeric(39) both get this same message.
        if (type.precision < 1 || type.precision > 38 || type.scale > type.precision)
          throw DbError("The scale must be less than or equal to the precision.");
      } else {
        // For every other type the first number is a length, so varchar(20) gives 20.
        type.length = first;
        if (t[i].is_op(",")) i += 2;  // float(53), datetime2(7) style second numbers
      }
    } else {
      throw DbError(syntax_error_near(t[i]));
    }
    // Whichever branch ran, the next token must close the parenthesis.
    if (!t[i].is_op(")")) throw DbError(syntax_error_near(t[i]));
    ++i;
  }
  // Covers binary and varbinary as well, so a bare binary becomes binary(1). The -1 of (max) is
  // left alone.
  if ((type.name == "char" || type.name == "varchar" || type.name == "nchar" ||
       type.name == "nvarchar" || type.name == "binary" || type.name == "varbinary") &&
      type.length == 0)
    type.length = 1;  // a character type without a length holds one character
  // Numbers given to these types are read and then dropped: float(53) and datetime2(7) end with
  // length 0, so text() prints the bare name.
  if (type.name == "float" || type.name == "real" || type.name == "datetime2") type.length = 0;
  return type;
}

SqlType type_from_text(const std::string& text) {
  // Lexes the whole text and parses from its first token, so the form text() writes comes back
  // with the same name, length, precision and scale.
  Tokens t = tokenize(text);
  size_t i = 0;
  return parse_type(t, i);
}

std::string sqlite_declaration(const SqlType& type) {
  // Integer and Float get SQLite's INT and REAL declarations. Date, Time, DateTime and Other all
  // fall to plain TEXT.
  switch (type.family()) {
    case SqlType::Family::Integer: return "INT";
    // Exact numbers as their digits, compared by value (see decimal_functions.h).
    case SqlType::Family::Decimal: return "TEXT COLLATE BM_DEC";
    case SqlType::Family::Float: return "REAL";
    case SqlType::Family::Text: return "TEXT COLLATE BM_CI";
    case SqlType::Family::Binary: return "BLOB";
    default: return "TEXT";
  }
}

void describe_type(const SqlType& type, ColumnInfo& info) {
  switch (type.family()) {
    case SqlType::Family::Integer:
      info.type = ColumnType::Integer;
      // Every Integer name other than bigint and int, including bit and tinyint, is reported as 16
      // bits.
      info.bits = type.name == "bigint" ? 64 : (type.name == "int" ? 32 : 16);
      break;
    case SqlType::Family::Decimal:
      info.type = ColumnType::Decimal;
      info.precision = type.precision;
      info.scale = type.scale;
      break;
    case SqlType::Family::Float: info.type = ColumnType::Float; break;
    case SqlType::Family::Text:
      // text and ntext are reported as blobs with no length. The other Text names take max_chars,
      // which gives 128 for sysname and 0 for uniqueidentifier.
      if (type.name == "text" || type.name == "ntext") {
        info.type = ColumnType::TextBlob;
      } else {
        info.type = ColumnType::Text;
        // For example, varchar(20) gives 20 characters and 20 bytes, while nvarchar(20) gives 20
        // characters and 0 bytes.
        info.char_length = type.max_chars();
        // varchar/char hold bytes of code page 936; nvarchar/nchar hold characters.
        info.byte_length = type.is_unicode() ? 0 : info.char_length;
      }
      break;
    case SqlType::Family::Date: info.type = ColumnType::Date; break;
    case SqlType::Family::Time: info.type = ColumnType::Time; break;
    case SqlType::Family::DateTime: info.type = ColumnType::Timestamp; break;
    case SqlType::Family::Binary: info.type = ColumnType::BinaryBlob; break;
    default: info.type = ColumnType::Other; break;
  }
}

}  // namespace bm::data::standin
