// The GZ80 import end to end: a GZ80 database imported into a freshly installed big-customer
// database by pressing the window's buttons in caption order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "reconcile/census.h"
#include "data/drivers/install.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/gz80/gz80_db.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using Rows = std::vector<std::string>;

class Gz80Import : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    fixtures::create_gz80_database("book80");
    // The product's own rows that matter here: the retail customer, the book counter, the
    // dictionary; and rows of an earlier attempt. Step 1 clears them all.
    fixtures::create_bigcustomer_database("qimbookep", false);  // identity columns as installed
    fixtures::run_tsql_script("qimbookep",
                              "INSERT INTO BAS_CLIENT (CLIENT_NO, NAME) VALUES ('K77', '旧客户')\n"
                              "INSERT INTO PUB_MAXID (CTYPE, MAX_ID, REMARK) VALUES ('BOOKINFO', 0, '图书编号')\n"
                              "INSERT INTO PUB_DICT (NAME, KEY_ID, KEY_WORD) VALUES ('busi_class', '01', '社科')\n"
                              "INSERT INTO PUB_DICT (NAME, KEY_ID, KEY_WORD) VALUES ('goods_class', '01', '图书')\n"
                              "INSERT INTO BAS_BOOKINFO (BOOK_ID, BOOK_NAME) VALUES (77, '旧书')\n"
                              "INSERT INTO SAL_SELLMASTER (ORDER_NO, CLIENT_ID) VALUES ('77', 'K77')\n");
    dm = std::make_unique<ConverterDM>(gz80_definition(), port);
    dm->reject_log_dir = dir.file("rejects");
  }

  // Presses a button the way the window does (every box it enables ticked); false when the step
  // ended with an error.
  bool press(const std::string& button) {
    port.clear();
    return data::run_step(port, [&] { dm->press(button, {.ticked = gz80_definition().window.enabled_boxes}); });
  }

  // The normal run in caption order; the boxes of each press in `shown`.
  void import_all() {
    ASSERT_TRUE(dm->connect_source("book80"));
    ASSERT_TRUE(dm->connect_target(gz80_definition().window.target_default));
    for (const char* b : {"btnStart", "btnGZ", "btnBatchMove", names::kExecute, "btnEnd", "btnTR", "btnOP", "btnTEST"}) {
      EXPECT_TRUE(press(b)) << b << ": " << ::testing::PrintToString(port.texts());
      shown[b] = port.texts();
    }
  }

  Rows target(const std::string& sql) { return test::query_rows(dm->target, sql); }
  Rows source(const std::string& sql) { return test::query_rows(dm->source, sql); }

  test::TempDir dir;
  test::RecordingPort port;
  std::unique_ptr<ConverterDM> dm;
  std::map<std::string, Rows> shown;
};

const char* const kRetailCustomerTaken =
    "客户编号 1 是导入的客户“新华书店”，零售客户没有恢复：门市零售将记在这个客户名下。请给这个客户改号后再补建零售客户 1。";

TEST_F(Gz80Import, EveryStepShowsItsMessagesAndStepSixUndoesThePreparation) {
  import_all();
  EXPECT_EQ(shown["btnStart"], (Rows{"源数据库初始化完成！", "目标库初始化完成！"}));
  EXPECT_EQ(shown["btnGZ"], Rows{});
  EXPECT_EQ(shown["btnBatchMove"], Rows{"勾选选项表导入数据！"});
  EXPECT_EQ(shown[names::kExecute], (Rows{"图书资料ok", "客户资料ok", "供应商资料ok", "会员资料ok", "库存资料ok",
                                     "进货主表资料ok", "销售主表资料ok", "进货明细表资料ok", "销售明细表资料ok",
                                     "统计分类表资料ok"}));
  // GZ80's own customer 1 holds the retail customer's number: said, not overwritten.
  EXPECT_EQ(shown["btnEnd"], (Rows{kRetailCustomerTaken, "更新值操作完成！"}));
  EXPECT_EQ(shown["btnTR"], Rows{"还原操作成功！"});
  // The counter repair as in GZ70: on a SQL Server target the generators do not apply, which one
  // box says; then the clean-up, whose two views this importer never made. The classification name
  // that step 1 added has a DEFAULT under a name the server made up: it is looked up and dropped
  // first, so the column goes too (SQL Server drops no column a DEFAULT depends on).
  const std::string kNoGenerators =
      "SQL Server 目标库没有生成器（SET GENERATOR 是标准版的语句），这几项在大客户版中不适用：收款明细、付款明细、"
      "盘点明细和日志的编号由标识列接续。";
  EXPECT_EQ(shown["btnOP"], (Rows{"图书资料修复操作成功!", kNoGenerators, "其它最大值操作成功！",
                                  "系统数据出错:DROP VIEW view_incase_seller",
                                  "系统数据出错:DROP VIEW view_sellcase_buyer", "操作完成！"}));
  EXPECT_EQ(shown["btnTEST"], Rows{});
  EXPECT_EQ(target("select ctype, max_id from pub_maxid"), Rows{"BOOKINFO|3"});
  // The GZ80 tables are as the shop handed them over.
  EXPECT_EQ(source("select * from bookkind order by bookkindid"), (Rows{"1|文学", "2|计算机"}));
  EXPECT_EQ(source("select count(*) from sys.default_constraints where parent_object_id = object_id('bookkind')"),
            Rows{"0"});
  EXPECT_EQ(source("select buyerid, validflag from buyer order by buyerid"), (Rows{"1|1", "2|1"}));
  EXPECT_EQ(source("select count(*), min(validflag) from seller"), (Rows{"2|1"}));
  // Triggers were off while the rows came in: the one log row is the earlier attempt's title.
  EXPECT_EQ(target("select content from sys_lognew"), Rows{"旧书"});

  // Step 6 again: the counters once more, then one box per clean-up statement (the look-up of the
  // DEFAULT finds none and drops nothing).
  EXPECT_TRUE(press("btnOP"));
  Rows again = port.texts();
  ASSERT_EQ(again.size(), 9u) << ::testing::PrintToString(again);
  EXPECT_EQ(Rows(again.begin() + 3, again.end()),
            (Rows{"系统数据出错:ALTER TABLE bookkind DROP COLUMN name", "系统数据出错:ALTER TABLE buyer DROP COLUMN buyid",
                  "系统数据出错:ALTER TABLE seller DROP COLUMN sellid", "系统数据出错:DROP VIEW view_incase_seller",
                  "系统数据出错:DROP VIEW view_sellcase_buyer", "操作完成！"}));
}

TEST_F(Gz80Import, BooksStockAndClassificationsTakeTheImportValues) {
  import_all();
  // The book view reads the publishers too: the report does not call them unread.
  ASSERT_TRUE(dm->copy_report);
  for (const auto& u : dm->copy_report->unread) EXPECT_NE(reconcile::upper(u.table), "PUBLISHER");
  // Every book is usable, no main book, status 0, purchase rate 0.65 and store 'N1' whatever it
  // brought, with the three member-price flags on.
  EXPECT_EQ(target("select book_id, isbn, self_no, book_name, publish, busi_class, price, book_set, author, "
                   "book_size, remark, fst_lib, isbn_class, sell_price, sell_discount, distrib_discount, build_time "
                   "from bas_bookinfo order by book_id"),
            (Rows{"1|9787020002207|ZB0001|红楼梦|人民文学出版社|文学|59.70|平装|曹雪芹|32开|四大名著|10|一般图书|0.8500|"
                  "0.8000|0.6500|2012-03-01 09:30:00",
                  "2|9787111213826|ZB0002|算法导论|机械工业出版社|计算机|128.00|精装|科尔曼|16开||4|一般图书|0.9000|0.8800|"
                  "0.7000|2012-03-02 10:00:00",
                  "3||ZB0003|地方志||文学|45.00|||||||1.0000|1.0000||2012-03-03 11:00:00"}));
  EXPECT_EQ(target("select distinct allowuse, ismainbook, sts, in_price, store_no, usemem_discount, "
                   "usemem_updiscount, usemem_jifen from bas_bookinfo"),
            (Rows{"1|0|0|0.6500|N1|1|1|1"}));
  // The valid flag is the stock row's warehouse.
  EXPECT_EQ(target("select book_id, lib_no, lib, store_no, discount from inv_libup order by book_id"),
            (Rows{"1|1|10|N1|0.6500", "2|1|4|N1|0.7000", "3|0||N1|"}));
  // The whole dictionary was cleared; the classifications come in under the added name.
  EXPECT_EQ(target("select name, key_id, key_word from pub_dict order by key_id"),
            (Rows{"BUSI_CLASS|1|文学", "BUSI_CLASS|2|计算机"}));
}

TEST_F(Gz80Import, CustomersSuppliersAndMembers) {
  import_all();
  // Customers: all made valid by step 1, then store 'N1'.
  EXPECT_EQ(target("select client_no, name, phone, address, contact, email, bank, bank_no, build_date, store_no, "
                   "allowuse, sts, trans_flag from bas_client order by client_no"),
            (Rows{"1|新华书店|010-6601|北京市西城区|王经理|xh@example.cn|工商银行|6222001|2010-01-05 00:00:00|N1|1|0|1",
                  "2|博库书城|0571-8888|杭州市|陈女士||||2010-02-10 00:00:00|N1|1|0|1"}));
  // Suppliers keep the store their valid flag gave them; every one is usable.
  EXPECT_EQ(target("select client_no, name, phone, address, contact, email, bank, bank_no, store_no, allowuse, sts, "
                   "trans_flag from bas_provide order by client_no"),
            (Rows{"1|人民文学出版社|010-6525|北京市朝内大街166号|刘编辑|rw@example.cn|建设银行|1100001|1|1|0|1",
                  "2|中华书局|010-6327|北京市丰台区|||||0|1|0|1"}));
  EXPECT_EQ(target("select count(*) from bas_client where sts_time is null or trans_time is null"), Rows{"0"});
  EXPECT_EQ(target("select count(*) from bas_provide where sts_time is null or trans_time is null"), Rows{"0"});
  EXPECT_EQ(target("select member_id, cardnumber, name, sex, tel, callnumber, email, money1, memberkind, "
                   "memberkeepmoney, buybookmoney, build_time, allowuse from bas_member order by member_id"),
            (Rows{"M001|K0001|张三|男|010-1234|13800000001|zs@example.cn|560.50|金卡|100.00|560.50|2011-02-01 12:00:00|1",
                  "M002|K0002|李四|女|||||普通卡|||2011-02-02 12:00:00|1"}));
}

// The clearing deletes every customer, the retail customer '1' too: when no GZ80 customer takes
// the number, step 4 puts it back, ready for the till.
TEST_F(Gz80Import, TheRetailCustomerComesBackWhenNoImportedCustomerTakesItsNumber) {
  fixtures::run_tsql_script("book80", "UPDATE buyer SET buyerid=3 WHERE buyerid=1\nUPDATE WholeSale SET BuyerID=3 WHERE BuyerID=1\n");
  import_all();
  EXPECT_EQ(shown["btnEnd"], Rows{"更新值操作完成！"});
  EXPECT_EQ(target("select client_no, name, class, allowuse, sts, store_no, trans_flag from bas_client order by client_no"),
            (Rows{"1|零售客户|零售|1|0|N1|1", "2|博库书城||1|0|N1|1", "3|新华书店||1|0|N1|1"}));
  EXPECT_EQ(target("select count(*) from bas_client where client_no='1' and (sts_time is null or trans_time is null "
                   "or build_date is null)"),
            Rows{"0"});
  // Pressed again, step 4 adds nothing.
  EXPECT_TRUE(press("btnEnd"));
  EXPECT_EQ(target("select count(*) from bas_client"), Rows{"3"});
}

// Step 5 says the triggers are back only when "exec en_tr" ran: a missing procedure ends the step
// with the database's error and no success box.
TEST_F(Gz80Import, StepFiveWithoutItsProcedureIsNoSuccess) {
  ASSERT_TRUE(dm->connect_target(gz80_definition().window.target_default));
  fixtures::run_tsql_script("qimbookep", "DROP PROCEDURE en_tr\n");
  EXPECT_FALSE(press("btnTR"));
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, test::RecordingPort::Box::Kind::Error);
  EXPECT_NE(port.boxes[0].text.find("Could not find stored procedure"), std::string::npos) << port.boxes[0].text;
}

TEST_F(Gz80Import, PurchasesAndSalesWithTheirLines) {
  import_all();
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, book_sum, money_m, money_s, rec_num, other_fee, "
                   "resp_no, remark, store_no, paid, is_rate, ctype from pur_loadmaster order by order_no"),
            (Rows{"1001|1|1|2012-05-01 00:00:00|14|1109.00|721.85|2|5.00|SRC-1|首批进货|N1|700.00|1|L",
                  "1002|2|1|2012-05-03 00:00:00|2|0.00||1||||N1||1|L",
                  "1003|1|1|2012-05-04 00:00:00|-1|-59.70|-38.81|1|0.00||退货|N1|0.00|1|R"}));
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, book_sum, money_m, money_s, rec_num, resp_no, "
                   "remark, store_no, paid, is_rate, ctype from sal_sellmaster order by order_no"),
            (Rows{"2001|2|1|2012-05-10 00:00:00|3|315.70|275.99|2|B-1|门市批销|N1|100.00|1|L",
                  "2002|1|1|2012-05-12 00:00:00|-1|-59.70|-50.75|1||客户退货|N1|0.00|1|R"}));
  EXPECT_EQ(target("select order_no, seq_no, book_id, number, discount, lib_no, order_dated, price "
                   "from pur_loaddetail order by order_no, seq_no"),
            (Rows{"1001|100100001|1|10|0.6500|1|2012-05-01 08:00:00|59.70",
                  "1001|100100002|2|4|0.7000|1|2012-05-01 08:00:00|128.00",
                  "1002|100200001|3|2||1|2012-05-03 08:00:00|45.00",
                  "1003|100300001|1|-1|0.6500|1|2012-05-04 08:00:00|59.70"}));
  EXPECT_EQ(target("select order_no, seq_no, book_id, number, discount, lib_no, order_dated, price, dremark "
                   "from sal_selldetail order by order_no, seq_no"),
            (Rows{"2001|200100001|1|1|0.8500|1|2012-05-10 15:00:00|59.70|",
                  "2001|200100002|2|2|0.8800|1|2012-05-10 15:00:00|128.00|加急",
                  "2002|200200001|1|-1|0.8500|1|2012-05-12 09:00:00|59.70|破损"}));
}

TEST_F(Gz80Import, StepOneAgainShowsTheAddedColumnsAndClearsTheTargetOnceMore) {
  import_all();
  EXPECT_TRUE(press("btnStart"));
  // Step 6 removed every column step 1 added: the preparation runs clean again.
  EXPECT_EQ(port.texts(), (Rows{"源数据库初始化完成！", "目标库初始化完成！"}));
  EXPECT_TRUE(press("btnStart"));
  EXPECT_EQ(port.texts(),
            (Rows{"系统数据出错:ALTER TABLE bookkind ADD name VARCHAR(10) DEFAULT('BUSI_CLASS') NOT NULL",
                  "系统数据出错:ALTER TABLE buyer ADD buyid INT IDENTITY(1,1) NOT NULL",
                  "系统数据出错:ALTER TABLE seller ADD sellid INT IDENTITY(1,1) NOT NULL", "源数据库初始化完成！",
                  "目标库初始化完成！"}));
  for (const char* table : {"bas_bookinfo", "bas_client", "bas_provide", "bas_member", "inv_libup", "pur_loadmaster",
                            "pur_loaddetail", "sal_sellmaster", "sal_selldetail", "pub_dict"})
    EXPECT_EQ(target(std::string("select count(*) from ") + table), Rows{"0"}) << table;
}

}  // namespace
}  // namespace bm::converters
