// Standard edition to big-customer edition end to end: a standard-edition shop (Firebird) into a
// big-customer database on the SQL Server of the tests, the buttons pressed in caption order.
#include <gtest/gtest.h>

#include <memory>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/editions/qim_data.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/query.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/standard_db.h"
#include "tests/import/editions/table_compare.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using test::Rows;
using Box = test::RecordingPort::Box;

// Every table the forty jobs write, with its check box.
const std::vector<std::pair<std::string, std::string>> kTables = {
    {"cbxbas_bookinfo", "BAS_BOOKINFO"},       {"cbxbas_client", "BAS_CLIENT"},
    {"cbxbas_provide", "BAS_PROVIDE"},         {"cbxbas_member", "BAS_MEMBER"},
    {"cbxInv_libup", "INV_LIBUP"},             {"cbxpur_loadmaster", "PUR_LOADMASTER"},
    {"cbxsal_sellmaster", "SAL_SELLMASTER"},   {"cbxpur_loaddetail", "PUR_LOADDETAIL"},
    {"cbxsal_selldetail", "SAL_SELLDETAIL"},   {"cbxpur_ordermaster", "PUR_ORDERMASTER"},
    {"cbxpur_orderdetail", "PUR_ORDERDETAIL"}, {"cbxsal_ordermaster", "SAL_ORDERMASTER"},
    {"cbxsal_orderdetail", "SAL_ORDERDETAIL"}, {"cbxinv_check", "INV_CHECK"},
    {"cbxinv_checkdetail", "INV_CHECKDETAIL"}, {"cbxinv_checkdetail", "INV_CHECKDETAIL1"},
    {"cbxarp_pay", "ARP_PAY"},                 {"cbxarp_paydetail", "ARP_PAYDETAIL"},
    {"cbxarp_rece", "ARP_RECE"},               {"cbxarp_recedetail", "ARP_RECEDETAIL"},
    {"cbxinv_exchmaster", "INV_EXCHMASTER"},   {"cbxinv_exchdetail", "INV_EXCHDETAIL"},
    {"cbxsal_hiremaster", "SAL_HIREMASTER"},   {"cbxsal_hiredetail", "SAL_HIREDETAIL"},
    {"cbxsal_addmoney", "SAL_ADDMONEY"},       {"cbxsys_lognew", "SYS_LOGNEW"},
    {"cbxbas_department", "BAS_DEPARTMENT"},   {"cbxbas_libinfo", "BAS_LIBINFO"},
    {"cbxpub_dict", "PUB_DICT"},               {"cbxpub_maxid", "PUB_MAXID"},
    {"cbxpub_ordermaxid", "PUB_ORDERMAXID"},   {"cbxsys_config", "SYS_CONFIG"},
    {"cbxsys_operator", "SYS_OPERATOR"},       {"cbxsys_operatordetail", "SYS_OPERATORDETAIL"},
    {"cbxbas_bookbip", "BAS_BOOKBIP"},         {"cbxbas_company", "BAS_COMPANY"},
    {"cbxbas_memberlevel", "BAS_MEMBERLEVEL"}, {"cbxbas_membersecede", "BAS_MEMBERSECEDE"},
    {"cbxinv_calmethod", "INV_CALMETHOD"},     {"cbxinv_iodetail", "INV_IODETAIL"},
};

std::set<std::string> all_boxes() {
  std::set<std::string> s;
  for (const auto& [box, table] : kTables) s.insert(box);
  return s;
}

const Rows kJobMessages = {
    "图书资料ok",       "客户资料ok",     "供应商资料ok",     "会员资料ok",     "库存资料ok",
    "进货主表资料ok",   "销售主表资料ok", "进货明细表资料ok", "销售明细表资料ok", "采购报订主表ok",
    "采购报订明细ok",   "销售收订ok",     "销售收订明细ok",   "盘点主表ok",     "盘点单明细ok",
    "盘点单新明细表ok", "付款主表ok",     "付款明细表ok",     "收款单主表ok",   "收款明细表ok",
    "调拨单主表ok",     "调拨单明细表ok", "租书单主表ok",     "租书单明细表ok", "会员充值ok",
    "系统日志ok",       "部门资料ok",     "仓库资料ok",       "统计分类资料ok", "图书资料最大值ok",
    "单据最大值ok",     "系统配置信息ok", "操作员表ok",       "操作员明细表ok", "书目资料ok",
    "公司资料ok",       "会员级别表ok",   "会员退会表ok",     "系统计算表ok",   "备用库存主表ok", "备用库存表ok",
};

class QimImport : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    shop = dir.file("qimbook.fdb");
    fixtures::create_standard_database(shop, true);
    {
      data::Connection c("shop", data::DriverKind::INTRBASE, data::profiles::file_profile(shop));
      fixtures::fill_shop(c, 1);
    }
    definition = qim_definition();
  }

  // The target as the memo asks for it: the empty database restored, identity switched off.
  void make_target(bool identity_off = true) {
    fixtures::create_bigcustomer_database("qimbookep", true, !identity_off);
    dm = std::make_unique<ConverterDM>(definition, port);
    dm->reject_log_dir = dir.file("rejects");
    ASSERT_TRUE(dm->connect_source(shop));
    ASSERT_TRUE(dm->connect_target("qimbookep"));
  }

  // Presses a button the way the window does; the boxes it showed.
  std::vector<Box> press(const std::string& button, const std::set<std::string>& ticked = {}) {
    port.clear();
    data::run_step(port, [&] { dm->press(button, {.ticked = ticked}); });
    return port.boxes;
  }
  Rows texts(const std::vector<Box>& boxes) {
    Rows out;
    for (const auto& b : boxes) out.push_back(b.text);
    return out;
  }

  Rows target(const std::string& sql) { return test::query_rows(dm->target, sql); }
  Rows source(const std::string& sql) { return test::query_rows(dm->source, sql); }
  int target_count(const std::string& table) { return std::stoi(target("select count(*) from " + table)[0]); }

  test::TempDir dir;
  test::RecordingPort port;
  std::string shop;
  ConverterDefinition definition;
  std::unique_ptr<ConverterDM> dm;
};

TEST_F(QimImport, NormalRunCopiesEveryTableValueForValue) {
  make_target();
  EXPECT_EQ(texts(press("btnTRClose")), Rows{"操作已成功"});
  EXPECT_EQ(texts(press("btnDesDBInit")), Rows{"目标库初始化完成！"});
  EXPECT_EQ(texts(press("btnBatchMove")), Rows{"勾选选项表导入数据！"});
  EXPECT_EQ(texts(press(names::kExecute, all_boxes())), kJobMessages);
  EXPECT_EQ(texts(press("btnEnd")), Rows{"不需要操作！"});
  EXPECT_EQ(texts(press("btnTROpen")), Rows{"操作已成功"});

  int empty_tables = 0;
  for (const auto& [box, table] : kTables) {
    auto columns = test::shared_columns(dm->source, dm->target, table);
    ASSERT_FALSE(columns.empty()) << table;
    Rows from = test::normalized_rows(dm->source, table, columns);
    Rows to = test::normalized_rows(dm->target, table, columns);
    EXPECT_EQ(to, from) << table;
    if (from.empty()) ++empty_tables;
  }
  EXPECT_LE(empty_tables, 3) << "the shop leaves too many tables empty to show the copy";

  // The retail customer '1' came back with the source's customers; counters hold the source's.
  EXPECT_EQ(target("select count(*) from BAS_CLIENT where CLIENT_NO='1'"), Rows{"1"});
  EXPECT_EQ(target("select MAX_ID from PUB_MAXID where CTYPE='BOOKINFO'"),
            source("select MAX_ID from PUB_MAXID where CTYPE='BOOKINFO'"));

  // The stock equals the source's, so the purchase and sale lines arrived with the stock
  // triggers off; after step five they count again.
  Rows stock = target("select top 1 BOOK_ID, LIB_NO, LIB from INV_LIBUP order by BOOK_ID, LIB_NO");
  ASSERT_EQ(stock.size(), 1u);
  std::string book = stock[0].substr(0, stock[0].find('|'));
  std::string rest = stock[0].substr(stock[0].find('|') + 1);
  std::string lib = rest.substr(0, rest.find('|'));
  int before = std::stoi(rest.substr(rest.find('|') + 1));
  data::Query ins("ins", dm->target);
  ins.set_sql("INSERT INTO PUR_LOADDETAIL (ORDER_NO, SEQ_NO, BOOK_ID, NUMBER, LIB_NO) VALUES ('JH-NEW', 1, " + book +
              ", 5, " + lib + ")");
  ins.exec_sql();
  EXPECT_EQ(target("select LIB from INV_LIBUP where BOOK_ID=" + book + " and LIB_NO=" + lib),
            Rows{std::to_string(before + 5)});
}

TEST_F(QimImport, ClearingEmptiesThirtyNineTablesAndKeepsTheNewStocktakingLines) {
  make_target();
  fixtures::run_tsql_script("qimbookep",
                            "INSERT INTO INV_CHECKDETAIL1 (ORDER_NO, SEQ_NO, IDENC, BOOK_ID, NUMBER) VALUES ('PD-OLD', 1, 7, 1, 3)");
  EXPECT_GT(target_count("BAS_CLIENT"), 0);
  auto boxes = press("btnDesDBInit");
  EXPECT_EQ(texts(boxes), Rows{"目标库初始化完成！"});
  for (const auto& [box, table] : kTables) {
    if (table == "INV_CHECKDETAIL1") continue;
    EXPECT_EQ(target_count(table), 0) << table;
  }
  EXPECT_EQ(target("select ORDER_NO, IDENC from INV_CHECKDETAIL1"), Rows{"PD-OLD|7"});
}

TEST_F(QimImport, ExecuteWithNothingTickedOpensBothAndShowsNothing) {
  make_target();
  dm->source.close();
  dm->target.close();
  EXPECT_TRUE(press(names::kExecute).empty());
  EXPECT_TRUE(dm->source.connected());
  EXPECT_TRUE(dm->target.connected());
}

TEST_F(QimImport, AKeyAlreadyInTheTargetStopsTheRunBeforeTheLaterJobs) {
  make_target();
  press("btnDesDBInit");
  EXPECT_EQ(texts(press(names::kExecute, {"cbxbas_client"})), Rows{"客户资料ok"});
  int books_before = target_count("BAS_BOOKINFO");
  // The customers again, without clearing: the first customer stops the job; the suppliers after
  // it in the run are not started, the titles before it are copied.
  auto boxes = press(names::kExecute, {"cbxbas_bookinfo", "cbxbas_client", "cbxbas_provide"});
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(texts(boxes));
  EXPECT_EQ(boxes[0].text, "图书资料ok");
  EXPECT_EQ(boxes[1].kind, Box::Kind::Error);
  EXPECT_NE(boxes[1].text.find("PRIMARY KEY"), std::string::npos) << boxes[1].text;
  EXPECT_EQ(books_before, 0);
  EXPECT_GT(target_count("BAS_BOOKINFO"), 0);
  EXPECT_EQ(target_count("BAS_PROVIDE"), 0);
}

// A target as installed numbers its log itself; the copy job that brings the shop's own log
// numbers allows them for its table while it runs and switches that off again afterwards, so
// the next job with its own identity numbers can do the same.
TEST_F(QimImport, TheLogKeepsItsNumbersOnATargetWithIdentityColumnsAsInstalled) {
  make_target(false);
  press("btnTRClose");
  press("btnDesDBInit");
  EXPECT_EQ(texts(press(names::kExecute, {"cbxsys_lognew", "cbxbas_department"})), (Rows{"系统日志ok", "部门资料ok"}));
  EXPECT_EQ(target("select count(*) from SYS_LOGNEW"), source("select count(*) from sys_lognew"));
  EXPECT_GT(target_count("BAS_DEPARTMENT"), 0);
  // Explicit values are refused again once the job is over, as on a server left alone.
  data::Query insert("btQry_Temp_D", dm->target);
  insert.set_sql("insert into SYS_LOGNEW (LOG_ID, LOG_DATE) values (999999, '2020-01-01')");
  try {
    insert.exec_sql();
    ADD_FAILURE() << "an explicit log number went in after the job";
  } catch (const data::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("IDENTITY_INSERT is set to OFF"), std::string::npos) << e.what();
  }
}

// Switching the triggers reports success only when the procedure ran: with the triggers still on,
// the copied purchase lines would add their copies to the copied stock a second time.
TEST_F(QimImport, ATriggerProcedureThatDoesNotRunIsNotReportedAsSuccess) {
  make_target();
  fixtures::run_tsql_script("qimbookep", "DROP PROCEDURE dis_tr\nGO\nDROP PROCEDURE en_tr");
  for (const char* button : {"btnTRClose", "btnTROpen"}) {
    auto boxes = press(button);
    ASSERT_EQ(boxes.size(), 1u) << button;
    EXPECT_EQ(boxes[0].kind, Box::Kind::Error) << button;
  }
  // The clearing, which ends by switching the triggers off again, says so as well.
  auto boxes = press("btnDesDBInit");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "目标库初始化完成！");
  EXPECT_EQ(boxes[1].kind, Box::Kind::Error);
  EXPECT_NE(boxes[1].text.find("dis_tr"), std::string::npos) << boxes[1].text;
}

}  // namespace
}  // namespace bm::converters
