// What the edition converters change on the way, and say: a standard shop to the big-customer
// edition and back names every value stored otherwise than it was read (amounts rounded to the
// destination's scale, times cut to SQL Server's 1/300 second, the fields the steps set) in the
// report's section 值有改动; a date the big-customer edition cannot hold is refused naming its
// field and value; a big-customer source without INV_IOMASTER passes that table over and the run
// goes on to its last step.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/query.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/standard_db.h"
#include "tests/import/editions/table_compare.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using test::Rows;
using Box = test::RecordingPort::Box;

struct Outcome {
  Rows boxes;   // every box of every step, in order
  Rows errors;  // the error and data-error boxes
  std::string report;  // the last reconciliation report
};

class EditionChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    shop = dir.file("shop.fdb");
    back = dir.file("back.fdb");
    fixtures::create_standard_database(shop, true);
    fixtures::create_standard_database(back, true);
    fixtures::create_bigcustomer_database("bigshop", true, false);
  }

  static void exec(data::Connection& c, const std::string& sql) {
    data::Query q("exec", c);
    q.set_sql(sql);
    q.exec_sql();
  }

  // Rows written as they are: the shop's triggers (which date and number rows) off meanwhile.
  void shop_rows(const std::vector<std::string>& statements) {
    data::Connection c("shop", data::DriverKind::INTRBASE, data::profiles::file_profile(shop));
    Rows active = test::query_rows(c,
                                   "select trim(rdb$trigger_name) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
                                   "and coalesce(rdb$trigger_inactive, 0) = 0");
    for (const auto& t : active) exec(c, "ALTER TRIGGER " + t + " INACTIVE");
    for (const auto& s : statements) exec(c, s);
    for (const auto& t : active) exec(c, "ALTER TRIGGER " + t + " ACTIVE");
  }

  // Every step button in caption order, the execute button with `ticked`.
  Outcome run(const std::string& code, const std::string& source, const std::string& target,
          const std::set<std::string>& ticked) {
    const ConverterDefinition& d = *find_converter(code);
    test::RecordingPort port;
    ConverterDM dm(d, port);
    dm.reject_log_dir = dir.file("rejects");
    dm.window_boxes = ticked;
    dm.ask_before_clearing = false;
    Outcome out;
    if (!dm.connect_source(source) || !dm.connect_target(target)) return {{}, {"connect failed"}, {}};
    ConverterDM::WindowState window;
    window.ticked = ticked;
    for (const auto& b : d.window.buttons) {
      if (!b.visible || !b.enabled || names::is_connect(b.name) || b.optional) continue;
      data::run_step(port, [&] { dm.press(b.name, window); });
    }
    for (const auto& box : port.boxes) {
      out.boxes.push_back(box.text);
      if (box.kind == Box::Kind::Error || box.kind == Box::Kind::DataError) out.errors.push_back(box.text);
    }
    if (!port.reports.empty()) out.report = port.reports.back().text;
    return out;
  }

  // The lines of the report's section of changed values.
  static Rows changed_section(const std::string& report) {
    size_t from = report.find("值有改动：");
    size_t to = report.find("\n目标库完整性");
    if (from == std::string::npos || to == std::string::npos) return {"no section in:\n" + report};
    Rows lines;
    std::string section = report.substr(from, to - from);
    for (size_t at = 0; at < section.size();) {
      size_t end = section.find('\n', at);
      std::string line = section.substr(at, end - at);
      // Blanks that align the columns collapse to one.
      std::string squeezed;
      for (char c : line)
        if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
      while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
      if (!squeezed.empty()) lines.push_back(squeezed);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }

  test::TempDir dir;
  std::string shop, back;
};

TEST_F(EditionChanges, ARoundTripNamesEveryValueItChanges) {
  shop_rows({
      // A dialect 1 NUMERIC(15,2) is a double: it holds 283.585 as typed.
      "INSERT INTO ARP_PAY (BILLNO, BILLDATE, AMOUNT, IS_RATE) VALUES ('FK1', '2012-06-01 12:34:56.1235', 283.585, 1)",
      "INSERT INTO ARP_PAY (BILLNO, BILLDATE, AMOUNT, IS_RATE) VALUES ('FK2', '2012-06-02 08:00:00', 10.5, 0)",
      "INSERT INTO SYS_LOGNEW (LOG_ID, LOG_DATE, CONTENT) VALUES (1, NULL, 'undated')",
      "INSERT INTO SYS_LOGNEW (LOG_ID, LOG_DATE, CONTENT) VALUES (2, '2012-06-03 23:59:59.9990', 'late')",
      "INSERT INTO BAS_BOOKINFO (BOOK_ID, ISBN, BOOK_NAME, USEMEM_DISCOUNT, USEMEM_UPDISCOUNT, USEMEM_JIFEN) "
      "VALUES (1, '9787000000001', 'A', 0, 1, NULL)",
  });
  std::set<std::string> ticked = {"cbxarp_pay", "cbxsys_lognew", "cbxbas_bookinfo"};

  Outcome to_big = run("QIM", shop, "bigshop", ticked);
  EXPECT_EQ(to_big.errors, Rows{});
  EXPECT_EQ(changed_section(to_big.report),
            (Rows{"值有改动：", "目标表 字段 改动 个数 例（源值 → 存入值）",
                  "ARP_PAY BILLDATE 时间按目标字段的精度 1/300 秒存入 1 2012-06-01 12:34:56.1235 → 2012-06-01 12:34:56.123",
                  "ARP_PAY AMOUNT 按目标字段的小数位数舍入到 2 位 1 283.585 → 283.59",
                  "SYS_LOGNEW LOG_DATE 时间按目标字段的精度 1/300 秒存入 1 2012-06-03 23:59:59.999 → 2012-06-04 00:00:00"}))
      << to_big.report;
  // What the report says is what the big-customer edition holds.
  data::Connection big("big", data::DriverKind::MSSQL, data::profiles::full_server_list("bigshop"));
  EXPECT_EQ(test::query_rows(big, "select BILLNO, AMOUNT from ARP_PAY order by BILLNO"), (Rows{"FK1|283.59", "FK2|10.50"}));
  EXPECT_EQ(test::query_rows(big, "select LOG_ID, LOG_DATE from SYS_LOGNEW order by LOG_ID"), (Rows{"1|", "2|2012-06-04 00:00:00"}));
  EXPECT_EQ(test::query_rows(big, "select count(*) from ARP_PAY where BILLDATE = '2012-06-01 12:34:56.123'"), Rows{"1"});
  big.close();

  Outcome to_standard = run("QIM2", "bigshop", back, ticked);
  EXPECT_EQ(to_standard.errors, Rows{});
  EXPECT_EQ(changed_section(to_standard.report),
            (Rows{"值有改动：", "目标表 字段 改动 个数 例（源值 → 存入值）",
                  "BAS_BOOKINFO USEMEM_DISCOUNT 第四步（目标库更新值操作）把每一行设为 1（共 1 行） 1 0 → 1",
                  "BAS_BOOKINFO USEMEM_UPDISCOUNT 第四步（目标库更新值操作）把每一行设为 1（共 1 行） 0 -",
                  "BAS_BOOKINFO USEMEM_JIFEN 第四步（目标库更新值操作）把每一行设为 1（共 1 行） 1 NULL → 1",
                  "ARP_PAY IS_RATE 第二步建立的临时触发器 ARP_PAY1 把每一行设为 0（共 2 行） 1 1 → 0",
                  "SYS_LOGNEW LOG_DATE 标准版的日志触发器 TRIG_SYS_LOGNEW_BI 给没有日期的行填上写入时的时间（共 2 行） 1 "
                  "NULL → 写入时的日期时间"}))
      << to_standard.report;
  data::Connection returned("back", data::DriverKind::INTRBASE, data::profiles::file_profile(back));
  EXPECT_EQ(test::query_rows(returned, "select BILLNO, IS_RATE from ARP_PAY order by BILLNO"), (Rows{"FK1|0", "FK2|0"}));
  EXPECT_EQ(test::query_rows(returned, "select count(*) from SYS_LOGNEW where LOG_DATE is null"), Rows{"0"});
}

TEST_F(EditionChanges, ACopyThatChangesNothingSaysSo) {
  shop_rows({"INSERT INTO ARP_PAY (BILLNO, BILLDATE, AMOUNT, IS_RATE) VALUES ('FK1', '2012-06-01 12:34:56.123', 283.58, 1)"});
  Outcome to_big = run("QIM", shop, "bigshop", {"cbxarp_pay"});
  EXPECT_EQ(to_big.errors, Rows{});
  EXPECT_EQ(changed_section(to_big.report), Rows{"值有改动：无（复制没有改动任何值）"}) << to_big.report;
}

// SQL Server's datetime begins on 1753-01-01: the copy stops at the row, naming the field and the
// value, and the rows before it stay.
TEST_F(EditionChanges, ADateBefore1753IsRefusedNamingItsFieldAndValue) {
  shop_rows({"INSERT INTO SYS_LOGNEW (LOG_ID, LOG_DATE, CONTENT) VALUES (1, '1753-01-01 00:00:00', 'first')",
             "INSERT INTO SYS_LOGNEW (LOG_ID, LOG_DATE, CONTENT) VALUES (2, '1752-12-31 23:59:59', 'too early')"});
  Outcome to_big = run("QIM", shop, "bigshop", {"cbxsys_lognew"});
  ASSERT_EQ(to_big.errors.size(), 1u) << to_big.report;
  const std::string& e = to_big.errors[0];
  EXPECT_NE(e.find("field 'LOG_DATE'"), std::string::npos) << e;
  EXPECT_NE(e.find("'1752-12-31 23:59:59' is before 1753-01-01"), std::string::npos) << e;
  EXPECT_NE(e.find("row 2"), std::string::npos) << e;
  data::Connection big("big", data::DriverKind::MSSQL, data::profiles::full_server_list("bigshop"));
  EXPECT_EQ(test::query_rows(big, "select LOG_ID from SYS_LOGNEW"), Rows{"1"});
}

// An older big-customer database has no INV_IOMASTER: its job is passed over with a box and a
// line in the report, the spare stock lines and the jobs after them are copied, and the run goes
// on to its last step, which switches the triggers on again.
TEST_F(EditionChanges, ABigCustomerSourceWithoutInvIomasterConvertsNamingTheTable) {
  fixtures::run_tsql_script("bigshop",
                            "INSERT INTO INV_IODETAIL (ORDER_NO, SEQ_NO, BOOK_ID) VALUES ('IO1', 1, 1)\nGO\n"
                            "DROP TABLE INV_IOMASTER\nGO\n");
  Outcome to_standard = run("QIM2", "bigshop", back, {"cbxinv_iodetail", "cbxsys_lognew"});
  EXPECT_EQ(to_standard.errors, Rows{});
  auto has = [&](const std::string& text) {
    return std::find(to_standard.boxes.begin(), to_standard.boxes.end(), text) != to_standard.boxes.end();
  };
  EXPECT_TRUE(has("源数据库没有表 INV_IOMASTER：INV_IOMASTER 没有复制，其余的表照常复制。")) << to_standard.report;
  EXPECT_TRUE(has("系统日志ok"));
  EXPECT_TRUE(has("备用库存表ok"));
  EXPECT_FALSE(has("备用库存主表ok"));
  EXPECT_EQ(to_standard.boxes.back(), "恢复触发器操作成功！");
  EXPECT_NE(to_standard.report.find("源数据库没有表 INV_IOMASTER，跳过"), std::string::npos) << to_standard.report;
  EXPECT_NE(to_standard.report.find("源数据库没有、因而跳过的表：INV_IOMASTER。"), std::string::npos) << to_standard.report;
  EXPECT_EQ(to_standard.report.find("INV_IOMASTER）中途停止"), std::string::npos) << to_standard.report;
  EXPECT_EQ(to_standard.report.find("INV_IOMASTER 无法计数"), std::string::npos) << to_standard.report;
  data::Connection returned("back", data::DriverKind::INTRBASE, data::profiles::file_profile(back));
  EXPECT_EQ(test::query_rows(returned, "select ORDER_NO from INV_IODETAIL"), Rows{"IO1"});
}

}  // namespace
}  // namespace bm::converters
