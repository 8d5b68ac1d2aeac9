// The GY import end to end: a GY database attached on the SQL Server the tests use, imported into
// a freshly restored big-customer database by pressing the buttons in caption order, with the
// technician's changes by hand where the window's read-me asks for them.
#include <gtest/gtest.h>

#include <memory>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/query.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/gy/gy_db.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using Rows = std::vector<std::string>;
using Box = test::RecordingPort::Box;

const std::set<std::string> kAllBoxes = {"cbxbas_bookinfo",   "cbxbas_client",     "cbxbas_provide",
                                         "cbxInv_libup",      "cbxpur_loadmaster", "cbxpur_loaddetail",
                                         "cbxsal_sellmaster", "cbxsal_selldetail"};

const Rows kStepOneMessages = {"此步操作视源数据库数据量，可能需要大量时间，请耐心等待！",
                               "商品资料处理完毕！",
                               "供应商资料处理完毕！",
                               "进/进退主表资料处理完毕！",
                               "销/销退主表资料处理完毕！",
                               "进/销明细表资料处理完毕！",
                               "库存资料处理完毕！",
                               "库存合并准备工作已就绪！",
                               "库存资料合并处理完毕！",
                               "请手动完成上面说明文本框中的第三步和第四步操作，以完成源数据库和目标数据库的初始化！"};

class GyImport : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    fixtures::create_gy_database("Aduse");
    fixtures::create_bigcustomer_database("qimbook");
    // The product's log table holds the columns the purchase delete trigger writes.
    fixtures::run_tsql_script("qimbook",
                              "ALTER TABLE SYS_LOGNEW ADD OP_TYPE varchar(40), ORDER_NO varchar(60), "
                              "OP_NAME varchar(40), OP_DATE datetime\n");
    dm = std::make_unique<ConverterDM>(gy_definition(), port);
    dm->reject_log_dir = dir.file("rejects");
  }

  void connect() {
    ASSERT_TRUE(dm->connect_source(gy_definition().window.source_default));
    ASSERT_TRUE(dm->connect_target(gy_definition().window.target_default));
  }

  // Presses a button the way the window does; false when the step ended with an error.
  bool press(const std::string& button) {
    return data::run_step(port, [&] { dm->press(button, {.ticked = kAllBoxes}); });
  }
  void step(const std::string& button) {
    port.clear();
    EXPECT_TRUE(press(button)) << button;
    shown[button] = port.texts();
  }

  // The read-me's steps 三 and 四: title numbers made whole numbers in the source, REC_NUM an
  // integer in the target. (On a real server the index on Stocks_bak must go first; that table
  // keeps its text numbers here, which the stock job converts.)
  void change_types_by_hand() {
    fixtures::run_tsql_script("Aduse",
                              "ALTER TABLE BookInfor ALTER COLUMN 书刊ID int NOT NULL\n"
                              "ALTER TABLE OrderDetailTemp ALTER COLUMN 书刊ID int NOT NULL\n"
                              "ALTER TABLE OrderDetail ALTER COLUMN 书刊ID int NOT NULL\n");
    fixtures::run_tsql_script("qimbook", "ALTER TABLE PUR_LOADMASTER ALTER COLUMN REC_NUM int\n");
  }

  // The normal run, in caption order; the messages of each press in `shown`.
  void import_all() {
    connect();
    step("btnStart");
    change_types_by_hand();
    for (const char* b : {"btnTR_Close", "btnBatchMove", names::kExecute, "btnOP", "btnEnd", "btnTR_Open", "btnTEST"})
      step(b);
  }

  Rows rows(data::Connection& c, const std::string& sql) { return test::query_rows(c, sql); }
  Rows target(const std::string& sql) { return rows(dm->target, sql); }
  Rows source(const std::string& sql) { return rows(dm->source, sql); }
  void on_target(const std::string& sql) {
    data::Query q("set", dm->target);
    q.set_sql(sql);
    q.exec_sql();
  }

  test::TempDir dir;
  test::RecordingPort port;
  std::unique_ptr<ConverterDM> dm;
  std::map<std::string, Rows> shown;
};

TEST_F(GyImport, EveryStepShowsItsMessages) {
  import_all();
  EXPECT_EQ(shown["btnStart"], kStepOneMessages);
  EXPECT_EQ(shown["btnTR_Close"], Rows{"屏蔽触发器操作成功！"});
  EXPECT_EQ(shown["btnBatchMove"], Rows{"勾选选项表导入数据！"});
  EXPECT_EQ(shown[names::kExecute], (Rows{"图书资料ok", "客户资料ok", "供应商资料ok", "库存资料ok", "进货进退主表资料ok",
                                     "销售销退主表资料ok", "进货进退明细表资料ok", "销售销退明细表资料ok"}));
  EXPECT_EQ(shown["btnOP"], Rows{"操作成功！"});
  EXPECT_EQ(shown["btnEnd"], (Rows{"商品资料更新完成！", "供应商资料更新完成！", "客户资料更新完成！", "库存资料更新完成！",
                                   "进/进退单据更新完成！", "销/销退单据更新完成！", "库存折扣更新完成！",
                                   "所有更新值操作完成！"}));
  EXPECT_EQ(shown["btnTR_Open"], Rows{"恢复触发器操作成功！"});
  EXPECT_EQ(shown["btnTEST"], Rows{"进行测试！"});
}

TEST_F(GyImport, StepOneShortensNumbersAndMergesTheStock) {
  connect();
  step("btnStart");
  EXPECT_EQ(source("select 书刊ID from BookInfor order by 书刊ID"), (Rows{"000101", "000102", "054321"}));
  EXPECT_EQ(source("select 供应商ID, 结算天数 from Supplier order by 1"), (Rows{"2001|1", "2002|1"}));
  EXPECT_EQ(source("select 单号 from OrderPurchase order by 1"),
            (Rows{"2012050100000001", "2012050300000002", "2012050400000003"}));
  EXPECT_EQ(source("select 单号 from OrderSale order by 1"),
            (Rows{"2012051500000001", "2012051600000002", "2012051700000003"}));
  // Purchase lines as well as sales lines: they must still meet their headers and titles.
  EXPECT_EQ(source("select 单号, 书刊ID from OrderDetailTemp order by 1, 2"),
            (Rows{"2012050100000001|000101", "2012050100000001|000101", "2012050100000001|000102",
                  "2012050300000002|054321", "2012050400000003|000102"}));
  EXPECT_EQ(source("select 单号, 书刊ID from OrderDetail order by 1, 2"),
            (Rows{"2012051500000001|000101", "2012051500000001|000102", "2012051600000002|054321",
                  "2012051700000003|000101"}));
  // One row per title carrying the title's total: 2 + 3 + 5 and 6 + 1.
  EXPECT_EQ(source("select 书刊ID, 数量, 折扣 from Stocks_bak order by 书刊ID"),
            (Rows{"000101|10|0.7480", "000102|4|0.7499", "054321|7|0.8560"}));
  EXPECT_EQ(source("select count(*), sum(数量) from Stocks"), Rows{"6|21"}) << "the stock rows stay as they were";
  EXPECT_EQ(source("select dbo.lib_sum(101), dbo.lib_sum(999)"), Rows{"10|0"});
}

TEST_F(GyImport, StepOneAgainRebuildsTheMergedStock) {
  connect();
  step("btnStart");
  port.clear();
  EXPECT_TRUE(press("btnStart"));
  // The table and its index exist already, the function too: the merge runs again into the
  // emptied table, with the same result.
  // The preparation's statements failed, so it is not called ready; the merge itself ran.
  Rows expected = kStepOneMessages;
  auto at = [&](const char* text) { return std::find(expected.begin(), expected.end(), text); };
  expected.erase(at("库存合并准备工作已就绪！"));
  expected.insert(at("库存资料合并处理完毕！"),
                  {"系统数据出错:SELECT TOP 1 * INTO Stocks_bak FROM Stocks",
                   "系统数据出错:CREATE UNIQUE INDEX myindex ON Stocks_bak(书刊ID) WITH IGNORE_DUP_KEY ON [PRIMARY]"});
  EXPECT_EQ(port.texts(), expected);
  EXPECT_EQ(source("select 书刊ID, 数量 from Stocks_bak order by 书刊ID"), (Rows{"000101|10", "000102|4", "054321|7"}));
  EXPECT_EQ(source("select 书刊ID from BookInfor order by 书刊ID"), (Rows{"000101", "000102", "054321"}));
}

TEST_F(GyImport, TitlesCarryTheirFieldsAndTheFlagsOfStepFive) {
  import_all();
  EXPECT_EQ(target("select book_id, isbn, self_no, book_name, publish, pack, busi_class, price, publish_date, page_word, "
                   "book_set, author, book_size, paper_count, print_count, remark, in_price, lib_low, isbn_class, "
                   "goods_class, sell_price, sell_discount, distrib_discount, build_time, trans_time, sts_time "
                   "from bas_bookinfo order by book_id"),
            (Rows{"101|9787020002207|I242.4/1|红楼梦|人民文学出版社|20|文学|59.70|1996-12-01 00:00:00|1200|平装|曹雪芹|"
                  "32开|20.50|3|四大名著|0.6000|5|ISBN|图书|0.9500|0.8000|0.7000|2012-04-01 09:15:00|"
                  "2012-04-01 09:15:00|2012-04-01 09:15:00",
                  "102|9787100077241|H164/2|现代汉语词典|商务印书馆|10|工具书|109.90|2012-06-01 00:00:00|2800|精装|"
                  "中国社会科学院语言研究所|16开|80.00|1||0.6500|2|ISBN|图书|1.0000|85.0000|0.8000|"
                  "2012-04-02 10:00:00|2012-04-02 10:00:00|2012-04-02 10:00:00",
                  "54321|9787544253994|I775/3|百年孤独|南海出版公司|40|文学|39.50|||精装|加西亚·马尔克斯|||||0.5500|0|ISBN|"
                  "图书||0.9000||2012-04-03 11:30:00|2012-04-03 11:30:00|2012-04-03 11:30:00"}));
  EXPECT_EQ(target("select distinct store_no, trans_flag, allowuse, ismainbook, sts, usemem_discount, "
                   "usemem_updiscount, usemem_jifen from bas_bookinfo"),
            (Rows{"N1|1|1|0|0|1|1|1"}));
  // The product's triggers were off while the titles arrived: no title was logged.
  EXPECT_EQ(target("select count(*) from sys_lognew"), Rows{"0"});
}

TEST_F(GyImport, CustomersAndSuppliers) {
  import_all();
  const std::string columns =
      "select client_no, name, class, phone, fax, postcode, address, contact, email, web, remark, fst_money, "
      "bank_name, bank_no, tax_no, build_date, ff_man, ffloat1, lastuptime, sts_time, trans_time, sts, store_no, "
      "trans_flag, allowuse from ";
  EXPECT_EQ(target(columns + "bas_client where client_no<>'1' order by client_no"),
            (Rows{"1001|新华书店城东店|批发|0592-5550101|0592-5550109|361000|厦门市湖里区东渡路8号|陈明|cm@xinhua.cn|王芳|"
                  "老客户|1200.00|中国银行|6222000011112222|TAX001|2012-03-01 08:00:00|13900000001|800.5000|"
                  "2012-03-01 08:00:00|2012-03-01 08:00:00|2012-03-01 08:00:00|0|N1|1|1",
                  "1002|育才中学|团购|0592-5550202|||厦门市思明区育才路2号|林老师||||-80.50||||2012-03-02 09:00:00||"
                  "0.0000|2012-03-02 09:00:00|2012-03-02 09:00:00|2012-03-02 09:00:00|0|N1|1|1"}));
  EXPECT_EQ(target("select count(*) from bas_client where client_no='1'"), Rows{"1"}) << "the retail customer stays";
  EXPECT_EQ(target(columns + "bas_provide order by client_no"),
            (Rows{"2001|人民文学出版社发行部|出版社|010-65252001||100705|北京市朝内大街166号|赵刚||||3500.00|"
                  "工商银行北京分行|0200001009000001||2012-02-01 08:00:00||1200.0000|2012-02-01 08:00:00|"
                  "2012-02-01 08:00:00|2012-02-01 08:00:00|0|N1|1|1",
                  "2002|商务印书馆|出版社|||||||||||||2012-02-02 08:00:00|||2012-02-02 08:00:00|2012-02-02 08:00:00|"
                  "2012-02-02 08:00:00|0|N1|1|1"}));
}

TEST_F(GyImport, StockOneRowPerTitleWithItsTotalAndDiscountCutToTwoDecimals) {
  import_all();
  // 2 + 3 + 5 of title 101; title 54321 lies beyond a small integer's range and comes in too.
  // The purchase and sale lines that arrived later moved no stock (triggers off).
  EXPECT_EQ(target("select book_id, lib_no, lib, store_no, sts, trans_flag, discount from inv_libup order by book_id"),
            (Rows{"101|1|10|N1|0|1|0.7400", "102|1|4|N1|0|1|0.7500", "54321|1|7|N1|0|1|0.8500"}));
  EXPECT_EQ(target("select sts_time, trans_time from inv_libup where book_id=102"),
            Rows{"2012-04-01 09:00:00|2012-04-01 09:00:00"});
}

TEST_F(GyImport, PurchasesAndSalesWithTheirTypes) {
  import_all();
  // A header without a total is 'L' with 0, a negative one 'R'; the number of packages goes into
  // the remark.
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, remark, book_sum, money_m, money_s, rec_num, "
                   "store_no, sts, trans_flag, notpay, paid, ctype, is_rate, sts_time, lastuptime "
                   "from pur_loadmaster order by order_no"),
            (Rows{"2012050100000001|2001|1|2012-05-01 00:00:00|2|15|1146.50|687.90|2|N1|0|1|687.90|0.00|L|0|"
                  "2012-05-01 10:00:00|2012-05-01 10:00:00",
                  "2012050300000002|2001|1|2012-05-03 00:00:00|1|7|0.00||1|N1|0|1|0.00|0.00|L|0|"
                  "2012-05-03 10:00:00|2012-05-03 10:00:00",
                  "2012050400000003|2002|1|2012-05-04 00:00:00|1|-1|-109.90|-71.44|1|N1|0|1|0.00|-71.44|R|0|"
                  "2012-05-04 10:00:00|2012-05-04 10:00:00"}));
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, remark, book_sum, money_m, money_s, rec_num, "
                   "store_no, sts, trans_flag, pos_pay, pos_change, notpay, member_id, paid, ctype, is_rate "
                   "from sal_sellmaster order by order_no"),
            (Rows{"2012051500000001|1001|1|2012-05-15 10:30:00|1|4|288.80|231.04|2|N1|0|1|0.00|0.00|231.04||0.00|L|0",
                  "2012051600000002|1002|1|2012-05-16 15:45:00|0|1|0.00||1|N1|0|1|50.00|10.50|0.00|VIP0001|39.50|L|0",
                  "2012051700000003|1001|1|2012-05-17 09:05:00|0|-1|-59.70|-47.76|1|N1|0|1|0.00|0.00|-47.76||0.00|R|0"}));
  // Lines are numbered within their document, so a receipt that lists a title twice keeps both
  // lines; unit and cost price in the spare fields.
  EXPECT_EQ(target("select order_no, seq_no, book_id, number, discount, pack, lib_no, ffloat1, ffloat2, ffloat3, "
                   "ffloat4, price from pur_loaddetail order by order_no, seq_no"),
            (Rows{"2012050100000001|1|101|10|0.6000|1|1|35.8200|35.8200|358.2000|0.0000|59.70",
                  "2012050100000001|2|102|5|0.6000|1|1|65.9400|65.9400|329.7000|0.0000|109.90",
                  "2012050100000001|3|101|2|0.5000|1|1|29.8500|29.8500|59.7000|0.0000|59.70",
                  "2012050300000002|1|54321|7|0.5500|1|1|21.7300|21.7300|0.0000|0.0000|39.50",
                  "2012050400000003|1|102|-1|0.6500|1|1|71.4400|71.4400|0.0000|-71.4400|109.90"}));
  EXPECT_EQ(target("select order_no, seq_no, book_id, number, discount, pack, sts, lib_no, ffloat1, ffloat2, price "
                   "from sal_selldetail order by order_no, seq_no"),
            (Rows{"2012051500000001|1|101|3|0.8000|1|0|1|47.7600|35.8200|59.70",
                  "2012051500000001|2|102|1|0.8000|1|0|1|87.9200|65.9400|109.90",
                  "2012051600000002|1|54321|1|1.0000|1|0|1|39.5000|21.7300|39.50",
                  "2012051700000003|1|101|-1|0.8000|1|0|1|47.7600|35.8200|59.70"}));
  // Every line meets its header and its title.
  EXPECT_EQ(target("select count(*) from pur_loaddetail d where not exists (select 1 from pur_loadmaster m where "
                   "m.order_no=d.order_no) or not exists (select 1 from bas_bookinfo b where b.book_id=d.book_id)"),
            Rows{"0"});
  EXPECT_EQ(target("select count(*) from sal_selldetail d where not exists (select 1 from sal_sellmaster m where "
                   "m.order_no=d.order_no) or not exists (select 1 from bas_bookinfo b where b.book_id=d.book_id)"),
            Rows{"0"});
}

TEST_F(GyImport, ThePurchaseTriggersOfStepFourWork) {
  import_all();
  on_target("INSERT INTO ARP_PAYDETAIL (BILLNO, OUTNO) VALUES ('FK01', '2012050100000001')");
  on_target("UPDATE PUR_LOADMASTER SET MODE_ID='现金', ORDER_DATE='2012-06-01' WHERE ORDER_NO='2012050100000001'");
  EXPECT_EQ(target("select fstr1, ftime1 from arp_paydetail where billno='FK01'"), Rows{"现金|2012-06-01 00:00:00"});
  on_target("DELETE FROM PUR_LOADMASTER WHERE ORDER_NO='2012050100000001'");
  EXPECT_EQ(target("select count(*) from pur_loaddetail where order_no='2012050100000001'"), Rows{"0"});
  EXPECT_EQ(target("select op_type, order_no, op_name from sys_lognew"), Rows{"删除进货单据|2012050100000001|操作员"});

  // Both exist now: step four again stops at the first with the database's error.
  port.clear();
  EXPECT_FALSE(press("btnOP"));
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(port.boxes[0].text.find("TR_LOADMASTER_DEL"), std::string::npos) << port.boxes[0].text;
}

TEST_F(GyImport, TriggerProceduresThatFailAreReportedNotFollowedBySuccess) {
  connect();
  fixtures::run_tsql_script("qimbook", "DROP PROCEDURE dis_tr\nGO\nDROP PROCEDURE en_tr\n");
  for (const char* button : {"btnTR_Close", "btnTR_Open", "btnEnd"}) {
    port.clear();
    EXPECT_FALSE(press(button)) << button;
    ASSERT_EQ(port.boxes.size(), 1u) << button << ::testing::PrintToString(port.texts());
    EXPECT_EQ(port.boxes[0].kind, Box::Kind::Error) << button;
    EXPECT_NE(port.boxes[0].text.find("Could not find stored procedure"), std::string::npos) << port.boxes[0].text;
  }
}

TEST_F(GyImport, ASecondCopyStopsAtTheFirstTitleAndNamesIt) {
  import_all();
  port.clear();
  EXPECT_FALSE(press(names::kExecute));
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(port.boxes[0].text.find("BAS_BOOKINFO"), std::string::npos) << port.boxes[0].text;
  EXPECT_NE(port.boxes[0].text.find("101"), std::string::npos) << port.boxes[0].text;
  EXPECT_EQ(target("select count(*) from bas_bookinfo"), Rows{"3"});
}

// The merge into Stocks_bak fails (a Stocks_bak left behind with a column the merge does not
// fill): step one says so and not that the merge is done; the stock job says it read nothing while
// Stocks holds rows, and the report counts Stocks, one row per title, as not arrived.
TEST_F(GyImport, AFailedStockMergeIsNeverCalledDone) {
  fixtures::run_tsql_script("Aduse",
                            "CREATE TABLE Stocks_bak (单号 varchar(30), 书刊ID varchar(20) NOT NULL, 仓库ID int, 数量 int, "
                            "定价 money, 单价 money, 成本单价 money, 折扣 numeric(9,4), 入库时间 datetime, "
                            "备注 varchar(20) NOT NULL)\n");
  connect();
  step("btnStart");
  const Rows& one = shown["btnStart"];
  const std::string failed_merge = "系统数据出错:INSERT INTO Stocks_bak(单号,书刊ID,定价,单价,成本单价,折扣,数量,仓库ID,入库时间) "
                                   "SELECT 单号,书刊ID,定价,单价,成本单价,折扣,dbo.lib_sum(书刊ID),仓库ID,入库时间 FROM "
                                   "Stocks ORDER BY 书刊ID";
  EXPECT_NE(std::find(one.begin(), one.end(), failed_merge), one.end()) << ::testing::PrintToString(one);
  EXPECT_EQ(std::find(one.begin(), one.end(), "库存资料合并处理完毕！"), one.end()) << ::testing::PrintToString(one);
  EXPECT_EQ(one.back(), kStepOneMessages.back());

  change_types_by_hand();
  step(names::kExecute);
  const Rows& copied = shown[names::kExecute];
  EXPECT_EQ(std::find(copied.begin(), copied.end(), "库存资料ok"), copied.end()) << ::testing::PrintToString(copied);
  EXPECT_NE(std::find(copied.begin(), copied.end(),
                      "所有库存：没有复制任何行：作业读的 stocks_bak 是空的，而源表 Stocks（6 行）有数据。"),
            copied.end())
      << ::testing::PrintToString(copied);
  reconcile::Report r = *dm->copy_report;
  EXPECT_FALSE(r.whole());
  EXPECT_NE(std::find(r.missing.begin(), r.missing.end(), "源表 Stocks：3 行没有作业读取（原因不明）"), r.missing.end())
      << r.verdict();
  for (const auto& u : r.unread) EXPECT_NE(u.table, "Stocks") << "Stocks is read, through Stocks_bak";
}

TEST_F(GyImport, ConnectButtonsRebuildBothProfilesFromTheirFields) {
  EXPECT_TRUE(dm->connect_target("qimbook"));
  EXPECT_EQ(dm->target.params(), (Rows{"DATABASE NAME=qimbook", "SERVER NAME=(local)", "USER NAME=SYSDBA",
                                       "PASSWORD=415903", "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"}));
  EXPECT_FALSE(dm->connect_target("no_such_database"));
  EXPECT_TRUE(dm->connect_source("Aduse"));
  EXPECT_FALSE(dm->connect_source("no_such_database"));
  EXPECT_EQ(port.texts(), (Rows{"目标数据库ok", "目标连接失败", "源数据库ok", "源连接失败"}));
}

}  // namespace
}  // namespace bm::converters
