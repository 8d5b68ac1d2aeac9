// The YH import end to end: a restored YH database, prepared by hand as the read-me asks, merged
// into a big-customer database by pressing the window's buttons in caption order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/yh/yh_db.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using Rows = std::vector<std::string>;

class YhImport : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    fixtures::create_yh_database("yh");
    // The target is not emptied: the retail customer and a title under the first book's key
    // are there already; a category of an earlier import is replaced, other dictionary rows stay.
    fixtures::create_bigcustomer_database("qimbookep", false);
    fixtures::run_tsql_script("qimbookep",
                              "INSERT INTO BAS_CLIENT (CLIENT_NO, NAME) VALUES ('1', '零售客户')\n"
                              "INSERT INTO BAS_BOOKINFO (BOOK_ID, BOOK_NAME, REMARK) VALUES (1, '旧书名', '旧备注')\n"
                              "INSERT INTO PUB_DICT (NAME, KEY_ID, KEY_WORD) VALUES ('BUSI_CLASS', '09', '旧分类')\n"
                              "INSERT INTO PUB_DICT (NAME, KEY_ID, KEY_WORD) VALUES ('goods_class', '01', '图书')\n");
    dm = std::make_unique<ConverterDM>(yh_definition(), port);
    dm->reject_log_dir = dir.file("rejects");
  }

  // Presses a button the way the window does (every box it enables ticked); false when the step
  // ended with an error.
  bool press(const std::string& button) {
    port.clear();
    return data::run_step(port, [&] { dm->press(button, {.ticked = yh_definition().window.enabled_boxes}); });
  }

  // The normal run in caption order, the technician making the line views after step 1; the
  // boxes of each press in `shown`.
  void import_all() {
    ASSERT_TRUE(dm->connect_source("yh"));
    ASSERT_TRUE(dm->connect_target(yh_definition().window.target_default));
    for (const char* b : {"btnStart", "btnTR_Close", "btnBatchMove", names::kExecute, "btnEnd", "btnTR_Open", "btnOP",
                          "btnTEST"}) {
      if (std::string(b) == "btnBatchMove") fixtures::create_yh_line_views("yh");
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

TEST_F(YhImport, EveryStepShowsItsMessages) {
  import_all();
  EXPECT_EQ(shown["btnStart"], (Rows{"源数据库初始化完成！", "目标库初始化完成！"}));
  EXPECT_EQ(shown["btnTR_Close"], Rows{});
  EXPECT_EQ(shown["btnBatchMove"], Rows{"勾选选项表导入数据！"});
  EXPECT_EQ(shown[names::kExecute], (Rows{"图书资料ok", "统计分类ok", "客户资料ok", "供应商资料ok", "会员资料ok", "库存资料ok",
                                     "进货主表资料ok", "销售主表资料ok", "进货明细表资料ok", "销售明细表资料ok"}));
  EXPECT_EQ(shown["btnEnd"], Rows{"更新值操作完成！"});
  EXPECT_EQ(shown["btnTR_Open"], Rows{});
  EXPECT_EQ(shown["btnOP"], Rows{"操作完成！"});
  EXPECT_EQ(shown["btnTEST"], Rows{"进行测试！"});
  // Step 1 numbered the books in h_id order.
  EXPECT_EQ(source("select h_id, book_id, ls_discount, busi_class from db_product order by h_id"),
            (Rows{"101|1||", "102|2||", "103|3||", "104|4||"}));
  // Triggers were off while the rows came in: the one log row is the earlier title's.
  EXPECT_EQ(target("select content from sys_lognew"), Rows{"旧书名"});
}

TEST_F(YhImport, EveryTitleArrivesAndItsStockIsSummed) {
  import_all();
  // 103 has no publisher, format, packaging, binding, category or discount entry: it comes all
  // the same. The first book is updated in place: what the import does not map stays.
  EXPECT_EQ(target("select book_id, isbn, book_name, publish, price, publish_date, author, client_id, busi_class, "
                   "isbn_class, remark from bas_bookinfo order by book_id"),
            (Rows{"1|9787020002207|红楼梦|人民文学出版社|59.70|1996-12-01 00:00:00|曹雪芹|F01|文学|一般图书|旧备注",
                  "2|9787111213826|算法导论|机械工业出版社|128.00|2006-09-01 00:00:00|科尔曼|F02|计算机|一般图书|",
                  "3|9787999999999|无名出版物||20.00|||F01|||", "4|9787020090006|围城|人民文学出版社|39.00|"
                  "1991-02-01 00:00:00|钱钟书|F01|文学|一般图书|"}));
  // Retail rates to two decimals (0.856 becomes 0.86), nothing divided by 100.
  EXPECT_EQ(target("select book_id, sell_discount, sell_price, store_no, allowuse, goods_class, usemem_discount, "
                   "usemem_updiscount, usemem_jifen from bas_bookinfo order by book_id"),
            (Rows{"1|0.8600|0.8600|N1|1|图书|1|1|1", "2|0.8000|0.8000|N1|1|图书|1|1|1", "3|||N1|1|图书|1|1|1",
                  "4|1.0000|1.0000|N1|1|图书|1|1|1"}));
  // The three shops' stock of the first book is one row of 2 + 3 + 5 copies at the highest
  // discount; the book without stock rows has none.
  EXPECT_EQ(target("select book_id, lib_no, lib, discount, store_no from inv_libup order by book_id"),
            (Rows{"1|1|10|0.6500|N1", "2|1|4|0.7000|N1", "3|1|1|0.5000|N1"}));
  EXPECT_EQ(target("select sum(lib) from inv_libup"), source("select sum(h_amount) from db_stocks_amount"));
  // Every title a line names is in the catalogue.
  EXPECT_EQ(target("select count(*) from pur_loaddetail d where not exists "
                   "(select 1 from bas_bookinfo b where b.book_id = d.book_id)"),
            Rows{"0"});
  EXPECT_EQ(target("select count(*) from sal_selldetail d where not exists "
                   "(select 1 from bas_bookinfo b where b.book_id = d.book_id)"),
            Rows{"0"});
  // Only the categories were cleared.
  EXPECT_EQ(target("select name, key_id, key_word from pub_dict order by name, key_id"),
            (Rows{"BUSI_CLASS|01|文学", "BUSI_CLASS|02|计算机", "goods_class|01|图书"}));
}

TEST_F(YhImport, CustomersSuppliersAndMembersMergeWithWhatIsThere) {
  import_all();
  EXPECT_EQ(target("select client_no, name, phone, fax, address, build_date, store_no, allowuse from bas_client "
                   "order by client_no"),
            (Rows{"1|零售客户|||||N1|1",
                  "C01|新华书店城东店|0592-5550101|0592-5550102|厦门市湖里区东渡路8号|2011-01-05 00:00:00|N1|1",
                  "C02|育才中学|0592-5550202||厦门市思明区育才路2号|2011-03-01 00:00:00|N1|1"}));
  // The supplier's telephone in phone, its fax in fax.
  EXPECT_EQ(target("select client_no, name, phone, fax, address, contact, email, build_date, store_no, allowuse "
                   "from bas_provide order by client_no"),
            (Rows{"F01|人民文学出版社发行部|010-65252828|010-65252829|北京市朝内大街166号|刘编辑|rw@example.cn|"
                  "2010-06-01 00:00:00|N1|1",
                  "F02|机械工业出版社|010-88379833||北京市百万庄大街22号|||2010-07-01 00:00:00|N1|1"}));
  EXPECT_EQ(target("select member_id, cardnumber, name, remark, sex, tel, email, birthday, changetime, pass, "
                   "callnumber, fstr1, money1, memberkind, build_time, allowuse from bas_member order by member_id"),
            (Rows{"V001|金卡|张三|老会员|男|0592-1234|zs@example.cn|1980-05-20 00:00:00|2012-01-01 10:00:00|1234|"
                  "13800000001|1|560.50|金卡|2010-01-01 09:00:00|1",
                  "V002|普通卡|李四||女|||||||0||普通卡|2011-06-01 09:00:00|1"}));
}

TEST_F(YhImport, PurchasesAndRetailSalesWithTheirTypes) {
  import_all();
  // JH002's supplier balance has decimals (128.50): no warehouse number, and the header arrives
  // with the warehouse step four gives every header.
  EXPECT_EQ(dm->rows_left_out, 0);
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, book_sum, money_m, money_s, rec_num, store_no, "
                   "ctype from pur_loadmaster order by order_no"),
            (Rows{"JH001|F01|1|2012-05-01 00:00:00|15|697.00|452.18|2|N1|L",
                  "JH002|F02|1|2012-05-03 00:00:00|4|0.00||1|N1|L",
                  "JH003|F01|1|2012-05-04 00:00:00|-1|-59.70|-35.82|1|N1|R"}));
  // A sale typed 'T' stays 'T' whatever its amount; one typed 'L' below zero becomes 'R'.
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, book_sum, money_m, money_s, rec_num, store_no, "
                   "ctype from sal_sellmaster order by order_no"),
            (Rows{"LS001|0|1|2012-05-15 10:30:00|3|99.40|85.08|2|N1|L",
                  "LS002|0|1|2012-05-16 15:45:00|-1|-39.00|-39.00|1|N1|T",
                  "LS003|0|1|2012-05-17 09:05:00|-1|-59.70|-51.10|1|N1|R"}));
  EXPECT_EQ(target("select order_no, seq_no, book_id, number, discount, lib_no, order_dated, price "
                   "from pur_loaddetail order by order_no, seq_no"),
            (Rows{"JH001|1|1|10|0.6000|1|2012-05-01 00:00:00|59.70", "JH001|2|3|5|0.5000|1|2012-05-01 00:00:00|20.00",
                  "JH002|1|2|4|0.7000|1|2012-05-03 00:00:00|128.00",
                  "JH003|1|1|-1|0.6000|1|2012-05-04 00:00:00|59.70"}));
  EXPECT_EQ(target("select order_no, seq_no, book_id, number, discount, lib_no, order_dated, price "
                   "from sal_selldetail order by order_no, seq_no"),
            (Rows{"LS001|1|1|1|0.8560|1|2012-05-15 10:30:00|59.70", "LS001|2|3|2|1.0000|1|2012-05-15 10:30:00|20.00",
                  "LS002|1|4|-1|1.0000|1|2012-05-16 15:45:00|39.00",
                  "LS003|1|1|-1|0.8560|1|2012-05-17 09:05:00|59.70"}));
}

TEST_F(YhImport, StepOneAgainStopsAtTheAddedColumnsWithoutClearingTheCategories) {
  ASSERT_TRUE(dm->connect_source("yh"));
  ASSERT_TRUE(press("btnStart"));
  EXPECT_FALSE(press("btnStart"));
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, test::RecordingPort::Box::Kind::Error);
  EXPECT_NE(port.boxes[0].text.find("BOOK_ID"), std::string::npos) << port.boxes[0].text;
  // The first press cleared the category; the second did not get that far.
  fixtures::run_tsql_script("qimbookep", "INSERT INTO PUB_DICT (NAME, KEY_ID, KEY_WORD) VALUES ('BUSI_CLASS', '09', 'x')\n");
  EXPECT_FALSE(press("btnStart"));
  EXPECT_EQ(target("select key_id from pub_dict where name='BUSI_CLASS'"), Rows{"09"});
}

TEST_F(YhImport, AViewMissingAColumnStopsStepOne) {
  // A copy whose category table lacks the lookup column: the book view cannot be made.
  fixtures::run_tsql_script("yh", "EXEC sp_rename 'dz_type.h_type', 'type_id', 'COLUMN'\n");
  ASSERT_TRUE(dm->connect_source("yh"));
  EXPECT_FALSE(press("btnStart"));
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, test::RecordingPort::Box::Kind::Error);
  EXPECT_EQ(target("select count(*) from pub_dict where name='BUSI_CLASS'"), Rows{"1"}) << "not cleared";
}

}  // namespace
}  // namespace bm::converters
