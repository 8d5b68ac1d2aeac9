// The driver-independent parts of the access layer: profiles, parameter scan, value texts and
// the rule of what fits a column.
#include <gtest/gtest.h>

#include "data/connection.h"
#include "data/query.h"
#include "data/value_changes.h"
#include "data/value_fit.h"

namespace bm::data {
namespace {

// The test relies on params() returning a reference, so assigning to it swaps the whole list. The
// rebuild then discards all nineteen lines, not only the server name, and leaves exactly four.
TEST(Profiles, RebuildLeavesTheConnectionClosedWithExactlyTheProfileLines) {
  Connection c("QIMS", DriverKind::INTRBASE, profiles::short_file_list("D:\\testdata\\qimbook"));
  // The short file list has three lines: the server name taken from the argument, then the user
  // and the login line. Here the user name is lower case, while a rebuilt profile writes it in
  // upper case.
  EXPECT_EQ(c.params(), (std::vector<std::string>{"SERVER NAME=D:\\testdata\\qimbook",
                                                  "USER NAME=sysdba", "PASSWORD=415903"}));
  c.params() = profiles::full_file_list("D:\\testdata\\rorudazez");
  EXPECT_EQ(c.params().size(), 19u);
  // Index 9 is the tenth of the nineteen lines of the full file list.
  EXPECT_EQ(c.params()[9], "BATCH COUNT=200");
  c.rebuild_file_profile("/data/shop.fdb");
  EXPECT_FALSE(c.connected());
  EXPECT_EQ(c.params(), (std::vector<std::string>{"SERVER NAME=/data/shop.fdb", "USER NAME=SYSDBA",
                                                  "PASSWORD=415903",
                                                  "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"}));
  // The full server list has 24 lines. It starts with the database name from the argument and ends
  // with the login line.
  Connection s("GZTOQIM", DriverKind::MSSQL, profiles::full_server_list("book7"));
  EXPECT_EQ(s.params().size(), 24u);
  EXPECT_EQ(s.params().front(), "DATABASE NAME=book7");
  EXPECT_EQ(s.params().back(), "PASSWORD=415903");
  // The server rebuild keeps five lines and always names the local server, whatever the earlier
  // list said.
  s.rebuild_server_profile("qimbookep");
  EXPECT_EQ(s.params(), (std::vector<std::string>{"DATABASE NAME=qimbookep", "SERVER NAME=(local)",
                                                  "USER NAME=SYSDBA", "PASSWORD=415903",
                                                  "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"}));
  // The lookup ignores the case of the name: "server name" finds "SERVER NAME=(local)" and returns
  // the text after '='.
  EXPECT_EQ(param_value(s.params(), "server name"), "(local)");
}

TEST(Profiles, ARebuildOnAnOpenConnectionClosesIt) {
  // Every statement preparation throws DbError. The rest of the session does nothing or returns
  // empty, because the test only needs open() to succeed.
  class FakeSession : public Session {
   public:
    std::unique_ptr<Statement> prepare(const std::string&) override { throw DbError("no"); }
    void begin() override {}
    void commit() override {}
    void rollback() override {}
    bool in_transaction() const override { return false; }
    TableInfo describe_table(const std::string&) override { return {}; }
    void call_procedure(const std::string&, const std::vector<std::pair<std::string, Value>>&) override {}
    std::string quote_identifier(const std::string& n) const override { return n; }
  };
  class FakeDriver : public Driver {
   public:
    // The parameter lines are ignored, so any profile connects.
    std::unique_ptr<Session> connect(const std::vector<std::string>&) override {
      return std::make_unique<FakeSession>();
    }
  };
  // The fake is registered for the same DriverKind that the Connection below is built with; open()
  // finds its driver through that kind.
  set_driver(DriverKind::MSSQL, std::make_shared<FakeDriver>());
  Connection s("QIMDQC", DriverKind::MSSQL, profiles::full_server_list("qimbookep"));
  s.open();
  EXPECT_TRUE(s.connected());
  // Rebuilding while open must close the session first; afterwards the list has the five lines of
  // a server rebuild.
  s.rebuild_server_profile("rc");
  EXPECT_FALSE(s.connected());
  EXPECT_EQ(s.params().size(), 5u);
  // Installing nullptr for the kind leaves no driver, and open() must then report DbError.
  set_driver(DriverKind::MSSQL, nullptr);
  EXPECT_THROW(s.open(), DbError) << "no driver installed is an error, not a crash";
}

// Each :name outside quotes and comments becomes ?, and its name is collected in order of
// appearance, keeping case, digits and underscores.
TEST(ParameterScan, NamesOutsideQuotesAndCommentsAreParameters) {
  struct Case {
    std::string sql, text;
    std::vector<std::string> params;
  } cases[] = {
      {"select * from t where a = :A and b=:b_2", "select * from t where a = ? and b=?", {"A", "b_2"}},
      {"select ':X', \":Y\", [:Z] from t", "select ':X', \":Y\", [:Z] from t", {}},
      {"select 1 -- :C\nfrom t /* :D */", "select 1 -- :C\nfrom t /* :D */", {}},
      {"update t set n = :NUMBER", "update t set n = ?", {"NUMBER"}},
      {"select a::b, 'it''s' from t", "select a:b, 'it''s' from t", {}},
      {"select 10:30", "select 10:30", {}},
  };
  for (const auto& c : cases) {
    auto s = scan_params(c.sql);
    EXPECT_EQ(s.text, c.text) << c.sql;
    EXPECT_EQ(s.params, c.params) << c.sql;
  }
}

TEST(ValueText, FixedFormsReadBack) {
  // A null Value gives empty text.
  EXPECT_EQ(to_text(Value{}), "");
  // Decimal holds unscaled units and a scale. −5 at scale 2 prints as −0.05 with a leading zero,
  // and 1250 at scale 2 keeps its trailing zero as 12.50.
  EXPECT_EQ(to_text(Value{Decimal{-5, 2}}), "-0.05");
  EXPECT_EQ(to_text(Value{Decimal{1250, 2}}), "12.50");
  EXPECT_EQ(to_text(Value{0.75}), "0.75");
  // Large doubles are printed in exponent form.
  EXPECT_EQ(to_text(Value{1e20}), "1e+20");
  // The fraction counts ten-thousandths of a second: 1230 is 0.123 s and prints as .123.
  Timestamp ts{{2011, 3, 1}, {9, 5, 7, 1230}};
  EXPECT_EQ(to_text(Value{ts}), "2011-03-01 09:05:07.123");
  // The printed form must parse back to the same Timestamp.
  EXPECT_EQ(parse_timestamp(to_text(Value{ts})), ts);
  // A zero fraction is left out entirely, not printed as .000.
  EXPECT_EQ(to_text(Value{Timestamp{{2011, 3, 1}, {}}}), "2011-03-01 00:00:00");
  // Parsing checks the calendar: 2011 has no Feb 29 while 2012 does, a date without a time is
  // accepted, and hour 24 is refused.
  EXPECT_FALSE(parse_timestamp("2011-02-29"));
  EXPECT_TRUE(parse_timestamp("2012-02-29"));
  EXPECT_FALSE(parse_timestamp("2011-03-01 24:00:00"));
  // Surrounding spaces are trimmed, and trailing zeros set the scale: −12.340 becomes units −12340
  // at scale 3. Exponents and a lone sign are refused.
  EXPECT_EQ(parse_decimal(" -12.340 "), (Decimal{-12340, 3}));
  EXPECT_FALSE(parse_decimal("1e5"));
  EXPECT_FALSE(parse_decimal("-"));
}

// The meaning of a and b depends on type: bits for Integer, precision and scale for Decimal,
// character and byte length for Text. Other types ignore both.
ColumnInfo column(ColumnType type, int a = 0, int b = 0, bool nullable = true) {
  ColumnInfo c;
  c.name = "F";
  c.type = type;
  c.nullable = nullable;
  if (type == ColumnType::Integer) c.bits = a;
  if (type == ColumnType::Decimal) c.precision = a, c.scale = b;
  if (type == ColumnType::Text) c.char_length = a, c.byte_length = b;
  return c;
}

TEST(ValueFit, WhatFitsAColumnWithoutLoss) {
  struct Case {
    Value in;
    ColumnInfo col;
    std::optional<std::string> out;  // text of the converted value; nullopt: does not fit
  } cases[] = {
      {int64_t{32767}, column(ColumnType::Integer, 16), "32767"},
      {int64_t{32768}, column(ColumnType::Integer, 16), std::nullopt},
      {2.0, column(ColumnType::Integer, 32), "2"},
      {2.5, column(ColumnType::Integer, 32), std::nullopt},
      {Decimal{300, 2}, column(ColumnType::Integer, 32), "3"},
      {std::string(" 42 "), column(ColumnType::Integer, 32), "42"},
      {std::string("4x"), column(ColumnType::Integer, 32), std::nullopt},
      {std::string(""), column(ColumnType::Integer, 32), ""},
      {0.1 + 0.2, column(ColumnType::Decimal, 9, 2), "0.30"},
      {1.005, column(ColumnType::Decimal, 9, 2), std::nullopt},
      {Decimal{12345, 3}, column(ColumnType::Decimal, 9, 2), std::nullopt},
      {Decimal{12340, 3}, column(ColumnType::Decimal, 9, 2), "12.34"},
      {int64_t{10000000}, column(ColumnType::Decimal, 9, 2), std::nullopt},
      {std::string("abcdefghijklm"), column(ColumnType::Text, 13, 13), "abcdefghijklm"},
      {std::string("abcdefghijklmn"), column(ColumnType::Text, 13, 13), std::nullopt},
      {std::string("abc   "), column(ColumnType::Text, 3, 3), "abc"},
      // SQL Server varchar(4) holds 4 bytes of code page 936: two Chinese characters.
      {std::string("图书"), column(ColumnType::Text, 4, 4), "图书"},
      {std::string("图书资"), column(ColumnType::Text, 4, 4), std::nullopt},
      {std::string("😀"), column(ColumnType::Text, 4, 8), std::nullopt},
      {std::string("😀"), column(ColumnType::Text, 4, 0), "😀"},
      {int64_t{123456}, column(ColumnType::Text, 5, 5), std::nullopt},
      {Decimal{75, 2}, column(ColumnType::Float), "0.75"},
      {std::string("2011-03-01 08:30:00"), column(ColumnType::Timestamp), "2011-03-01 08:30:00"},
      {std::string("2011-13-01"), column(ColumnType::Timestamp), std::nullopt},
      {Timestamp{{2011, 3, 1}, {8, 0, 0, 0}}, column(ColumnType::Date), std::nullopt},
      {Value{}, column(ColumnType::Text, 5, 5, false), std::nullopt},
      {Value{}, column(ColumnType::Text, 5, 5, true), ""},
  };
  // The cases are these. A 16-bit integer takes 32767 but not 32768. 2.0 and 3.00 become integers,
  // while 2.5 does not. Text is trimmed before parsing. 12.345 is refused at scale 2, while 12.340
  // fits as 12.34. 10000000 needs 8 integer digits where precision 9 at scale 2 leaves 7. Trailing
  // spaces are dropped to fit a length. A timestamp carrying a time is refused by a Date column.
  // Null fits only a nullable column.
  for (const auto& c : cases) {
    auto r = fit_value(c.in, c.col);
    if (c.out) {
      // ASSERT stops the case before std::get<Value> could throw, and it prints the problem text.
      ASSERT_TRUE(std::holds_alternative<Value>(r))
          << to_text(c.in) << ": " << std::get<FitProblem>(r).text;
      EXPECT_EQ(to_text(std::get<Value>(r)), *c.out) << to_text(c.in);
    } else {
      EXPECT_TRUE(std::holds_alternative<FitProblem>(r)) << to_text(c.in) << " must not fit";
    }
  }
}

// Exact numbers follow what the destination database accepts: Firebird the range of the integer
// its column is stored in, SQL Server the declared digits. Doubles from a column that declares a
// scale (dialect 1 NUMERIC(15,2)) stand for the number at that scale.
TEST(ValueFit, ExactNumbersFollowTheDestinationAndTheSourcesDeclaredScale) {
  // A nonzero bits value selects the range of the stored integer. At 0 the declared digits decide,
  // as the cases below show.
  auto stored = [](int precision, int scale, int bits) {
    ColumnInfo c = column(ColumnType::Decimal, precision, scale);
    c.bits = bits;
    return c;
  };
  // These two describe the column a value was read from. Only money_double declares a scale.
  ColumnInfo money_double = column(ColumnType::Float);
  money_double.scale = 2;
  ColumnInfo plain_double = column(ColumnType::Float);
  struct Case {
    Value in;
    ColumnInfo col;
    const ColumnInfo* source;
    std::optional<std::string> out;
  } cases[] = {
      {Decimal{2147483647, 4}, stored(9, 4, 32), nullptr, "214748.3647"},
      {Decimal{-2147483648LL, 4}, stored(9, 4, 32), nullptr, "-214748.3648"},
      {Decimal{2147483648LL, 4}, stored(9, 4, 32), nullptr, std::nullopt},
      {Decimal{15000025, 2}, stored(9, 4, 32), nullptr, "150000.2500"},
      {Decimal{32767, 2}, stored(4, 2, 16), nullptr, "327.67"},
      {Decimal{32768, 2}, stored(4, 2, 16), nullptr, std::nullopt},
      {Decimal{INT64_MAX, 4}, stored(18, 4, 64), nullptr, "922337203685477.5807"},
      // SQL Server: the declared digits.
      {Decimal{999999999, 4}, stored(9, 4, 0), nullptr, "99999.9999"},
      {Decimal{1000000000, 4}, stored(9, 4, 0), nullptr, std::nullopt},
      {Decimal{9999999999999, 2}, stored(13, 2, 0), nullptr, "99999999999.99"},
      // Doubles under a declared scale: rounded to it; a real loss is still refused.
      {283.584, stored(15, 2, 0), &money_double, "283.58"},
      {0.1 + 0.2, stored(15, 2, 0), &money_double, "0.30"},
      {-283.585, stored(15, 2, 0), &money_double, "-283.59"},
      {283.584, stored(15, 2, 0), &plain_double, std::nullopt},
      {283.584, stored(15, 0, 0), &money_double, std::nullopt},
      {283.0, column(ColumnType::Integer, 32), &money_double, "283"},
      {283.584, money_double, &money_double, "283.584"},  // double to double: as it is
  };
  // Traced cases: under bits 32, 2147483647 fits although it has ten digits. 150000.25 is rescaled
  // to 1500002500 units, within range. A 283.584 double from money_double rounds to 283.58, and
  // −283.585 goes away from zero to −283.59. From plain_double, or into scale 0, it is refused.
  // Float to Float keeps all digits.
  for (const auto& c : cases) {
    // A null source means nothing is known of the column the value came from.
    auto r = fit_value(c.in, c.col, c.source);
    if (c.out) {
      ASSERT_TRUE(std::holds_alternative<Value>(r)) << to_text(c.in) << ": " << std::get<FitProblem>(r).text;
      EXPECT_EQ(to_text(std::get<Value>(r)), *c.out) << to_text(c.in);
    } else {
      EXPECT_TRUE(std::holds_alternative<FitProblem>(r)) << to_text(c.in) << " must not fit";
    }
  }
}

// SQL Server's datetime holds 1753-01-01 on, in steps of 1/300 second shown as .000, .003 and .007;
// the value fitted is the value it stores, and fit_value says when that differs from the one read.
// Amounts from a dialect 1 double are rounded to the destination's scale and said so.
TEST(ValueFit, WhatADestinationStoresOtherwiseIsSaid) {
  ColumnInfo datetime = column(ColumnType::Timestamp);
  datetime.earliest_year = 1753;
  // 300 ticks per second: a fraction rounds to the nearest tick, and a tick shows to milliseconds.
  datetime.time_ticks = 300;
  ColumnInfo money = column(ColumnType::Decimal, 15, 2);
  ColumnInfo money_double = column(ColumnType::Float);
  money_double.scale = 2;
  auto at = [](int y, int mo, int d, int h, int mi, int s, int frac) { return Timestamp{{y, mo, d}, {h, mi, s, frac}}; };
  struct Case {
    Value in;
    ColumnInfo col;
    const ColumnInfo* source;
    std::optional<std::string> out;  // change_text of the value stored; nullopt: does not fit
    FitChange change;
  } cases[] = {
      {at(1753, 1, 1, 0, 0, 0, 0), datetime, nullptr, "1753-01-01 00:00:00", FitChange::None},
      {at(1752, 12, 31, 23, 59, 59, 0), datetime, nullptr, std::nullopt, FitChange::None},
      {std::string("1752-12-31"), datetime, nullptr, std::nullopt, FitChange::None},
      {at(1752, 12, 31, 0, 0, 0, 0), column(ColumnType::Timestamp), nullptr, "1752-12-31 00:00:00", FitChange::None},
      {at(2012, 6, 1, 12, 34, 56, 1235), datetime, nullptr, "2012-06-01 12:34:56.123", FitChange::TimeCut},
      {at(1998, 1, 1, 23, 59, 59, 9980), datetime, nullptr, "1998-01-01 23:59:59.997", FitChange::TimeCut},
      {at(1998, 1, 1, 23, 59, 59, 9970), datetime, nullptr, "1998-01-01 23:59:59.997", FitChange::None},
      {at(1998, 1, 1, 23, 59, 59, 9940), datetime, nullptr, "1998-01-01 23:59:59.993", FitChange::TimeCut},
      {at(1998, 1, 1, 23, 59, 59, 9910), datetime, nullptr, "1998-01-01 23:59:59.990", FitChange::TimeCut},
      {at(1998, 12, 31, 23, 59, 59, 9990), datetime, nullptr, "1999-01-01 00:00:00", FitChange::TimeCut},
      {at(9999, 12, 31, 23, 59, 59, 9990), datetime, nullptr, std::nullopt, FitChange::None},
      {at(2012, 6, 1, 12, 34, 56, 1235), column(ColumnType::Timestamp), nullptr, "2012-06-01 12:34:56.1235",
       FitChange::None},
      {283.585, money, &money_double, "283.59", FitChange::Rounded},
      {-283.585, money, &money_double, "-283.59", FitChange::Rounded},
      {283.58, money, &money_double, "283.58", FitChange::None},
      {0.1 + 0.2, money, &money_double, "0.30", FitChange::None},
      {Decimal{28358, 2}, money, nullptr, "283.58", FitChange::None},
  };
  // Traced cases: 1235 is 37.05 ticks, stored as 37, .123, and reported as cut. 9970 and 9980 both
  // land on tick 299, .997, but only 9980 differs from the value read. 9990 rounds to 300 ticks
  // and carries into 1999-01-01. The same carry from 9999-12-31 has no next day, so it is refused.
  for (const auto& c : cases) {
    // Reset for each case so that a change left by an earlier case cannot carry over.
    FitChange change = FitChange::None;
    auto r = fit_value(c.in, c.col, c.source, &change);
    if (c.out) {
      ASSERT_TRUE(std::holds_alternative<Value>(r)) << change_text(c.in) << ": " << std::get<FitProblem>(r).text;
      EXPECT_EQ(change_text(std::get<Value>(r)), *c.out) << change_text(c.in);
      EXPECT_EQ(change, c.change) << change_text(c.in);
    } else {
      ASSERT_TRUE(std::holds_alternative<FitProblem>(r)) << change_text(c.in) << " must not fit";
    }
  }
  // The refusal quotes the text read and names the earliest date from earliest_year.
  auto early = fit_value(std::string("1752-12-31"), datetime);
  EXPECT_EQ(std::get<FitProblem>(early).text, "'1752-12-31' is before 1753-01-01, the earliest date the column holds");
}

// Values in messages and reject logs: cut at a character boundary, never inside one; a NUL byte
// does not end the message; bytes in hexadecimal.
TEST(ValueFit, ShownValuesAreWholeCharacters) {
  // Each copy of the character is three UTF-8 bytes. Forty-five copies are cut after forty and get
  // ... inside the quotes, while exactly forty are shown whole.
  std::string forty_five;
  for (int i = 0; i < 45; ++i) forty_five += "书";
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "书";
  struct Case {
    Value in;
    std::string shown;
  } cases[] = {
      {forty_five, "'" + forty + "...'"},
      {forty, "'" + forty + "'"},
      {std::string("a\0b\x01", 4), "'a\\x00b\\x01'"},
      {std::string("\xff\xfe"), "'\\xFF\\xFE'"},
      {Bytes{std::string("\x00\x01\xff", 3)}, "0x0001FF"},
      {Decimal{1250, 2}, "'12.50'"},
  };
  // Control and invalid bytes are shown as \x escapes in upper case. Bytes show as 0x hex without
  // quotes, and a Decimal shows its text in quotes.
  for (const auto& c : cases) EXPECT_EQ(shown_value(c.in), c.shown);
  // A problem text keeps what follows a NUL byte.
  auto r = fit_value(std::string("ab\0cdef", 7), column(ColumnType::Text, 3, 3));
  ASSERT_TRUE(std::holds_alternative<FitProblem>(r));
  EXPECT_NE(std::get<FitProblem>(r).text.find("ab\\x00cdef"), std::string::npos) << std::get<FitProblem>(r).text;
}

}  // namespace
}  // namespace bm::data

#include "data/script.h"

namespace bm::data {
namespace {

TEST(Script, SplitsAtTheCurrentTerminatorAndSkipsCommentsAndIsqlLines) {
  // SET lines, COMMIT in either case and comments are dropped. A ';' inside a string does not
  // split. After SET TERM ^ only ^ ends a statement, so the trigger body keeps its ';'. A last
  // statement without a terminator is still returned.
  auto s = split_script(
      "SET SQL DIALECT 1;\n-- a comment; not a statement\nCREATE TABLE T (A VARCHAR(5));\n"
      "INSERT INTO T VALUES ('a;b');\nCOMMIT;\n/* x; y */\nSET TERM ^ ;\n"
      "CREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = 'z'; END^\nSET TERM ; ^\n"
      "commit work;\nSELECT * FROM T");
  EXPECT_EQ(s, (std::vector<std::string>{"CREATE TABLE T (A VARCHAR(5))", "INSERT INTO T VALUES ('a;b')",
                                         "CREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = 'z'; END",
                                         "SELECT * FROM T"}));
}

}  // namespace
}  // namespace bm::data

namespace bm::data {
namespace {

// Script files as Notepad saves them: UTF-8 with or without its mark and UTF-16 by its mark are
// read; code page 936 ("ANSI") and broken text are refused naming the line.
TEST(Script, TextIsReadAsUtf8OrUtf16AndOtherwiseRefusedNamingTheLine) {
  const std::string utf8 = "SELECT 1\nINSERT INTO T VALUES ('图书')\n";
  // Takes big-endian code-unit bytes of even length, prepends the byte-order mark, and swaps each
  // pair for little-endian.
  auto utf16 = [](const std::string& units, bool big) {
    // ASCII and 书 (U+4E66) only; '图' is U+56FE.
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (size_t i = 0; i < units.size(); i += 2) {
      out += big ? units[i] : units[i + 1];
      out += big ? units[i + 1] : units[i];
    }
    return out;
  };
  std::string be_units;  // "A图\n" as big-endian code units
  for (char c : std::string("A")) be_units += std::string("\0", 1) + c;
  be_units += "\x56\xFE";
  be_units += std::string("\0\n", 2);
  std::string with_pair = utf16(std::string("\xD8\x3D\xDE\x00", 4), true);  // U+1F600 as a surrogate pair
  struct Case {
    std::string bytes;
    std::optional<std::string> text;  // nullopt: refused
    std::string says;                 // part of the refusal
  } cases[] = {
      {utf8, utf8, ""},
      {"\xEF\xBB\xBF" + utf8, utf8, ""},
      {utf16(be_units, false), "A图\n", ""},
      {utf16(be_units, true), "A图\n", ""},
      {with_pair, "\xF0\x9F\x98\x80", ""},
      // 图书 in code page 936 on the third line.
      {"SELECT 1\nSELECT 2\nINSERT INTO T VALUES ('\xCD\xBC\xCA\xE9')\n", std::nullopt, "脚本第 3 行不是 UTF-8 文本，看来是以代码页 936"},
      {"SELECT 1\n\x81\x20\n", std::nullopt, "脚本第 2 行不是 UTF-8 文本。请把脚本另存为 UTF-8"},
      {"SELECT '\xED\xA0\x80'", std::nullopt, "第 1 行不是 UTF-8"},  // a surrogate written as UTF-8
      {utf16(std::string("\0A\0\n\xDC\x00", 6), true), std::nullopt, "脚本第 2 行不是有效的 UTF-16 文本"},
      {"\xFF\xFE\x41", std::nullopt, "UTF-16"},
  };
  for (const auto& c : cases) {
    if (c.text) {
      EXPECT_EQ(script_text(c.bytes), *c.text);
      continue;
    }
    try {
      script_text(c.bytes);
      // A refused case that returns normally is a failure.
      ADD_FAILURE() << "must be refused: " << c.says;
    } catch (const ScriptTextError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      // Besides its own part, every refusal must carry this fixed phrase.
      EXPECT_NE(std::string(e.what()).find("没有执行任何语句"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace bm::data
