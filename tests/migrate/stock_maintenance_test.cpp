// The maintenance tab: stock procedures, re-applying lines to the stock, main suppliers.
#include <gtest/gtest.h>

#include "data/drivers/install.h"
#include "migrate/bas_dm.h"
#include "platform/local_time.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::migrate {
namespace {

using test::RecordingPort;

// Each test gets a fresh standard database in its own temporary folder, connected as dm's target;
// the port records every message, question and progress report dm produces.
class StockMaintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drivers are installed before the database is created and connected. ASSERT_TRUE stops
    // SetUp here if the connect fails, and then no rows are inserted.
    data::install_default_drivers();
    fixtures::create_standard_database(dir.file("shop.fdb"));
    ASSERT_TRUE(dm.ConnectTarget(dir.file("shop.fdb")));
    // One warehouse row and two purchase lines of book 7001 in warehouse 1: one dated in 2011,
    // one today shortly after midnight.
    exec("INSERT INTO BAS_BOOKINFO (BOOK_ID, BOOK_NAME, ALLOWUSE) VALUES (7001, '测试图书', 1)");
    // Book 7002 has no purchase lines. The main-supplier test uses it for the case of a book that
    // was never purchased.
    exec("INSERT INTO BAS_BOOKINFO (BOOK_ID, BOOK_NAME, ALLOWUSE) VALUES (7002, '没有进货', 1)");
    exec("INSERT INTO INV_LIBUP (BOOK_ID, LIB_NO, LIB) VALUES (7001, 1, 100)");
    // The doubled quote is SQL escaping, so the stored client number is G'01. JH1 (2011) is later
    // than JH0 (2010), so G'01 is the supplier the latest purchase of book 7001 names.
    exec("INSERT INTO PUR_LOADMASTER (ORDER_NO, ORDER_DATE, CLIENT_ID) VALUES ('JH1', '2011-03-01 10:00:00', 'G''01')");
    exec("INSERT INTO PUR_LOADMASTER (ORDER_NO, ORDER_DATE, CLIENT_ID) VALUES ('JH0', '2010-01-01 10:00:00', 'G02')");
    exec("INSERT INTO PUR_LOADDETAIL (ORDER_NO, SEQ_NO, BOOK_ID, NUMBER, LIB_NO, ORDER_DATED) "
         "VALUES ('JH1', 1, 7001, 5, 1, '2011-03-01 10:00:00')");
    exec("INSERT INTO PUR_LOADDETAIL (ORDER_NO, SEQ_NO, BOOK_ID, NUMBER, LIB_NO, ORDER_DATED) "
         "VALUES ('JH0', 1, 7001, 9, 1, '2010-01-01 10:00:00')");
    // Today's date at 00:30 puts this line inside the initial reapply range. The test therefore
    // does not depend on the hour it runs.
    exec("INSERT INTO PUR_LOADDETAIL (ORDER_NO, SEQ_NO, BOOK_ID, NUMBER, LIB_NO, ORDER_DATED) "
         "VALUES ('JH1', 2, 7001, 3, 1, '" + data::to_text(data::Timestamp{today(), {0, 30, 0, 0}}) + "')");
    // A line without its warehouse must not be applied to another line's warehouse.
    exec("INSERT INTO PUR_LOADDETAIL (ORDER_NO, SEQ_NO, BOOK_ID, NUMBER, LIB_NO, ORDER_DATED) "
         "VALUES ('JH1', 3, 7001, 1000, NULL, '2011-03-01 10:00:00')");
    // The detail inserts above may have changed LIB through the database's triggers. Resetting it
    // here makes every test start from exactly 100.
    exec("UPDATE INV_LIBUP SET LIB = 100 WHERE BOOK_ID = 7001 AND LIB_NO = 1");
    // Drops whatever connecting and inserting reported, so each test sees only the messages of its
    // own calls.
    port.clear();
  }

  // Gives the local calendar date. std::tm counts years from 1900 and months from 0, hence the
  // +1900 and +1.
  static data::Date today() {
    std::time_t t = std::time(nullptr);
    std::tm tm = platform::local_time(t);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  }
  // Used only for statements that return no rows. Parameter checking is switched off for these
  // literal setup statements.
  void exec(const std::string& sql) {
    data::Query q("q", dm.QIMD);
    q.set_param_check(false);
    q.set_sql(sql);
    q.exec_sql();
  }
  // Returns the first column of the first row as text, for example "117" for the stock or a row
  // count.
  std::string scalar(const std::string& sql) {
    data::Query q("q", dm.QIMD);
    q.set_sql(sql);
    q.open();
    return q.field_text(q.fields().at(0).name);
  }
  // The single stock row of book 7001 in warehouse 1, which every reapply test reads.
  std::string stock() { return scalar("select LIB from INV_LIBUP where BOOK_ID = 7001 and LIB_NO = 1"); }

  test::TempDir dir;
  RecordingPort port;
  // Declared after port on purpose: members are built in declaration order, and dm keeps a
  // reference to port.
  TBAS_DMFrm dm{port};
};

// The first create reports success for both modules. The second reports failure for both, because
// the procedures are already there. The first drop removes both procedures, so the second drop
// reports a database error for each DROP PROCEDURE before its closing message.
TEST_F(StockMaintenance, UpgradeAndRemovalReportEachProcedure) {
  dm.CreateStockProcedures();
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"采购模块升级成功！", "销售模块升级成功！", "升级操作完成！"}));
  port.clear();
  dm.CreateStockProcedures();
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"采购模块升级失败！", "销售模块升级失败！", "升级操作完成！"}));
  port.clear();
  dm.DropStockProcedures();
  dm.DropStockProcedures();
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"还原完毕！", "系统数据出错:DROP PROCEDURE SPCALLIBPUR",
                                                    "系统数据出错:DROP PROCEDURE SPCALLIBSAL", "还原完毕！"}));
}

// Traced: 100 + 5 (2011) + 9 (2010) + 3 (today) = 117. The 1000-copy line with a NULL warehouse is
// only counted in the closing message.
TEST_F(StockMaintenance, ReapplyingPurchasesWithTheInitialRangeTakesTodaysLinesAndSkipsUnplacedOnes) {
  dm.CreateStockProcedures();
  port.clear();
  DateRange r = initial_reapply_range(today());
  dm.ReapplyPurchases(r.from, r.to);
  // 5 (2011), 9 (2010) and 3 (today, 00:30); the line without a warehouse is left out.
  EXPECT_EQ(stock(), "117");
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"已操作完成!", "有1条明细没有书号或仓号，未重算。"}));
  // Reapplying is not idempotent: the same three lines are added again, 117 + 17 = 134.
  dm.ReapplyPurchases(r.from, r.to);
  EXPECT_EQ(stock(), "134") << "a second run applies the lines once more";

  // The fixture has no sale lines, so the stock stays at 134.
  dm.ReapplySales(r.from, r.to);  // the shop has no sale lines
  EXPECT_EQ(stock(), "134");

  // Only the 2011 purchase line falls inside this range. The 2010 and today lines are excluded,
  // and the NULL-warehouse line is skipped, giving 134 + 5 = 139.
  DateRange only_2011 = reapply_range({2011, 1, 1}, {0, 0, 0, 0}, {2011, 12, 31}, {23, 59, 59, 0});
  dm.ReapplyPurchases(only_2011.from, only_2011.to);
  EXPECT_EQ(stock(), "139");
}

// Long runs report how far they are: lines done of all selected lines, from 0 to the end.
void expect_progress_of(const std::vector<RecordingPort::Progress>& reports, const std::string& what, int64_t total) {
  // There must be at least a start report and an end report. The loop then requires every later
  // report to carry the same label and total, and a strictly larger done, so repeated counts fail
  // the test.
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front(), (RecordingPort::Progress{what, 0, total}));
  EXPECT_EQ(reports.back(), (RecordingPort::Progress{what, total, total}));
  for (size_t i = 1; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].what, what);
    EXPECT_EQ(reports[i].total, total);
    EXPECT_GT(reports[i].done, reports[i - 1].done);
  }
}

// 246 extra lines plus the 4 from SetUp make 250 selected lines. The NULL-warehouse line counts
// toward the total but not the stock: 100 + 17 + 246 = 363.
TEST_F(StockMaintenance, LongRunsReportTheirProgress) {
  dm.CreateStockProcedures();
  for (int i = 0; i < 246; ++i)
    exec("INSERT INTO PUR_LOADDETAIL (ORDER_NO, SEQ_NO, BOOK_ID, NUMBER, LIB_NO, ORDER_DATED) VALUES ('JH2', " +
         std::to_string(10 + i) + ", 7001, 1, 1, '2011-03-02 10:00:00')");
  exec("UPDATE INV_LIBUP SET LIB = 100 WHERE BOOK_ID = 7001 AND LIB_NO = 1");  // as the triggers left it
  port.clear();
  DateRange r = initial_reapply_range(today());
  dm.ReapplyPurchases(r.from, r.to);
  expect_progress_of(port.progress_reports, "重算所有采购", 250);
  // Four or more reports means at least two came between the 0 and 250 ends.
  EXPECT_GE(port.progress_reports.size(), 4u) << "reports on the way, not only at the ends";
  EXPECT_EQ(stock(), "363");

  port.clear();
  dm.ReCalProvider();
  // The supplier run reports over books with ALLOWUSE=1, so its total is read from the database
  // instead of being fixed.
  int64_t books = std::stoll(scalar("select count(*) from bas_bookinfo where allowuse=1"));
  expect_progress_of(port.progress_reports, "重算主要供应商", books);
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"操作已完成!"}));
}

// Without the stored procedures, applying the first line fails. The run shows one notice and
// stops, and the stock stays at 100.
TEST_F(StockMaintenance, ReapplyWithoutTheProceduresEndsAtTheFirstLine) {
  DateRange r = initial_reapply_range(today());
  dm.ReapplyPurchases(r.from, r.to);
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_EQ(port.boxes[0].kind, RecordingPort::Box::Kind::Notice);
  EXPECT_EQ(port.boxes[0].text, "网络繁忙，请稍后再试");
  EXPECT_EQ(stock(), "100");
}

// JH1 (2011-03-01) is newer than JH0 (2010-01-01), so book 7001 gets G'01 with its quote kept
// verbatim. Book 7002 has no purchase, so it gets an empty supplier.
TEST_F(StockMaintenance, MainSupplierComesFromTheLatestPurchaseEvenWithAQuoteInItsNumber) {
  dm.ReCalProvider();
  EXPECT_EQ(scalar("select CLIENT_ID from BAS_BOOKINFO where BOOK_ID = 7001"), "G'01");
  EXPECT_EQ(scalar("select CLIENT_ID from BAS_BOOKINFO where BOOK_ID = 7002"), "")
      << "a book never purchased gets an empty supplier";
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"操作已完成!"}));
}

}  // namespace
}  // namespace bm::migrate
