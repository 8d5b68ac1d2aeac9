// The Ruichen import end to end: a Ruichen database restored on the SQL Server the tests use,
// imported into a freshly installed big-customer database by pressing the buttons in caption order.
#include <gtest/gtest.h>

#include <memory>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/query.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/ruichen/ruichen_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using Rows = std::vector<std::string>;

class RuichenImport : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    fixtures::create_ruichen_database("rc");
    fixtures::create_bigcustomer_database("qimbookep");
    // Rows of an earlier attempt, which step 1 clears.
    fixtures::run_tsql_script("qimbookep",
                              "INSERT INTO BAS_BOOKINFO (BOOK_ID, BOOK_NAME) VALUES (77, '旧书')\n"
                              "INSERT INTO BAS_CLIENT (CLIENT_NO, NAME) VALUES ('K77', '旧客户')\n"
                              "INSERT INTO INV_LIBUP (BOOK_ID, LIB_NO, LIB) VALUES (77, 1, 3)\n"
                              "INSERT INTO SAL_SELLMASTER (ORDER_NO, CLIENT_ID) VALUES ('XS77', 'K77')\n");
    dm = std::make_unique<ConverterDM>(ruichen_definition(), port);
    dm->reject_log_dir = dir.file("rejects");
  }

  // Presses a button the way the window does, every box of the window ticked; false when the step
  // ended with an error.
  bool press(const std::string& button) {
    return data::run_step(port, [&] {
      dm->press(button, {"rc", "rorudazez", ruichen_definition().window.enabled_boxes});
    });
  }
  void step(const std::string& button) {
    port.clear();
    EXPECT_TRUE(press(button)) << button << ": " << ::testing::PrintToString(port.texts());
    shown[button] = port.texts();
  }
  // The normal run: every button in caption order, the messages of each press in `shown`.
  void import_all() {
    for (const auto& b : ruichen_definition().window.buttons)
      if (b.name != "btnISBN13") step(b.name);
  }

  // Every row of a query, its fields joined with '|' (NULL as empty text).
  Rows rows(data::Connection& c, const std::string& sql) {
    data::Query q("check", c);
    q.set_sql(sql);
    q.open();
    Rows out;
    for (; !q.eof(); q.next()) {
      std::string line;
      for (size_t i = 0; i < q.fields().size(); ++i) line += (i ? "|" : "") + q.field_text(q.fields()[i].name);
      out.push_back(line);
    }
    return out;
  }
  Rows target(const std::string& sql) { return rows(dm->target, sql); }
  Rows source(const std::string& sql) { return rows(dm->source, sql); }

  test::TempDir dir;
  test::RecordingPort port;
  std::unique_ptr<ConverterDM> dm;
  std::map<std::string, Rows> shown;
};

const char* const kCustomerOneRenamed = "瑞晨客户编号 1 与零售客户 1 相同，已改为 RC1（它的销售单和销退单随之改过）。";

TEST_F(RuichenImport, EveryStepShowsItsMessagesAndEveryJobRuns) {
  import_all();
  EXPECT_EQ(shown[names::kConnectSource], Rows{"源数据库ok"});
  EXPECT_EQ(shown[names::kConnectTarget], Rows{"目标数据库ok"});
  EXPECT_EQ(shown["btnStart"], (Rows{kCustomerOneRenamed, "源数据库初始化完成！", "目标库初始化完成！"}));
  EXPECT_EQ(shown["btnTR_Close"], Rows{});
  EXPECT_EQ(shown["btnBatchMove"], Rows{"勾选选项表导入数据！"});
  // The return jobs find the number and type they map, and the jobs after them run.
  EXPECT_EQ(shown[names::kExecute],
            (Rows{"图书资料ok", "客户资料ok", "供应商资料ok", "会员资料ok", "库存资料ok", "进货主表资料ok",
                  "进货退货主表资料ok", "销售主表资料ok", "销售销退主表资料ok", "进货明细表资料ok",
                  "进货退货明细表资料ok", "销售明细表资料ok", "销售销退明细表资料ok"}));
  EXPECT_EQ(shown["btnEnd"], Rows{"更新值操作完成！"});
  EXPECT_EQ(shown["btnTR_Open"], Rows{});
  EXPECT_EQ(shown["btnOP"], Rows{});
  EXPECT_EQ(shown["btnTEST"], Rows{"进行测试！"});
}

TEST_F(RuichenImport, BooksAndStock) {
  import_all();
  // Rates above 1 become fractions; fractions and exactly 1 stay. The book whose publisher code has
  // no publisher comes in all the same.
  EXPECT_EQ(target("select book_id, isbn, book_name, publish, price, "
                   "publish_date, author, client_id, busi_class, "
                   "sell_price, sell_discount, retail_price, in_price from "
                   "bas_bookinfo order by book_id"),
            (Rows{"1|9787020002207|红楼梦|人民文学|59.70|1996-12-01 "
                  "00:00:00|曹雪芹|G01|文学|0.8500|0.8000|1.0000|0.6000",
                  "2|9787100077241|现代汉语词典|商务|109.90|2012-06-01 "
                  "00:00:00|中国社会科学院语言研究所|G02|工具书|0.9000|1.0000|0.9500|0.6000",
                  "3|978750001234567890|围城|人民文学|39.00|2003-01-01 "
                  "00:00:00|钱钟书|G01|文学|0.7800|0.8500|0.8500|0.3333",
                  "4|9787999999999|无名出版物||||||文学||||"}));
  EXPECT_EQ(target("select distinct goods_class, isbn_class, allowuse, "
                   "store_no from bas_bookinfo"),
            (Rows{"图书|不区分|1|N1"}));
  // The main store '0001' becomes 'N1', another store keeps its code; 65 becomes 0.65, 0.748 is
  // rounded to 0.75; the stock row of an unknown title stays out. The first title's stock in the
  // main store and a branch arrives summed (8 + 3).
  EXPECT_EQ(target("select book_id, lib_no, lib, store_no, discount, "
                   "lastuptime from inv_libup order by book_id"),
            (Rows{"1|1|11|N1|0.6500|2012-04-01 09:15:00", "2|1|5|N1|0.7500|2012-04-02 10:00:00",
                  "3|1|-2|0002|0.3300|2012-04-03 11:30:00", "4|1|4|N1||2012-04-04 08:00:00"}));

  port.clear();
  EXPECT_TRUE(press("btnISBN13"));
  EXPECT_TRUE(port.boxes.empty());
  EXPECT_EQ(target("select isbn from bas_bookinfo order by book_id"),
            (Rows{"9787020002207", "9787100077241", "9787500012345", "9787999999999"}));
}

TEST_F(RuichenImport, CustomersSuppliersAndMembers) {
  import_all();
  EXPECT_EQ(target("select client_no, name, phone, address, contact, email, bank_no, "
                   "store_no, allowuse "
                   "from bas_client order by client_no"),
            (Rows{"1|零售客户||||||N1|1", "999999|零售客户||||||N1|1",
                  "K01|新华书店城东店|0592-5550101|厦门市湖里区东渡路8号|陈明|chenming@example.cn|中国银行|N1|1",
                  "K02|育才中学|0592-5550202|厦门市思明区育才路2号|林老师|||N1|1",
                  "RC1|厦门大学图书馆|0592-2180000|厦门市思明南路422号|黄老师|||N1|1"}));
  EXPECT_EQ(target("select client_no, name, phone, contact, salesman, email, "
                   "bank, bank_no, store_no, allowuse "
                   "from bas_provide order by client_no"),
            (Rows{"G01|人民文学出版社发行部|010-65252000|王强|13800000001|faxing@example.cn|工商银行北京分行|0200001009000001|N1|1",
                  "G02|商务印书馆|||||||N1|1"}));
  EXPECT_EQ(target("select member_id, cardnumber, name, remark, sex, tel, birthday, "
                   "changetime, pass, callnumber, "
                   "fstr1, money1, memberkind, build_time, allowuse from bas_member "
                   "order by member_id"),
            (Rows{"M001|金卡|张三|老会员|男|0592-5550303|1980-05-20 "
                  "00:00:00|2012-03-01 12:00:00|1234|13700000001|1|560.50|金卡|2008-01-15 00:00:00|1",
                  "M002|银卡|李红||女||||||0|0.00|银卡|2010-09-01 00:00:00|1"}));
}

TEST_F(RuichenImport, PurchasesAndTheirReturns) {
  import_all();
  // A receipt without an amount is 'L' with 0, a negative one 'R'; returns carry "TH" numbers and
  // stay returns although they come without an amount.
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, book_sum, "
                   "money_m, money_s, rec_num, store_no, "
                   "ffloat1, ctype from pur_loadmaster order by order_no"),
            (Rows{"JH001|G01|1|2012-05-01 00:00:00|15|1146.50|687.90|2|N1|0.0000|L",
                  "JH002|G01|1|2012-05-03 00:00:00|5|0.00||2|N1||L",
                  "JH003|G02|1|2012-05-04 00:00:00|-1|-59.70|-35.82|1|N1|0.0000|R",
                  "THT001|G01|1|2012-05-10 00:00:00||0.00|||N1||R", "THT002|G02|1|2012-05-11 00:00:00||0.00|||N1||R"}));
  // Return lines arrive negative and without a price; lines keep their number twice.
  EXPECT_EQ(
      target("select order_no, seq_no, fint4, book_id, number, price, "
             "discount, lib_no, order_dated "
             "from pur_loaddetail order by order_no, seq_no"),
      (Rows{"JH001|1|1|1|10|59.70|0.6000|1|2012-05-01 00:00:00", "JH001|2|2|2|5|109.90|0.6000|1|2012-05-01 00:00:00",
            "JH002|1|1|3|3|39.00|0.3300|1|2012-05-03 00:00:00", "JH002|2|2|4|2|||1|2012-05-03 00:00:00",
            "JH003|1|1|1|-1|59.70|0.6000|1|2012-05-04 00:00:00", "THT001|1|1|1|-2||0.6000|1|2012-05-10 00:00:00",
            "THT001|2|2|2|-1||0.6000|1|2012-05-10 00:00:00", "THT002|1|1|3|-1||0.3300|1|2012-05-11 00:00:00"}));
}

// A Ruichen customer coded '1' would overwrite the retail customer and take the walk-in sales: it
// becomes RC1, its sale and return with it. A sale header carries the totals of its lines.
TEST_F(RuichenImport, SalesOfTheWalkInCustomerBecomeRetailSales) {
  // A sale without any customer is a counter sale as well. This shop's sale headers carry total
  // columns of their own, never filled in: the headers still get the totals of their lines.
  fixtures::run_tsql_script("rc", "UPDATE sale_title SET kf_code=NULL WHERE dh='XS003'\n"
                                  "ALTER TABLE sale_title ADD total_con int, total_my money, total_sy money, total_qty int\n"
                                  "GO\n"
                                  "UPDATE sale_title SET total_con = 0, total_my = 0\n");
  import_all();
  // '999999', '无' and no customer become the retail customer '1' with 'T', the walk-in customer's
  // return too; other returns stay 'R'. Copies, list-price and charged totals (percentages and
  // fractions alike), titles.
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, operator, "
                   "book_sum, money_m, money_s, rec_num, store_no, ctype "
                   "from sal_sellmaster order by order_no"),
            (Rows{"THT001|K01|1|2012-05-20 00:00:00|李四||0.00|||N1|R",
                  "THT002|1|1|2012-05-21 00:00:00|王五||0.00|||N1|T",
                  "THT003|RC1|1|2012-05-22 00:00:00|李四||0.00|||N1|R",
                  "XS001|K01|1|2012-05-15 10:30:00|李四|4|289.00|234.44|2|N1|L",
                  "XS002|1|1|2012-05-16 15:45:00|王五|1|39.00|39.00|1|N1|T",
                  "XS003|1|1|2012-05-17 09:05:00|王五|2|0.00||1|N1|T",
                  "XS004|RC1|1|2012-05-18 14:00:00|李四|2|219.80|197.82|1|N1|L"}));
  EXPECT_EQ(source("select kf_code from kf where kf_code in ('1', 'RC1')"), Rows{"RC1"});
  EXPECT_EQ(
      target("select order_no, seq_no, fint4, book_id, number, price, "
             "discount, lib_no, order_dated "
             "from sal_selldetail order by order_no, seq_no"),
      (Rows{"THT001|1|1|1|-1||0.8500|1|2012-05-20 00:00:00", "THT002|1|1|3|-1||1.0000|1|2012-05-21 00:00:00",
            "XS001|1|1|1|3|59.70|0.8500|1|2012-05-15 00:00:00", "XS001|2|2|2|1|109.90|0.7500|1|2012-05-15 00:00:00",
            "XS002|1|1|3|1|39.00|1.0000|1|2012-05-16 00:00:00", "XS003|1|1|4|2|||1|2012-05-17 00:00:00",
            "XS004|1|1|2|2|109.90|0.9000|1|2012-05-18 00:00:00"}));
}

TEST_F(RuichenImport, StepOneAgainOnAPreparedCopy) {
  ASSERT_TRUE(press(names::kConnectSource));
  ASSERT_TRUE(press(names::kConnectTarget));
  ASSERT_TRUE(press("btnStart"));
  port.clear();
  EXPECT_TRUE(press("btnStart"));
  // One box per column that exists already; the six views are kept without a word.
  ASSERT_EQ(port.boxes.size(), 12u) << ::testing::PrintToString(port.texts());
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(port.boxes[i].kind, test::RecordingPort::Box::Kind::DataError);
    EXPECT_EQ(port.boxes[i].text.rfind("系统数据出错:ALTER TABLE ", 0), 0u) << port.boxes[i].text;
  }
  EXPECT_EQ(port.boxes[10].text, "源数据库初始化完成！");
  EXPECT_EQ(port.boxes[11].text, "目标库初始化完成！");
  // The same book keys and "TH" numbers, return quantities negative once.
  EXPECT_EQ(
      source("select bookid, sp_code, cbs_j_name from view_bookinfo "
             "order by bookid"),
      (Rows{"1|9787020002207|人民文学", "2|9787100077241|商务", "3|978750001234567890|人民文学", "4|9787999999999|"}));
  EXPECT_EQ(source("select bookid, bm_code, now_qty, lib_no from vw_lib order "
                   "by bookid"),
            (Rows{"1|0001|11|1", "2|0001|5|1", "3|0002|-2|1", "4|0001|4|1"}));
  EXPECT_EQ(source("select order_no, ctype from th_from_title order by dh"), (Rows{"THT001|R", "THT002|R", "THT003|R"}));
  EXPECT_EQ(source("select order_no, sp_qty from view_loaddetail_th order by dh, ordxh"),
            (Rows{"THT001|-2", "THT001|-1", "THT002|-1"}));
  // The clearing ran: only the retail customer is left.
  EXPECT_EQ(target("select client_no from bas_client"), Rows{"1"});
  for (const char* table : {"bas_bookinfo", "inv_libup", "sal_sellmaster"})
    EXPECT_EQ(target(std::string("select count(*) from ") + table), Rows{"0"}) << table;
}

// The report after "执  行" names the departments' stock merged per title and nothing overwritten;
// the walk-in sales point at customers the target does not hold until step four moves them to '1',
// so the report is checked again after step four, on the target as the run leaves it.
TEST_F(RuichenImport, TheReportNamesTheMergedStockAndEndsWhole) {
  // A shop without the faults of the other tests: no stock of an unknown title.
  fixtures::run_tsql_script("rc", "DELETE FROM bmqty_table WHERE sp_code='9780000000000'\n");
  import_all();
  ASSERT_TRUE(dm->copy_report);
  const reconcile::TargetLine* stock = nullptr;
  for (const auto& l : dm->copy_report->targets)
    if (l.table == "INV_LIBUP") stock = &l;
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->source_rows, 5);
  EXPECT_EQ(stock->merged, 1);
  EXPECT_EQ(stock->read, 4);
  EXPECT_EQ(stock->updated, 0);
  EXPECT_EQ(stock->not_read, 0);
  EXPECT_NE(stock->note.find("bmqty_table 的 5 行按 sp_code 合并为 4 行（各部门的库存按图书合计，折扣取图书自己的 sh_zk）"),
            std::string::npos)
      << stock->note;
  EXPECT_TRUE(dm->copy_report->overwritten.empty());
  // Checked again after step four: whole, the retail customer in place.
  EXPECT_EQ(dm->copy_report->checked_after, "第四步 目标库更新值操作");
  EXPECT_TRUE(dm->copy_report->whole()) << dm->copy_report->verdict();
  EXPECT_EQ(dm->copy_report->verdict().rfind("结论：完整", 0), 0u) << dm->copy_report->verdict();
}

TEST_F(RuichenImport, TheReportAfterStepFourIsHandedOverAndTheCopysFiguresStay) {
  fixtures::run_tsql_script("rc", "DELETE FROM bmqty_table WHERE sp_code='9780000000000'\n");
  for (const auto& b : ruichen_definition().window.buttons) {
    if (b.name == "btnISBN13") continue;
    step(b.name);
    if (b.name == names::kExecute) {
      ASSERT_EQ(port.reports.size(), 1u);
      // Before step four the walk-in sales point at customers the target does not hold: an
      // interim report, which says when the target is checked again.
      EXPECT_NE(port.reports[0].text.find("暂定结论：不完整"), std::string::npos) << port.reports[0].text;
      EXPECT_NE(port.reports[0].text.find("中间结果：这是复制之后的核对。目标库将在“第四步 目标库更新值操作”之后再核对一次"),
                std::string::npos);
      EXPECT_NE(port.reports[0].text.find("SAL_SELLMASTER.CLIENT_ID 指向不存在的客户"), std::string::npos);
    }
    if (b.name == "btnEnd") {
      ASSERT_EQ(port.reports.size(), 1u);
      EXPECT_NE(port.reports[0].text.find("目标库完整性（第四步 目标库更新值操作之后）"), std::string::npos);
      EXPECT_NE(port.reports[0].text.find("\n结论：完整"), std::string::npos) << port.reports[0].text;
      EXPECT_EQ(port.reports[0].text.find("中间结果"), std::string::npos) << "the final report";
      EXPECT_NE(port.reports[0].text.find("INV_LIBUP"), std::string::npos) << "the copy's lines stay";
      EXPECT_FALSE(port.reports[0].file.empty());
    }
  }
}

// Without the view's sum, the branch's row overwrites the main store's: the report says so.
TEST_F(RuichenImport, AStockRowOverwrittenByAnotherIsNamed) {
  ASSERT_TRUE(press(names::kConnectSource));
  ASSERT_TRUE(press(names::kConnectTarget));
  ASSERT_TRUE(press("btnStart"));
  fixtures::run_tsql_script("rc",
                            "DROP VIEW vw_lib\nGO\nCREATE VIEW dbo.vw_lib AS SELECT dbo.spzlk.*, dbo.bmqty_table.now_qty, "
                            "dbo.bmqty_table.bm_code, dbo.bmqty_table.lib_no FROM dbo.spzlk INNER JOIN dbo.bmqty_table "
                            "ON dbo.spzlk.sp_code = dbo.bmqty_table.sp_code\n");
  port.clear();
  ASSERT_TRUE(data::run_step(port, [&] { dm->press(names::kExecute, {"rc", "", {"cbxInv_libup"}}); }));
  ASSERT_TRUE(dm->copy_report);
  ASSERT_EQ(dm->copy_report->overwritten.size(), 1u);
  EXPECT_EQ(dm->copy_report->overwritten[0], "INV_LIBUP：BatchMove12 更新（覆盖）同键的行 1 行：BOOK_ID=1, LIB_NO=1");
  EXPECT_NE(dm->copy_report->verdict().find("覆盖了目标库中同键的行：INV_LIBUP"), std::string::npos);
}

TEST_F(RuichenImport, TheTargetIsAlwaysTheDesignedDatabase) {
  EXPECT_TRUE(dm->connect_target("somewhere_else"));
  EXPECT_EQ(port.texts(), Rows{"目标数据库ok"});
  EXPECT_EQ(target("select client_no from bas_client order by client_no"), (Rows{"1", "K77"}));
}

}  // namespace
}  // namespace bm::converters
