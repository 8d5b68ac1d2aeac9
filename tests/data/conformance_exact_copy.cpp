// Copy jobs on databases the program did not shape: values at the edges of their types copied
// value for value in both modes, append-update into a destination that needs more than the
// copied fields, a read error part way, explicit identity values, names the database keeps in
// their own case, arrays.
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "tests/data/conformance.h"

namespace bm::test {
namespace {

using data::BatchMode;
using data::BatchMove;
using data::Bytes;
using data::DbError;
using data::Decimal;
using data::Query;
using data::Table;
using data::Timestamp;
using data::Value;
using Values = std::vector<std::vector<Value>>;

class ExactCopy : public Conformance {
 protected:
  void SetUp() override {
    Conformance::SetUp();
    src = new_database("source");
  }

  // Creates `ddl` (one table) in the source and the destination.
  void both(const std::string& ddl) {
    exec(ddl, src.get());
    exec(ddl);
  }

  void insert(const std::string& table, const std::vector<std::string>& cols, const std::vector<Value>& row,
              data::Connection* on) {
    std::string names, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
      names += (i ? ", " : "") + cols[i];
      marks += (i ? ", :" : ":") + cols[i];
    }
    Query q("Query1", *on);
    q.set_sql("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")");
    for (size_t i = 0; i < cols.size(); ++i) q.set_param(cols[i], row[i]);
    q.exec_sql();
  }

  data::BatchStats copy(const std::string& select, const std::string& table, BatchMode mode,
                        std::vector<std::string> mappings = {}, bool abort = true) {
    query = std::make_unique<Query>("btQuery7", *src);
    query->set_sql(select);
    dest = std::make_unique<Table>("Table7", *conn, table);
    job.source = query.get();
    job.destination = dest.get();
    job.mode = mode;
    job.mappings = std::move(mappings);
    job.abort_on_key_violation = job.abort_on_problem = abort;
    return job.execute(&port);
  }

  std::unique_ptr<data::Connection> src;
  std::unique_ptr<Query> query;
  std::unique_ptr<Table> dest;
  BatchMove job{"BatchMove7"};
};

// Every value with its kind, doubles by their bits, bytes and text whole: equal texts are equal rows.
std::string text_of(const Values& rows) {
  std::string out;
  for (const auto& r : rows) {
    for (const auto& v : r) {
      std::string t = data::to_text(v);
      if (auto* d = std::get_if<double>(&v)) {
        uint64_t bits;
        std::memcpy(&bits, d, sizeof bits);
        t = std::to_string(bits);
      } else if (auto* b = std::get_if<Bytes>(&v)) {
        t.clear();
        for (unsigned char c : b->data) t += "0123456789ABCDEF"[c >> 4], t += "0123456789ABCDEF"[c & 15];
      }
      out += "[" + std::to_string(v.index()) + ":" + (t.size() > 200 ? std::to_string(std::hash<std::string>{}(t)) : t) + "]";
    }
    out += "\n";
  }
  return out;
}

// Every column kind at both ends of what it stores, doubles with more decimals than they show,
// the earliest and latest dates, text and byte blobs, empty text beside NULL, trailing blanks:
// copied into an empty copy of the table in append mode and over older rows in append-update
// mode, each value arrives as it was, of the same kind.
TEST_F(ExactCopy, ValuesAtTheEdgesOfTheirTypesArriveUnchangedInBothModes) {
  const bool fb = backend.numeric_by_storage;
  const int64_t n42_lo = fb ? -32768 : -9999, n42_hi = fb ? 32767 : 9999;
  const int64_t n94_lo = fb ? std::numeric_limits<int32_t>::min() : -999999999;
  const int64_t n94_hi = fb ? std::numeric_limits<int32_t>::max() : 999999999;
  const int64_t n184_hi = backend.exact_64bit     ? std::numeric_limits<int64_t>::max()
                          : backend.exact_18_digits ? 999999999999999999
                                                    : 999999999999999;
  const int64_t n184_lo = backend.exact_64bit ? std::numeric_limits<int64_t>::min() : -n184_hi;
  std::string long_text;
  for (int i = 0; i < 7000; ++i) long_text += "书店0123456789";
  std::string all_bytes;
  for (int i = 0; i < 256 * 40; ++i) all_bytes += static_cast<char>(i % 256);

  struct Column {
    std::string name, type;
    Value low, high;  // the third row holds NULL in every column but the key
  };
  std::vector<Column> columns = {
      {"S16", "SMALLINT", int64_t{-32768}, int64_t{32767}},
      {"I32", "INTEGER", int64_t{std::numeric_limits<int32_t>::min()}, int64_t{std::numeric_limits<int32_t>::max()}},
      {"N42", "NUMERIC(4,2)", Decimal{n42_lo, 2}, Decimal{n42_hi, 2}},
      {"N94", "NUMERIC(9,4)", Decimal{n94_lo, 4}, Decimal{n94_hi, 4}},
      {"N184", "NUMERIC(18,4)", Decimal{n184_lo, 4}, Decimal{n184_hi, 4}},
      {"DBL", "DOUBLE PRECISION", 0.1 + 0.2, 283.584000000000003},
      {"DBL2", "DOUBLE PRECISION", -2.2250738585072014e-308, 1.7976931348623157e308},
      {"AT_TIME", "TIMESTAMP", Timestamp{{backend.earliest_year, 1, 1}, {0, 0, 0, 0}},
       Timestamp{{9999, 12, 31}, {23, 59, 59, 0}}},
      {"NAME", "VARCHAR(12)", std::string(""), std::string("书店 ab  ")},
  };
  if (backend.exact_64bit || backend.exact_18_digits)
    columns.push_back({"I64", "BIGINT", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()});
  if (!backend.money_type.empty())
    columns.push_back({"CASH", backend.money_type, Decimal{std::numeric_limits<int64_t>::min(), 4},
                       Decimal{std::numeric_limits<int64_t>::max(), 4}});
  if (!backend.text_blob_type.empty())
    columns.push_back({"MEMO", backend.text_blob_type, std::string(" "), long_text});
  if (!backend.byte_blob_type.empty())
    columns.push_back({"PIC", backend.byte_blob_type, Bytes{std::string(1, '\0')}, Bytes{all_bytes}});
  if (!backend.octets_type.empty())
    columns.push_back({"CODE8", backend.octets_type, Bytes{std::string("\0\1\2\3\xfd\xfe\xff\0", 8)},
                       Bytes{std::string("\xe4\xb9\xa6\x00 \x00\xff\x80", 8)}});

  std::string ddl = "CREATE TABLE EDGES (ID INTEGER NOT NULL PRIMARY KEY";
  std::vector<std::string> names = {"ID"};
  for (const auto& c : columns) {
    ddl += ", " + c.name + " " + c.type;
    names.push_back(c.name);
  }
  both(ddl + ")");
  std::vector<Value> low = {int64_t{1}}, high = {int64_t{2}}, nulls(names.size());
  nulls[0] = int64_t{3};
  for (const auto& c : columns) {
    low.push_back(c.low);
    high.push_back(c.high);
  }
  for (const auto* row : {&low, &high, &nulls}) insert("EDGES", names, *row, src.get());

  std::string select = "SELECT ";
  for (size_t i = 0; i < names.size(); ++i) select += (i ? ", " : "") + names[i];
  select += " FROM EDGES ORDER BY ID";
  Values expected = values(select, src.get());
  ASSERT_EQ(expected.size(), 3u);

  auto stats = copy(select, "EDGES", BatchMode::Append);
  EXPECT_EQ(stats.inserted, 3) << stats.summary();
  EXPECT_EQ(text_of(values(select)), text_of(expected));

  // Append-update over rows that hold other values: every row is found by its key and updated.
  exec("DELETE FROM EDGES");
  for (int64_t id : {1, 2, 3}) {
    std::vector<Value> other(names.size());
    other[0] = id;
    other[1] = int64_t{7};
    insert("EDGES", names, other, conn.get());
  }
  stats = copy(select, "EDGES", BatchMode::AppendUpdate, {}, false);
  EXPECT_EQ(stats.updated, 3) << stats.summary();
  EXPECT_EQ(stats.left_out(), 0) << stats.summary();
  EXPECT_EQ(text_of(values(select)), text_of(expected));
}

// Append-update decides by the key, whatever the database checks first: rows whose key is there
// are updated even when the destination has a NOT NULL field the job does not fill; new rows
// go in where a trigger fills that field, and are left out for their value where nothing does.
TEST_F(ExactCopy, AppendUpdateFindsExistingRowsByTheirKey) {
  exec("CREATE TABLE PEOPLE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))", src.get());
  for (int i = 1; i <= 4; ++i)
    insert("PEOPLE", {"ID", "NAME"}, {int64_t{i}, "new" + std::to_string(i)}, src.get());
  exec("CREATE TABLE STAMPED (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10), STAMP VARCHAR(10) NOT NULL)");
  exec("INSERT INTO STAMPED (ID, NAME, STAMP) VALUES (2, 'old2', 'kept')");
  exec("INSERT INTO STAMPED (ID, NAME, STAMP) VALUES (4, 'old4', 'kept')");

  // Without a trigger: 2 and 4 are updated, 1 and 3 cannot be inserted.
  auto stats = copy("SELECT ID, NAME FROM PEOPLE ORDER BY ID", "STAMPED", BatchMode::AppendUpdate, {"ID", "NAME"}, false);
  EXPECT_EQ(stats.updated, 2) << stats.summary();
  EXPECT_EQ(stats.inserted, 0) << stats.summary();
  EXPECT_EQ(stats.left_out_value, 2) << stats.summary();
  EXPECT_EQ(rows("SELECT ID, NAME, STAMP FROM STAMPED ORDER BY ID"), (Rows{{"2", "new2", "kept"}, {"4", "new4", "kept"}}));

  // With abort on problem the first new row stops the job; what came before it stays.
  exec("UPDATE STAMPED SET NAME = 'old'");
  try {
    copy("SELECT ID, NAME FROM PEOPLE ORDER BY ID DESC", "STAMPED", BatchMode::AppendUpdate, {"ID", "NAME"});
    ADD_FAILURE() << "row 3 cannot be inserted";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("row 2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("updated 1"), std::string::npos) << e.what();
  }
  // The caller learns the same from the job.
  EXPECT_EQ(job.stats().updated, 1);
  EXPECT_EQ(job.stats().inserted, 0);
  EXPECT_EQ(rows("SELECT ID, NAME FROM STAMPED ORDER BY ID"), (Rows{{"2", "old"}, {"4", "new4"}}));

  if (backend.stamp_trigger_sql.empty()) return;
  exec(backend.stamp_trigger_sql);
  stats = copy("SELECT ID, NAME FROM PEOPLE ORDER BY ID", "STAMPED", BatchMode::AppendUpdate, {"ID", "NAME"}, false);
  EXPECT_EQ(stats.updated, 2) << stats.summary();
  EXPECT_EQ(stats.inserted, 2) << stats.summary();
  EXPECT_EQ(rows("SELECT ID, NAME, STAMP FROM STAMPED ORDER BY ID"),
            (Rows{{"1", "new1", "trigger"}, {"2", "new2", "kept"}, {"3", "new3", "trigger"}, {"4", "new4", "kept"}}));
}

// A row that cannot be read stops the job; every row before it is committed, and the message
// names the job, the table and the row.
TEST_F(ExactCopy, AReadErrorPartWayKeepsEveryEarlierRow) {
  if (backend.failing_expression.empty()) GTEST_SKIP() << "no row of a result fails on its own";
  exec("CREATE TABLE CODES (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(30))", src.get());
  exec("CREATE TABLE NUMS (ID INTEGER NOT NULL PRIMARY KEY, NUM INTEGER)");
  for (int i = 1; i <= 600; ++i)
    insert("CODES", {"ID", "CODE"}, {int64_t{i}, i == 517 ? backend.bad_code : std::to_string(i)}, src.get());
  try {
    copy("SELECT ID, " + backend.failing_expression + " AS NUM FROM CODES ORDER BY ID", "NUMS", BatchMode::Append);
    ADD_FAILURE() << "row 517 cannot be read";
  } catch (const DbError& e) {
    std::string text = e.what();
    for (const char* part : {"BatchMove7", "NUMS", "row 517", "read 516", "inserted 516"})
      EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    if (backend.names_unreadable_field) {
      EXPECT_NE(text.find("row 517, field NUM"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(job.stats().inserted, 516);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM NUMS"), "516");
  EXPECT_EQ(scalar("SELECT MAX(NUM) FROM NUMS"), "516");
}

// Rows that bring their own numbers into an identity column keep them, also where the database
// must be told to allow it for the job's time, and the database numbers later rows itself again.
TEST_F(ExactCopy, ExplicitIdentityValuesAreKept) {
  if (backend.identity_type.empty()) GTEST_SKIP();
  exec("CREATE TABLE LOGS (LOG_ID INTEGER NOT NULL, NOTE VARCHAR(10))", src.get());
  for (int id : {5, 9}) insert("LOGS", {"LOG_ID", "NOTE"}, {int64_t{id}, "n" + std::to_string(id)}, src.get());
  for (const char* t : {"LOG_A", "LOG_B"})
    exec(std::string("CREATE TABLE ") + t + " (LOG_ID " + backend.identity_type + " NOT NULL PRIMARY KEY, NOTE VARCHAR(10))");
  // Two tables one after the other on one session.
  for (const char* t : {"LOG_A", "LOG_B"}) {
    auto stats = copy("SELECT LOG_ID, NOTE FROM LOGS ORDER BY LOG_ID", t, BatchMode::Append);
    EXPECT_EQ(stats.inserted, 2) << t;
    EXPECT_EQ(rows(std::string("SELECT LOG_ID, NOTE FROM ") + t + " ORDER BY LOG_ID"), (Rows{{"5", "n5"}, {"9", "n9"}}));
  }
  exec("INSERT INTO LOG_A (NOTE) VALUES ('later')");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG_A WHERE NOTE = 'later' AND LOG_ID IS NOT NULL"), "1");
}

// A table whose name the database keeps in its own case (quoted when created) is found and
// written under that name.
TEST_F(ExactCopy, ATableNamedInItsOwnCaseIsFound) {
  std::string quoted = conn->session().quote_identifier("ShopNotes");
  if (quoted == "ShopNotes") GTEST_SKIP() << "names have no quotes in this dialect";
  exec("CREATE TABLE NOTES (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(10))", src.get());
  insert("NOTES", {"ID", "NOTE"}, {int64_t{1}, std::string("one")}, src.get());
  exec("CREATE TABLE " + quoted + " (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(10))");
  auto stats = copy("SELECT ID, NOTE FROM NOTES", "ShopNotes", BatchMode::AppendUpdate);
  EXPECT_EQ(stats.inserted, 1);
  EXPECT_EQ(rows("SELECT ID, NOTE FROM " + quoted), (Rows{{"1", "one"}}));
}

// An array field is never copied as NULL: the job is refused before any row, naming the field.
TEST_F(ExactCopy, ArrayFieldsAreRefusedBeforeAnyRow) {
  if (backend.array_type.empty()) GTEST_SKIP();
  both("CREATE TABLE MEASURES (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(10), VALS " + backend.array_type + ")");
  insert("MEASURES", {"ID", "NOTE"}, {int64_t{1}, std::string("a")}, src.get());
  for (auto mappings : {std::vector<std::string>{}, std::vector<std::string>{"ID", "VALS"}}) {
    try {
      copy("SELECT ID, NOTE, VALS FROM MEASURES", "MEASURES", BatchMode::Append, mappings);
      ADD_FAILURE() << "an array field is copied";
    } catch (const DbError& e) {
      EXPECT_NE(std::string(e.what()).find("'VALS'"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MEASURES"), "0");
  // Without the array field the rest copies.
  EXPECT_EQ(copy("SELECT ID, NOTE FROM MEASURES", "MEASURES", BatchMode::Append).inserted, 1);
}

}  // namespace
}  // namespace bm::test
