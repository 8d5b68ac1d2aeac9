// Values through the ODBC driver: every kind in and out through parameters, NULLs, Chinese
// text in both client code pages, and statements without parameters.
#include <gtest/gtest.h>

#include "tests/odbc/sqlite_odbc.h"
#include "tests/support/temp_dir.h"

namespace bm::test {
namespace {

using data::Date;
using data::DbError;
using data::Decimal;
using data::Time;
using data::Timestamp;
using data::Value;

// Each test gets a fresh SQLite file in its own temporary folder and a table T with one column for
// each kind of value.
class OdbcValues : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened with the default options, so text uses the default client code page.
    s = sqlite_session(dir.file("v.sqlite"));
    // The column order matches the nine values of each row in the round-trip cases. N's declared
    // scale of 2 is what ResultColumnsCarryNamesAndKinds expects back.
    run(*s, {"CREATE TABLE T (ID INTEGER PRIMARY KEY, I INTEGER, B BIGINT, N NUMERIC(9,2), "
             "D DOUBLE PRECISION, S VARCHAR(20), DT DATE, TS TIMESTAMP, BL BLOB)"});
  }
  // Declared before s, so it is destroyed after it: the session is closed before its folder is
  // removed.
  TempDir dir;
  std::unique_ptr<data::Session> s;
};

// One prepared INSERT is run once for each case, and then the rows are read back in ID order and
// compared whole. A row passes only if every value comes back with the same kind and contents.
TEST_F(OdbcValues, EveryKindRoundTripsThroughParameters) {
  struct Case {
    const char* name;
    // The values are in T's column order; the first one, ID, fixes the order in which the rows
    // come back.
    std::vector<Value> row;
  } cases[] = {
      {"plain", {int64_t{1}, int64_t{-7}, int64_t{9000000000}, Decimal{1250, 2}, 0.5, std::string("abc"),
                 Date{2024, 2, 29}, Timestamp{{2023, 12, 31}, {23, 59, 58, 0}}, data::Bytes{std::string("\0\1\xff", 3)}}},
      {"nulls", {int64_t{2}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}}},
      {"chinese and milliseconds",
       {int64_t{3}, int64_t{0}, int64_t{-1}, Decimal{-5, 2}, -1e300, std::string("图书资料ok"),
        Date{1900, 1, 1}, Timestamp{{2001, 1, 2}, {3, 4, 5, 1230}}, data::Bytes{}}},
  };
  auto insert = s->prepare("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Checked before any execute, so a wrong count of placeholders fails here rather than somewhere
  // inside execute.
  ASSERT_EQ(insert->param_count(), 9u);
  for (const auto& c : cases) insert->execute(c.row);

  auto rows = select(*s, "SELECT * FROM T ORDER BY ID");
  // This is an ASSERT so that the loop below never indexes cases past its three entries.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], cases[i].row) << cases[i].name;
}

// Exact numbers at the limits of money and decimal(18,4) go out as their digits and come back
// as them (the column keeps text in SQLite, which would keep only 15 digits of a number).
TEST_F(OdbcValues, ExactNumbersAtTheirLimitsRoundTrip) {
  // ID records the order of insertion; M has the declared type that the test's comment says keeps
  // its digits as text.
  run(*s, {"CREATE TABLE X (ID INTEGER PRIMARY KEY, M DECIMAL TEXT(19,4))"});
  // Both ends of int64, plus and minus eighteen nines, and the smallest step, all at scale 4.
  std::vector<Value> values = {Decimal{INT64_MAX, 4}, Decimal{INT64_MIN, 4}, Decimal{999999999999999999, 4},
                               Decimal{-999999999999999999, 4}, Decimal{1, 4}};
  auto insert = s->prepare("INSERT INTO X VALUES (?, ?)");
  // Each ID is the value's index, so ORDER BY ID returns the values in the vector's order.
  for (size_t i = 0; i < values.size(); ++i) insert->execute({static_cast<int64_t>(i), values[i]});
  auto rows = select(*s, "SELECT M FROM X ORDER BY ID");
  ASSERT_EQ(rows.size(), values.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], values[i]) << data::to_text(values[i]);
}

TEST_F(OdbcValues, ResultColumnsCarryNamesAndKinds) {
  auto st = s->prepare("SELECT ID, N, S, TS FROM T");
  // Columns are described only after execute; T is still empty in this fresh fixture.
  st->execute({});
  const auto& cols = st->result_columns();
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].name, "ID");
  EXPECT_EQ(cols[0].type, data::ColumnType::Integer);
  EXPECT_EQ(cols[1].type, data::ColumnType::Decimal);
  EXPECT_EQ(cols[1].scale, 2) << "the declared scale, which SQLite's driver does not report itself";
  EXPECT_EQ(cols[2].type, data::ColumnType::Text);
  EXPECT_EQ(cols[3].type, data::ColumnType::Timestamp);
  std::vector<Value> row;
  // No rows were inserted in this test, so the first fetch already reports the end.
  EXPECT_FALSE(st->fetch(row));
}

TEST_F(OdbcValues, LiteralsWithQuestionMarksAreNotParameters) {
  // Both question marks sit inside a quoted literal, the second one after a "--", so neither
  // counts as a parameter.
  auto st = s->prepare("INSERT INTO T (ID, S) VALUES (1, 'what? -- no ?')");
  EXPECT_EQ(st->param_count(), 0u);
  st->execute({});
  EXPECT_EQ(st->rows_affected(), 1);
  EXPECT_EQ(select(*s, "SELECT S FROM T"), (std::vector<std::vector<Value>>{{std::string("what? -- no ?")}}));
  // The statement was counted as having no parameters, so passing a value must raise DbError.
  EXPECT_THROW(st->execute({int64_t{1}}), DbError) << "a value for a statement without parameters";
}

TEST_F(OdbcValues, RowsAffectedCountsChangedRows) {
  // Two rows have I = 1 and one has I = 2.
  run(*s, {"INSERT INTO T (ID, I) VALUES (1, 1)", "INSERT INTO T (ID, I) VALUES (2, 1)",
           "INSERT INTO T (ID, I) VALUES (3, 2)"});
  auto st = s->prepare("UPDATE T SET S = 'x' WHERE I = ?");
  // This matches IDs 1 and 2.
  st->execute({int64_t{1}});
  EXPECT_EQ(st->rows_affected(), 2);
  // No row has I = 9. The count must reflect this execute alone, not add to the previous 2.
  st->execute({int64_t{9}});
  EXPECT_EQ(st->rows_affected(), 0);
}

// With the GBK client code page, text crosses the narrow calls as GBK bytes: SQLite, which
// stores what it gets, shows the bytes, and reading converts back.
TEST(OdbcCodePage, GbkTextCrossesAsGbkBytes) {
  // This test builds its own session because it needs options other than the defaults.
  TempDir dir;
  data::odbc::Options gbk = data::odbc::sqlite_options();
  // Only the code page differs from the defaults of sqlite_options.
  gbk.code_page = data::odbc::CodePage::Gbk;
  auto s = sqlite_session(dir.file("g.sqlite"), gbk);
  // Chinese reaches the driver here through the statement text itself: table name, column name and
  // literal.
  run(*s, {"CREATE TABLE 图书 (名称 VARCHAR(20))", "INSERT INTO 图书 VALUES ('图书')"});
  // Here the Chinese text reaches the driver as a parameter value instead of statement text.
  s->prepare("INSERT INTO 图书 VALUES (?)")->execute({std::string("资料")});

  // hex() shows the bytes SQLite stored. The parameter in WHERE has to be converted the same way
  // as the stored value, or the second row would not match.
  auto rows = select(*s, "SELECT 名称, hex(名称) FROM 图书 WHERE 名称 = '图书' OR 名称 = ?", {std::string("资料")});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<Value>{std::string("图书"), std::string("CDBCCAE9")}));
  EXPECT_EQ(rows[1], (std::vector<Value>{std::string("资料"), std::string("D7CAC1CF")}));

  // Column names come back through the same conversion as values.
  auto st = s->prepare("SELECT 名称 FROM 图书");
  st->execute({});
  EXPECT_EQ(st->result_columns().at(0).name, "名称");

  try {
    // An emoji has no GBK encoding, so sending it must fail with ValueProblem and not reach the
    // database.
    s->prepare("INSERT INTO 图书 VALUES (?)")->execute({std::string("😀")});
    FAIL() << "a character outside GBK must not be sent";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ValueProblem);
  }
}

}  // namespace
}  // namespace bm::test
