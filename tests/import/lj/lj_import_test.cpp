// The LJ import end to end: an LJ database restored on the SQL Server the tests use, imported
// into a freshly installed standard-edition database on the embedded engine by pressing the
// buttons in caption order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/query.h"
#include "data/script.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/lj/lj_db.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using Rows = std::vector<std::string>;
using Box = test::RecordingPort::Box;

const std::set<std::string> kAllBoxes = {"cbxbas_bookinfo", "cbxbas_client", "cbxbas_provide"};
const Rows kTemporaryTriggers = {"BAS_CLIENT1", "BAS_PROVIDE1", "BOOK_ALLOW1", "INV_LIBUP1"};

// A freshly installed target, made once and copied for each test.
class Templates : public ::testing::Environment {
 public:
  static std::string fresh() { return dir().file("fresh.fdb"); }
  void SetUp() override {
    data::install_default_drivers();
    fixtures::create_standard_database(fresh());
  }
  static test::TempDir& dir() {
    static test::TempDir d;
    return d;
  }
};
const auto* const kTemplates = ::testing::AddGlobalTestEnvironment(new Templates);

class LjImport : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    fixtures::create_lj_database("bookshop");
    std::filesystem::copy_file(Templates::fresh(), target_path);
    // Rows of an earlier attempt, which step 1 clears.
    data::Connection c("setup", data::DriverKind::INTRBASE, data::profiles::file_profile(target_path));
    data::run_script(c,
                     "INSERT INTO BAS_BOOKINFO (BOOK_ID, BOOK_NAME) VALUES (77, '旧书');\n"
                     "INSERT INTO BAS_MEMBER (MEMBER_ID, NAME) VALUES ('M77', '旧会员');\n"
                     "INSERT INTO SAL_SELLMASTER (ORDER_NO, CLIENT_ID) VALUES ('XS77', '1');\n");
    c.close();
    dm = std::make_unique<ConverterDM>(lj_definition(), port);
  }

  void connect() {
    ASSERT_TRUE(dm->connect_source(lj_definition().window.source_default));
    ASSERT_TRUE(dm->connect_target(target_path));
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
  void import_until_copied() {
    connect();
    for (const char* b : {"btnStart", "btnTR_Close", "btnBatchMove", names::kExecute}) step(b);
  }
  void import_all() {
    import_until_copied();
    for (const char* b : {"btnEnd", "btnTR_Open", "btnOP", "btnTEST"}) step(b);
  }

  Rows rows(data::Connection& c, const std::string& sql) { return test::query_rows(c, sql); }
  Rows target(const std::string& sql) { return rows(dm->target, sql); }
  Rows source(const std::string& sql) { return rows(dm->source, sql); }
  // Names of the target's own triggers that are (in)active.
  Rows triggers(bool active) {
    return target(std::string("select trim(rdb$trigger_name) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
                              "and coalesce(rdb$trigger_inactive, 0) = ") +
                  (active ? "0" : "1") + " order by 1");
  }

  test::TempDir dir;
  std::string target_path = dir.file("rorudazez.fdb");
  test::RecordingPort port;
  std::unique_ptr<ConverterDM> dm;
  std::map<std::string, Rows> shown;
};

TEST_F(LjImport, EveryStepShowsItsMessages) {
  import_all();
  EXPECT_EQ(shown["btnStart"], (Rows{"源数据库初始化完成！", "目标数据库初始化完成！"}));
  EXPECT_EQ(shown["btnTR_Close"], Rows{"屏蔽操作成功！"}) << "every listed trigger exists";
  EXPECT_EQ(shown["btnBatchMove"], Rows{"勾选选项表导入数据！"});
  EXPECT_EQ(shown[names::kExecute], (Rows{"图书资料ok", "客户资料ok", "供应商资料ok"}));
  EXPECT_EQ(shown["btnEnd"], Rows{"更新值操作完成！"});
  EXPECT_EQ(shown["btnTR_Open"], Rows{"还原操作成功！"});
  EXPECT_EQ(shown["btnOP"], Rows{"操作完成！"});
  EXPECT_EQ(shown["btnTEST"], Rows{"进行测试！"});
  // Members, stock and documents are cleared and nothing refills them.
  for (const char* table : {"bas_member", "inv_libup", "pur_loadmaster", "pur_loaddetail", "sal_sellmaster",
                            "sal_selldetail"})
    EXPECT_EQ(target(std::string("select count(*) from ") + table), Rows{"0"}) << table;
}

TEST_F(LjImport, BooksWithFractionsAndTheTemporaryDefaults) {
  import_all();
  // 85 arrives as 0.85 and 95 as 0.95; fractions and 1 stay; the leaguer price is copied as it is.
  EXPECT_EQ(target("select book_id, isbn, book_name, publish, price, publish_date, author, client_id, goods_class, "
                   "sell_discount, retail_price, ffloat1 from bas_bookinfo order by book_id"),
            (Rows{"1001|9787020002207|红楼梦|人民文学出版社|59.7|1996-12-01 00:00:00|曹雪芹|G01|文学|0.8500|0.9500|50.75",
                  "1002|9787100077241|现代汉语词典|商务印书馆|109.9|2012-06-01 00:00:00|中国社会科学院语言研究所|G02|"
                  "工具书|0.9000|1.0000|98",
                  "1003||无名出版物|||||||||"}));
  EXPECT_EQ(target("select distinct in_price, store_no, allowuse, ismainbook, sts, usemem_discount, "
                   "usemem_updiscount, usemem_jifen from bas_bookinfo"),
            (Rows{"0.6500|N1|1|0|0|1|1|1"}));
  // The leaguer discount is scaled in the source, but goes nowhere.
  EXPECT_EQ(source("select book_num, sale_discount, retail_discount, leaguer_discount from lj_bookmain order by 1"),
            (Rows{"1001|0.8500|0.9500|0.8800", "1002|0.9000|1.0000|0.9500", "1003|||"}));
}

TEST_F(LjImport, PartnersByTypeAndTheRetailCustomer) {
  import_all();
  // Branch, individual and dealer are customers, publishers suppliers, the other kind neither.
  // Step 1 deleted the retail customer '1' with the rest; it is back after step 4.
  EXPECT_EQ(target("select client_no, name, class, allowuse, sts, store_no, trans_flag from bas_client "
                   "where client_no='1'"),
            (Rows{"1|零售客户|零售|1|0|N1|1"}));
  // As the fresh installation had it: its remark, initials, discount, balance and date kept.
  EXPECT_EQ(target("select remark, name_jp, def_discount, fst_money, build_date, lastuptime from bas_client "
                   "where client_no='1'"),
            (Rows{"系统内置，不能删除|LSKH|1.0000|0|2023-01-01 00:00:00|2023-01-01 00:00:00"}));
  EXPECT_EQ(target("select client_no, name, phone, fax, address, contact, email, web, fst_money, bank_no, salesman, "
                   "build_date from bas_client where client_no<>'1' order by client_no"),
            (Rows{"F01|城东分店|0592-5550101|0592-5550109|厦门市湖里区东渡路8号|陈明|cm@lj.cn|八折|0|中国银行|陈明|"
                  "2011-03-01 08:00:00",
                  "K01|育才中学|0592-5550202||厦门市思明区育才路2号|林老师||九折|-80.5|工商银行|林老师|2011-03-03 10:00:00",
                  "P01|张三|13900000001|||||||||2011-03-02 09:00:00"}));
  EXPECT_EQ(target("select client_no, name, phone, fax, address, contact, salesman, email, fst_money, bank_no, "
                   "build_date from bas_provide order by client_no"),
            (Rows{"G01|人民文学出版社发行部|010-65252001|010-65252009|北京市朝内大街166号|赵刚|赵刚|fx@rw.cn|3500|"
                  "工商银行北京分行|2011-02-01 08:00:00",
                  "G02|商务印书馆|||||||||2011-02-02 08:00:00"}));
  // Flags from the temporary triggers, and no store number.
  for (const char* table : {"bas_client", "bas_provide"}) {
    EXPECT_EQ(target(std::string("select distinct sts, allowuse, trans_flag, store_no from ") + table +
                     " where client_no<>'1'"),
              (Rows{"0|1|1|"}))
        << table;
    EXPECT_EQ(target(std::string("select count(*) from ") + table +
                     " where sts_time < '2020-01-01' or trans_time < '2020-01-01' or sts_time is null"),
              Rows{"0"})
        << table;
  }
}

// The report after "执  行" finds the retail customer gone (the clearing deleted it); checked again
// after step four, which puts it back, a run without faults in its source ends whole.
TEST_F(LjImport, ACorrectRunEndsWhole) {
  fixtures::run_tsql_script("bookshop", "DELETE FROM lj_book_client WHERE client_type NOT IN ('分店','个人','销售商','供货商')\n");
  import_until_copied();
  ASSERT_TRUE(dm->copy_report);
  EXPECT_NE(std::find(dm->copy_report->target_faults.begin(), dm->copy_report->target_faults.end(),
                      "目标库没有零售客户 '1'"),
            dm->copy_report->target_faults.end())
      << dm->copy_report->verdict();
  step("btnEnd");
  EXPECT_EQ(dm->copy_report->checked_after, "第四步 目标库更新值操作");
  EXPECT_TRUE(dm->copy_report->whole()) << dm->copy_report->verdict();
  EXPECT_EQ(dm->copy_report->verdict().rfind("结论：完整", 0), 0u) << dm->copy_report->verdict();
}

TEST_F(LjImport, TriggersAcrossTheSteps) {
  connect();
  Rows inactive_at_start = triggers(false);
  step("btnStart");
  const Rows active = triggers(true);
  for (const auto& t : kTemporaryTriggers) EXPECT_NE(std::find(active.begin(), active.end(), t), active.end()) << t;
  step("btnTR_Close");
  // The converter's list leaves TR_LOADDETAIL_DEL1 alone and does not know the temporary ones.
  Rows still_active = kTemporaryTriggers;
  still_active.insert(still_active.end(), {"TRIG_SYS_LOGNEW_BI", "TR_LOADDETAIL_DEL1"});
  std::sort(still_active.begin(), still_active.end());
  EXPECT_EQ(triggers(true), still_active);
  step(names::kExecute);
  step("btnEnd");
  for (const auto& t : kTemporaryTriggers)
    EXPECT_EQ(target("select count(*) from rdb$triggers where rdb$trigger_name='" + t + "'"), Rows{"0"}) << t;
  step("btnTR_Open");
  EXPECT_EQ(triggers(false), inactive_at_start);
}

TEST_F(LjImport, ASecondCopyStopsAtTheFirstDuplicateAndSaysWhichTableAndKey) {
  import_all();
  port.clear();
  EXPECT_FALSE(press(names::kExecute));
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(port.boxes[0].text.find("BAS_BOOKINFO"), std::string::npos) << port.boxes[0].text;
  EXPECT_NE(port.boxes[0].text.find("1001"), std::string::npos) << port.boxes[0].text;
  EXPECT_EQ(target("select count(*) from bas_bookinfo"), Rows{"3"});
}

TEST_F(LjImport, ASecondStartBeforeStepFourClearsThenStopsAtTheFirstTrigger) {
  import_until_copied();
  port.clear();
  EXPECT_FALSE(press("btnStart"));
  ASSERT_EQ(port.boxes.size(), 2u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0], (Box{Box::Kind::Info, "源数据库初始化完成！"}));
  EXPECT_EQ(port.boxes[1].kind, Box::Kind::Error);
  EXPECT_NE(port.boxes[1].text.find("BOOK_ALLOW1"), std::string::npos) << port.boxes[1].text;
  // Nothing is divided twice; the target was cleared before the step stopped.
  EXPECT_EQ(source("select sale_discount from lj_bookmain where book_num=1001"), Rows{"0.8500"});
  for (const char* table : {"bas_bookinfo", "bas_client", "bas_provide"})
    EXPECT_EQ(target(std::string("select count(*) from ") + table), Rows{"0"}) << table;
}

TEST_F(LjImport, ConnectButtonsRebuildBothProfilesFromTheirFields) {
  EXPECT_TRUE(dm->connect_target(target_path));
  EXPECT_EQ(dm->target.params(), (Rows{"SERVER NAME=" + target_path, "USER NAME=SYSDBA", "PASSWORD=415903",
                                       "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"}));
  EXPECT_FALSE(dm->connect_target(dir.file("missing.fdb")));
  EXPECT_TRUE(dm->connect_source("bookshop"));
  EXPECT_EQ(dm->source_name, "bookshop");
  EXPECT_FALSE(dm->connect_source("no_such_database"));
  EXPECT_EQ(port.texts(), (Rows{"目标数据库ok", "目标连接失败", "源数据库ok", "源连接失败"}));
}

}  // namespace
}  // namespace bm::converters
