// The report after "执  行" on a small vendor shop: every kind of loss happens once (a view's
// inner join drops a line, a cut-off date drops a title whose line still arrives, a table no job
// reads, a line whose header is missing) and the report names each; without them it says whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "data/drivers/install.h"
#include "platform/utf8.h"
#include "reconcile/report_text.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

const char* const kCutOff = "条件 created>='2011-01-01'：之前建立的图书不读取";
const char* const kInnerJoin = "视图 view_lines 内连接 books：图书找不到的明细不读取";

// A vendor's shop: titles, purchase headers and lines, and a view of the lines with their title.
const char* const kShop = R"(CREATE TABLE books (bookid int PRIMARY KEY, bookname varchar(40), created datetime)
GO
CREATE TABLE heads (orderno varchar(20) PRIMARY KEY, supplier varchar(10))
GO
CREATE TABLE lines (orderno varchar(20), seq int, bookid int, qty int)
GO
CREATE VIEW view_lines AS SELECT lines.* FROM lines INNER JOIN books ON lines.bookid = books.bookid
GO
INSERT INTO books VALUES (1, 'A', '2012-03-01')
INSERT INTO books VALUES (2, 'B', '2013-05-01')
INSERT INTO heads VALUES ('JH1', NULL)
INSERT INTO heads VALUES ('JH2', NULL)
INSERT INTO lines VALUES ('JH1', 1, 1, 5)
INSERT INTO lines VALUES ('JH2', 1, 2, 3)
)";

// The four losses.
const char* const kLosses = R"(INSERT INTO books VALUES (3, 'old', '2009-01-01')
INSERT INTO lines VALUES ('JH1', 2, 3, 1)
INSERT INTO lines VALUES ('JH1', 3, 99, 1)
INSERT INTO lines VALUES ('JH9', 1, 2, 1)
GO
CREATE TABLE notes (id int, body varchar(40))
GO
INSERT INTO notes VALUES (1, 'kept by the vendor only')
GO
CREATE TABLE settings (id int, body varchar(40))
GO
INSERT INTO settings VALUES (1, 'the target has its own')
)";

// The shop's own view of its lines, joined to the books.
reconcile::SourceFeed lines_view() {
  reconcile::SourceFeed feed({"lines"}, {"books"}, kInnerJoin);
  feed.views = {"view_lines"};
  return feed;
}

ConverterDefinition shop_definition() {
  ConverterDefinition d;
  d.code = "SHOP";
  d.dm_class = "TDataShop";
  d.window.caption = "测试书店导入";
  d.source = {"SHOPTOQIM", data::DriverKind::MSSQL, "shop"};
  d.target = {"QIMDSHOP", data::DriverKind::MSSQL, "qimbookep"};
  d.mode = data::BatchMode::AppendUpdate;
  d.abort_switches = false;
  d.jobs = {
      {1, "select * from books where created>='2011-01-01'", "BAS_BOOKINFO", {"BOOK_ID=bookid", "BOOK_NAME=bookname"},
       {}, {}, {{"books"}, {}, kCutOff}},
      {4, "select * from heads", "PUR_LOADMASTER", {"ORDER_NO=orderno", "CLIENT_ID=supplier"}, {}, {}, {{"heads"}}},
      {5, "select * from view_lines", "PUR_LOADDETAIL",
       {"ORDER_NO=orderno", "SEQ_NO=seq", "BOOK_ID=bookid", "NUMBER=qty"}, {}, {},
       lines_view()},
  };
  d.execute_order = {{"cbxbas_bookinfo", {{1, "图书资料ok"}}},
                     {"cbxpur_loadmaster", {{4, "进货主表资料ok"}}},
                     {"cbxpur_loaddetail", {{5, "进货明细表资料ok"}}}};
  d.kept = {{"settings", "目标库自带设置，不复制"}};
  return d;
}

class Reconcile : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    fixtures::create_sqlserver_database("shop");
    fixtures::run_tsql_script("shop", kShop);
    fixtures::create_bigcustomer_database("qimbookep");
  }

  // Presses "执  行" with every box ticked: the report's text and file go to the port (`shown`);
  // returns the report made again from the same runs.
  reconcile::Report execute(std::set<std::string> ticked = {"cbxbas_bookinfo", "cbxpur_loadmaster",
                                                               "cbxpur_loaddetail"}) {
    if (!dm) {
      dm = std::make_unique<ConverterDM>(definition, port);
      dm->reject_log_dir = dir.file("reports");
      EXPECT_TRUE(dm->connect_source("shop"));
      EXPECT_TRUE(dm->connect_target("qimbookep"));
    }
    port.clear();
    EXPECT_TRUE(data::run_step(port, [&] {
      dm->press(names::kExecute, {.source_field = {}, .target_field = {}, .ticked = ticked});
    }));
    EXPECT_EQ(port.reports.size(), 1u);
    if (!port.reports.empty()) shown = port.reports[0];
    return dm->report_copy();
  }

  const reconcile::TargetLine& line(const reconcile::Report& r, const std::string& table) {
    for (const auto& l : r.targets)
      if (l.table == table) return l;
    ADD_FAILURE() << "no line for " << table;
    static reconcile::TargetLine none;
    return none;
  }

  test::TempDir dir;
  test::RecordingPort port;
  ConverterDefinition definition = shop_definition();
  std::unique_ptr<ConverterDM> dm;
  test::RecordingPort::Report shown;
};

TEST_F(Reconcile, EveryKindOfLossIsNamed) {
  fixtures::run_tsql_script("shop", kLosses);
  reconcile::Report r = execute();

  EXPECT_FALSE(r.whole());
  EXPECT_EQ(r.missing, (std::vector<std::string>{
                           std::string("源表 books：1 行没有作业读取（") + kCutOff + "）",
                           std::string("源表 lines：1 行没有作业读取（") + kInnerJoin + "）",
                           "源表 notes（1 行）没有作业读取",
                       }));
  EXPECT_EQ(r.target_faults, (std::vector<std::string>{
                                 "PUR_LOADDETAIL 的明细没有单据头 PUR_LOADMASTER：1 行",
                                 "PUR_LOADDETAIL 指向不存在的图书：1 行",
                             }));

  const auto& books = line(r, "BAS_BOOKINFO");
  EXPECT_EQ(books.source_rows, 3);
  EXPECT_EQ(books.read, 2);
  EXPECT_EQ(books.inserted, 2);
  EXPECT_EQ(books.not_read, 1);
  EXPECT_EQ(books.sources, "books");
  EXPECT_NE(books.note.find(kCutOff), std::string::npos);
  const auto& lines = line(r, "PUR_LOADDETAIL");
  EXPECT_EQ(lines.sources, "view_lines（lines）");
  EXPECT_EQ(lines.source_rows, 5);
  EXPECT_EQ(lines.read, 4);
  EXPECT_EQ(lines.not_read, 1);
  // A table the target keeps its own of is shown with its reason, not counted as lost.
  ASSERT_EQ(r.unread.size(), 2u);
  EXPECT_EQ(r.unread[0].table, "notes");
  EXPECT_EQ(r.unread[0].rows, 1);
  EXPECT_EQ(r.unread[1].table, "settings");
  EXPECT_EQ(r.unread[1].note, "目标库自带设置，不复制（目标库有 ? 行）");
  EXPECT_EQ(r.kept, std::vector<std::string>{"settings（源 1 行）"});
  EXPECT_NE(r.verdict().find("目标库保留自己的行的表：settings（源 1 行）"), std::string::npos) << r.verdict();

  // The port received the same report as text, and the file holds it.
  EXPECT_NE(shown.text.find(r.verdict()), std::string::npos);
  EXPECT_NE(shown.text.find("view_lines（lines）"), std::string::npos);
  ASSERT_FALSE(shown.file.empty());
  std::ifstream in(shown.file, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find("源表 notes（1 行）没有作业读取"), std::string::npos);
  std::filesystem::path csv = shown.file;
  EXPECT_TRUE(std::filesystem::exists(csv.replace_extension(".csv")));
}

TEST_F(Reconcile, ACleanRunIsWhole) {
  reconcile::Report r = execute();
  EXPECT_TRUE(r.whole()) << r.verdict();
  EXPECT_EQ(r.verdict().rfind("结论：完整", 0), 0u) << r.verdict();
  EXPECT_EQ(line(r, "PUR_LOADDETAIL").not_read, 0);
  EXPECT_TRUE(r.unread.empty());
  for (const auto& f : r.integrity)
    if (f.kind != reconcile::Finding::Kind::Counter) {
      EXPECT_TRUE(f.ok()) << f.what;
    }
  // The book counter of a fresh target is behind the imported titles, and this workflow has no
  // step that repairs counters: named as a problem, but the rows are all there.
  EXPECT_TRUE(r.counters_behind.empty());
  ASSERT_FALSE(r.counter_faults.empty());
  EXPECT_NE(r.counter_faults[0].find("PUB_MAXID BOOKINFO"), std::string::npos);
  EXPECT_NE(r.verdict().find("问题：计数器低于最大键，本流程没有修复计数器的步骤"), std::string::npos) << r.verdict();
  EXPECT_EQ(r.verdict().find("修复计数器的步骤会改正"), std::string::npos) << r.verdict();

  // Where a later step repairs the counters, the report says that step will.
  definition.counter_repair_step = "btnOP";
  definition.steps["btnOP"] = {};
  dm.reset();
  r = execute();
  ASSERT_FALSE(r.counters_behind.empty());
  EXPECT_TRUE(r.counter_faults.empty());
  EXPECT_NE(r.verdict().find("计数器低于最大键（修复计数器的步骤会改正）：PUB_MAXID BOOKINFO"), std::string::npos)
      << r.verdict();
}

// A job that read its table whole stands for the table's rows only in the press that ran it:
// rows added to the source after an earlier press are found by counting the table again.
TEST_F(Reconcile, RowsAddedAfterAnEarlierPressAreNotTakenAsRead) {
  EXPECT_TRUE(execute().whole());
  fixtures::run_tsql_script("shop", "INSERT INTO heads VALUES ('JH3', NULL)");
  execute({"cbxpur_loaddetail"});
  // The report shown after the press (the one returned is made again, counting every table).
  EXPECT_NE(shown.text.find("源表 heads：1 行没有作业读取（原因不明）"), std::string::npos) << shown.text;
}

// A job that stops at a row that will not go in: that row and the rows after it are counted as
// not read, never as arrived or "left out 0".
TEST_F(Reconcile, AStoppedJobCountsTheRowsItDidNotReach) {
  fixtures::run_tsql_script("shop", "INSERT INTO heads VALUES ('JH3', NULL)");
  fixtures::run_tsql_script("qimbookep", "INSERT INTO PUR_LOADMASTER (ORDER_NO) VALUES ('JH2')");
  definition.jobs[1].mode = data::BatchMode::Append;
  definition.jobs[1].abort_switches = true;
  dm = std::make_unique<ConverterDM>(definition, port);
  dm->reject_log_dir = dir.file("reports");
  ASSERT_TRUE(dm->connect_source("shop"));
  ASSERT_TRUE(dm->connect_target("qimbookep"));
  port.clear();
  EXPECT_FALSE(data::run_step(port, [&] { dm->press(names::kExecute, {.ticked = {"cbxpur_loadmaster"}}); }));
  ASSERT_TRUE(dm->copy_report);
  const reconcile::Report& r = *dm->copy_report;
  const auto& heads = line(r, "PUR_LOADMASTER");
  EXPECT_EQ(heads.source_rows, 3);
  EXPECT_EQ(heads.inserted, 1);
  EXPECT_EQ(heads.left_out_key + heads.left_out_value, 0);
  EXPECT_EQ(heads.not_read, 2) << "JH2, which stopped the job, and JH3 after it";
  EXPECT_NE(heads.note.find("BatchMove4 没有读到 2 行"), std::string::npos) << heads.note;
  ASSERT_FALSE(r.missing.empty());
  EXPECT_EQ(r.missing[0].rfind("BatchMove4（PUR_LOADMASTER）中途停止，2 行未读取：", 0), 0u) << r.missing[0];
}

// Customer '1' is the retail customer only with the name and class the product ships it with.
TEST_F(Reconcile, ACustomerNumberedOneIsNotTheRetailCustomerByItsNumberAlone) {
  fixtures::run_tsql_script("qimbookep", "UPDATE BAS_CLIENT SET NAME='厦门大学图书馆', CLASS='单位' WHERE CLIENT_NO='1'");
  reconcile::Report r = execute();
  EXPECT_FALSE(r.whole());
  EXPECT_EQ(r.target_faults,
            std::vector<std::string>{"零售客户 '1'：客户编号 1 是“厦门大学图书馆”（类别“单位”），不是零售客户"});
  fixtures::run_tsql_script("qimbookep", "DELETE FROM BAS_CLIENT WHERE CLIENT_NO='1'");
  r = execute();
  EXPECT_EQ(r.target_faults, std::vector<std::string>{"目标库没有零售客户 '1'"});
}

}  // namespace
}  // namespace bm::converters

namespace bm::reconcile {
namespace {

// A report whose folder cannot be made (a file stands in its way) is still shown, and the
// technician is told where it should have gone and why it did not.
TEST(ReportFile, AReportThatCannotBeWrittenSaysWhereAndWhy) {
  test::TempDir dir;
  std::ofstream(platform::utf8_path(dir.file("报告"))) << "x";
  test::RecordingPort port;
  Report report;
  report.title = "测试";
  std::string why;
  EXPECT_EQ(write_report(dir.file("报告"), "QIM", report, &why), "");
  EXPECT_EQ(why.rfind(platform::path_utf8(platform::utf8_path(dir.file("报告"))), 0), 0u) << why;
  EXPECT_NE(why.find("reconcile-QIM-"), std::string::npos) << why;
  EXPECT_GT(why.size(), why.rfind("：") + std::string("：").size()) << "the system's reason comes last: " << why;
}

}  // namespace
}  // namespace bm::reconcile
