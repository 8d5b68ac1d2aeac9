// Firebird only: a copy job of many rows hands them to the engine through a stage file. What
// arrives must be what the row-by-row insert stores, value for value, and a row the table or
// a column refuses must be found, reported and treated exactly as row by row.
#include <cstdint>
#include <cstring>
#include <limits>

#include <filesystem>

#include "data/drivers/firebird/fb_session.h"
#include "data/drivers/firebird/fb_stage_folder.h"
#include "platform/private_files.h"
#include "platform/utf8.h"
#include "platform/environment.h"
#include "tests/data/conformance.h"

namespace bm::test {
namespace {

using data::BatchMove;
using data::Decimal;
using data::Query;
using data::Table;
using data::Timestamp;
using data::Value;

constexpr int kRows = 5000;

class Stage : public Conformance {
 protected:
  void SetUp() override {
    Conformance::SetUp();
    src = new_database("source");
    exec(table(20), src.get());
    exec(table(10));
  }

  // The source's text column is wider than the target's.
  static std::string table(int text_chars) {
    return "CREATE TABLE LINES (K INTEGER NOT NULL PRIMARY KEY, S VARCHAR(" + std::to_string(text_chars) +
           "), C CHAR(3), SM SMALLINT, N94 NUMERIC(9,4), N152 NUMERIC(15,2), N184 NUMERIC(18,4), "
           "D DOUBLE PRECISION, F FLOAT, TS TIMESTAMP, EMPTY_COL VARCHAR(5), FULL_COL INTEGER NOT NULL)";
  }

  // Rows with text to the last character, numbers at the ends of their storage, doubles with
  // more decimals than they show, NULLs in some columns, one column NULL throughout and one never.
  void fill(int rows) {
    auto& s = src->session();
    s.begin();
    auto ins = s.prepare("INSERT INTO LINES VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int k = 1; k <= rows; ++k) {
      Value text = k % 7 == 0 ? Value{} : k % 5 == 0 ? Value{std::string("")} : Value{std::string("图书名称第一二三四五").substr(0, 3 * (1 + k % 10))};
      Value code = k % 3 == 0 ? Value{std::string("甲乙丙")} : Value{std::string("A")};
      Value small = int64_t{k % 2 ? -32768 : 32767};
      Value n94 = k % 11 == 0 ? Value{} : Value{Decimal{k % 2 ? int64_t{std::numeric_limits<int32_t>::min()} : int64_t{std::numeric_limits<int32_t>::max()}, 4}};
      Value n152 = 2283.5999999999995 + k;
      Value n184 = Decimal{int64_t{123456789012} * (k % 2 ? 1 : -1) + k, 4};
      Value d = k % 13 == 0 ? Value{1.7976931348623157e308} : Value{0.1 + 0.2 * k};
      Value f = k * 0.25;
      Value ts = Timestamp{{2011 + k % 10, 1 + k % 12, 1 + k % 28}, {k % 24, k % 60, k % 60, (k % 10) * 1000}};
      ins->execute({int64_t{k}, text, code, small, n94, n152, n184, d, f, ts, Value{}, int64_t{k}});
    }
    s.commit();
  }

  data::BatchStats copy(data::Connection& to, bool abort = true, int64_t commit_count = 10000) {
    Query source("btQuery9", *src);
    source.set_sql("SELECT * FROM LINES ORDER BY K");
    Table dest("Table9", to, "LINES");
    BatchMove job("BatchMove9");
    job.source = &source;
    job.destination = &dest;
    job.abort_on_key_violation = job.abort_on_problem = abort;
    job.commit_count = commit_count;
    return job.execute();
  }

  // Every value with its kind, doubles by their bits.
  std::string contents(data::Connection& on) {
    std::string out;
    for (const auto& row : values("SELECT * FROM LINES ORDER BY K", &on)) {
      for (const auto& v : row) {
        std::string t = data::to_text(v);
        if (auto* x = std::get_if<double>(&v)) {
          uint64_t bits;
          std::memcpy(&bits, x, sizeof bits);
          t = std::to_string(bits);
        }
        out += "[" + std::to_string(v.index()) + ":" + t + "]";
      }
      out += "\n";
    }
    return out;
  }

  static int64_t staged(data::Connection& c) {
    return dynamic_cast<data::firebird::FbSession&>(c.session()).staged_rows();
  }

  int stage_tables(data::Connection& on) {
    return std::stoi(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'BM$STAGE'", &on));
  }

  std::unique_ptr<data::Connection> src;
};

TEST_F(Stage, ManyRowsArriveAsTheRowByRowInsertStoresThem) {
  fill(kRows);
  platform::set_environment_variable("BOOKMOVE_ROW_INSERTS", "1");
  auto by_row = new_database("by_row");
  exec(table(10), by_row.get());  // connects while row-by-row inserts are asked for
  platform::set_environment_variable("BOOKMOVE_ROW_INSERTS", "");

  auto staged_stats = copy(*conn);
  auto row_stats = copy(*by_row);
  EXPECT_EQ(staged_stats.inserted, kRows);
  EXPECT_EQ(row_stats.inserted, kRows);
  EXPECT_GE(staged(*conn), kRows / 2) << "the batches of a large job go through the stage";
  EXPECT_EQ(staged(*by_row), 0);
  std::string staged_rows = contents(*conn), single_rows = contents(*by_row);
  EXPECT_EQ(staged_rows, single_rows);
  EXPECT_EQ(staged_rows, contents(*src));
  EXPECT_EQ(stage_tables(*conn), 0) << "the stage table goes with the job";
}

// A target whose columns stand in another order, paired by name: each value lands in its own
// column through the stage as row by row.
TEST_F(Stage, ColumnsInAnotherOrderArriveInTheirOwnColumns) {
  fill(kRows);
  exec("CREATE TABLE SHUFFLED (FULL_COL INTEGER NOT NULL, TS TIMESTAMP, EMPTY_COL VARCHAR(5), D DOUBLE PRECISION, "
       "N184 NUMERIC(18,4), C CHAR(3), N152 NUMERIC(15,2), F FLOAT, N94 NUMERIC(9,4), SM SMALLINT, S VARCHAR(10), "
       "K INTEGER NOT NULL PRIMARY KEY)");
  Query source("btQuery9", *src);
  source.set_sql("SELECT * FROM LINES");
  Table dest("Table9", *conn, "SHUFFLED");
  BatchMove job("BatchMove9");
  job.source = &source;
  job.destination = &dest;
  job.mappings = {"K", "S", "C", "SM", "N94", "N152", "N184", "D", "F", "TS", "EMPTY_COL", "FULL_COL"};
  EXPECT_EQ(job.execute().inserted, kRows);
  EXPECT_GE(staged(*conn), kRows / 2);
  const std::string cols = "K, S, C, SM, N94, N152, N184, D, F, TS, EMPTY_COL, FULL_COL";
  EXPECT_EQ(rows("SELECT " + cols + " FROM SHUFFLED ORDER BY K"), rows("SELECT " + cols + " FROM LINES ORDER BY K", src.get()));
}

// A target that is not fresh (a key already there) and a text longer in characters than its
// column though short enough in bytes: the batch holding each goes row by row, the rows around
// them arrive, and each refused row is reported with its reason.
TEST_F(Stage, RefusedRowsAreFoundAndReportedAsRowByRow) {
  fill(kRows);
  exec("INSERT INTO LINES (K, S, FULL_COL) VALUES (1500, 'older', 1)");
  exec("UPDATE LINES SET S = 'ABCDEFGHIJK' WHERE K = 4999", src.get());  // 11 characters, 11 bytes

  auto stats = copy(*conn, /*abort=*/false, /*commit_count=*/2000);
  EXPECT_EQ(stats.read, kRows);
  EXPECT_EQ(stats.inserted, kRows - 2);
  EXPECT_EQ(stats.left_out_key, 1);
  EXPECT_EQ(stats.left_out_value, 1);
  ASSERT_EQ(stats.rejected.size(), 2u);
  EXPECT_EQ(stats.rejected[0].source_row, 1500);
  EXPECT_EQ(stats.rejected[1].source_row, 4999);
  EXPECT_NE(stats.rejected[1].detail.find("11 characters"), std::string::npos) << stats.rejected[1].detail;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINES"), std::to_string(kRows - 1));
  EXPECT_EQ(scalar("SELECT S FROM LINES WHERE K = 1500"), "older");
  EXPECT_GE(staged(*conn), 2000) << "batches without a refused row still go through the stage";
  EXPECT_EQ(stage_tables(*conn), 0);
}

TEST_F(Stage, AJobThatStopsKeepsExactlyTheRowsBeforeTheRefusedOne) {
  fill(kRows);
  exec("INSERT INTO LINES (K, S, FULL_COL) VALUES (3500, 'older', 1)");
  EXPECT_THROW(copy(*conn, /*abort=*/true), data::DbError);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINES"), "3500") << "rows 1 to 3499 and the older row";
  EXPECT_EQ(scalar("SELECT MAX(K) FROM LINES WHERE K < 3500"), "3499");
  EXPECT_EQ(stage_tables(*conn), 0);
}

// A column the engine cannot read from a file (a blob): the table's rows go row by row, all of them.
TEST_F(Stage, ATableWithABlobGoesRowByRow) {
  exec("CREATE TABLE NOTES (K INTEGER NOT NULL PRIMARY KEY, MEMO BLOB SUB_TYPE 1)", src.get());
  exec("CREATE TABLE NOTES (K INTEGER NOT NULL PRIMARY KEY, MEMO BLOB SUB_TYPE 1)");
  auto& s = src->session();
  s.begin();
  auto ins = s.prepare("INSERT INTO NOTES VALUES (?, ?)");
  for (int k = 1; k <= 3000; ++k) ins->execute({int64_t{k}, k % 2 ? Value{std::string("备注") + std::to_string(k)} : Value{}});
  s.commit();
  Query source("btQuery9", *src);
  source.set_sql("SELECT * FROM NOTES");
  Table dest("Table9", *conn, "NOTES");
  BatchMove job("BatchMove9");
  job.source = &source;
  job.destination = &dest;
  EXPECT_EQ(job.execute().inserted, 3000);
  EXPECT_EQ(staged(*conn), 0);
  EXPECT_EQ(scalar("SELECT MEMO FROM NOTES WHERE K = 2999"), "备注2999");
  EXPECT_EQ(stage_tables(*conn), 0);
}

// While a job stages, its files lie in this run's own folder, closed to other users; when the job
// ends, the folder of stage files is gone with them.
class StageWatch : public data::MessagePort {
 public:
  void info(const std::string&) override {}
  void data_error(const std::string&) override {}
  void error(const std::string&) override {}
  void progress(const std::string&, int64_t done, int64_t) override {
    if (done == 0) return;
    namespace fs = std::filesystem;
    const std::string& folder = data::firebird::stage_files_folder();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(platform::utf8_path(folder), ec)) {
      ++files_seen;
#ifndef _WIN32
      if ((fs::symlink_status(e.path()).permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
        ++open_files;
#endif
    }
    std::string why;
    if (!platform::is_private_folder(platform::utf8_path(folder).parent_path(), why)) ++open_files;
  }
  int files_seen = 0, open_files = 0;
};

TEST_F(Stage, StageFilesArePrivateWhileTheyExistAndGoneAfterwards) {
  fill(kRows);
  Query source("btQuery9", *src);
  source.set_sql("SELECT * FROM LINES ORDER BY K");
  Table dest("Table9", *conn, "LINES");
  BatchMove job("BatchMove9");
  job.source = &source;
  job.destination = &dest;
  job.commit_count = 2500;
  StageWatch watch;
  EXPECT_EQ(job.execute(&watch).inserted, kRows);
  ASSERT_GE(staged(*conn), 2500);
  EXPECT_GT(watch.files_seen, 0) << "the stage file was there while the job ran";
  EXPECT_EQ(watch.open_files, 0) << "no other user could reach it";
  EXPECT_FALSE(std::filesystem::exists(platform::utf8_path(data::firebird::stage_files_folder())))
      << "the job's stage files are gone";
}

// Only a database that rows are copied into may touch external files, and only this run's stage
// folder: a source database (a trigger of its own, say) writes none, in that folder or elsewhere.
TEST_F(Stage, OnlyTheCopyTargetReachesExternalFilesAndOnlyTheStageFolder) {
  fill(kRows);
  copy(*conn);  // the target has staged: the stage folder is in place for this run
  ASSERT_GE(staged(*conn), kRows / 2);
  data::firebird::StageFilesInUse in_use;  // a stage at work right now
  ASSERT_TRUE(in_use.ready());
  namespace fs = std::filesystem;
  const std::string inside = platform::path_utf8(platform::utf8_path(data::firebird::stage_files_folder()) / "planted.dat");
  const std::string outside = dir.file("outside.dat");
  struct Try {
    data::Connection* on;
    std::string file;
  };
  const std::vector<Try> tries = {{src.get(), inside}, {src.get(), outside}, {conn.get(), outside}};
  for (size_t i = 0; i < tries.size(); ++i) {
    const Try& t = tries[i];
    std::string table = "EXT_" + std::to_string(i);
    try {
      exec("CREATE TABLE " + table + " EXTERNAL FILE '" + t.file + "' (X CHAR(10))", t.on);
    } catch (const data::DbError&) {
      continue;  // refused at once
    }
    EXPECT_THROW(exec("INSERT INTO " + table + " VALUES ('stolen')", t.on), data::DbError) << t.file;
    EXPECT_FALSE(fs::exists(platform::utf8_path(t.file))) << t.file;
  }
}

}  // namespace
}  // namespace bm::test
