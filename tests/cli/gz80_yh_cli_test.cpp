// The GZ80 and YH imports from the console, unattended on the SQL Server stand-in, and what the
// target holds afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/drivers/install.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/gz80/gz80_db.h"
#include "tests/fixtures/yh/yh_db.h"
#include "tests/support/query_rows.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using CliRun = bm::test::ProgramRun;

// Runs the console program built as BM_CLI with the whole argument string as one piece, and
// returns its exit code and captured output together so the checks below can look at both.
CliRun cli(const std::string& args) { return bm::test::run_program(BM_CLI, args); }

// A plain substring test: the output checks only need a line to occur somewhere, not at a given
// position and not a given number of times.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using Rows = std::vector<std::string>;

// Opens a fresh MSSQL connection to "qimbookep" with the full server list, so each check reads
// what the console committed, not anything the test holds. Each row comes back as one string with
// its columns joined by "|"; for example book 1 reads "1|0.6500|0|1".
Rows target_rows(const std::string& sql) {
  bm::data::Connection c("check", bm::data::DriverKind::MSSQL, bm::data::profiles::full_server_list("qimbookep"));
  return bm::test::query_rows(c, sql);
}

// Judges one console run on three things: its exit code, each wanted line being present, and the
// absence of any error line.
void expect_lines(const CliRun& run, const std::vector<std::string>& lines) {
  // Every step ran to its end: 3 when the report found the import not whole (a source table no
  // job reads, rows left out), 0 otherwise.
  EXPECT_EQ(run.code, has(run.out, "结论：不完整") || has(run.out, " 行没有导入") ? 3 : 0) << run.out;
  // Each wanted line is looked for on its own, so their order is not checked; a missing one is
  // reported together with the whole output.
  for (const auto& line : lines) EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
  EXPECT_FALSE(has(run.out, "[错误]")) << run.out;
}

// The whole GZ80 import with no steps or tables named. The run must print every step's message
// from source setup to the end, and the target must then hold the rows checked below.
TEST(CliImport, Gz80ShopUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_gz80_database("book80");
  bm::fixtures::create_bigcustomer_database("qimbookep", false);  // identity columns as installed
  expect_lines(cli("convert --converter GZ80 " + bm::fixtures::console_sqlserver_option(server) + " --reject-dir " + dir.file("r")),
               {"[提示] 源数据库初始化完成！", "[提示] 目标库初始化完成！", "[提示] 图书资料ok",
                "[提示] 统计分类表资料ok", "[提示] 更新值操作完成！", "[提示] 还原操作成功！", "[提示] 操作完成！"});
  // The source's three books arrive with the same purchase price and flags.
  EXPECT_EQ(target_rows("select book_id, in_price, ismainbook, usemem_discount from bas_bookinfo order by book_id"),
            (Rows{"1|0.6500|0|1", "2|0.6500|0|1", "3|0.6500|0|1"}));
  EXPECT_EQ(target_rows("select client_no, store_no, allowuse, trans_flag from bas_client order by client_no"),
            (Rows{"1|N1|1|1", "2|N1|1|1"}));
  // The third purchase master has a negative amount and carries ctype R; the other two keep L.
  EXPECT_EQ(target_rows("select order_no, money_m, ctype from pur_loadmaster order by order_no"),
            (Rows{"1001|1109.00|L", "1002|0.00|L", "1003|-59.70|R"}));
}

// YH runs in two parts: step one alone, then the line views are made by hand, then the remaining
// steps in a second run against the same databases.
TEST(CliImport, YhShopUnattendedWithTheLineViewsMadeByHandAfterStepOne) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_yh_database("yh");
  bm::fixtures::create_bigcustomer_database("qimbookep", false);
  // Starts with a blank so it can be appended to either command; rejected rows go into the
  // temporary folder.
  std::string common = " --converter YH " + bm::fixtures::console_sqlserver_option(server) + " --reject-dir " + dir.file("r");
  expect_lines(cli("convert --steps btnStart" + common), {"[提示] 源数据库初始化完成！", "[提示] 目标库初始化完成！"});
  // The views are made between the two runs, after step one has prepared the source and before any
  // step reads it.
  bm::fixtures::create_yh_line_views("yh");
  expect_lines(cli("convert --steps btnTR_Close,btnBatchMove,btnTOqim,btnEnd,btnTR_Open,btnOP,btnTEST" + common),
               {"[提示] 图书资料ok", "[提示] 统计分类ok", "[提示] 销售明细表资料ok", "[提示] 更新值操作完成！",
                "[提示] 操作完成！", "[提示] 进行测试！"});
  // Book 3 has no publisher, so its last column is empty after the final "|".
  EXPECT_EQ(target_rows("select book_id, book_name, publish from bas_bookinfo order by book_id"),
            (Rows{"1|红楼梦|人民文学出版社", "2|算法导论|机械工业出版社", "3|无名出版物|", "4|围城|人民文学出版社"}));
  // Stock rows exist for books 1 to 3 only; book 4 has none.
  EXPECT_EQ(target_rows("select book_id, lib_no, lib from inv_libup order by book_id"),
            (Rows{"1|1|10", "2|1|4", "3|1|1"}));
  EXPECT_EQ(target_rows("select order_no, ctype from sal_sellmaster order by order_no"),
            (Rows{"LS001|L", "LS002|T", "LS003|R"}));
}

}  // namespace
