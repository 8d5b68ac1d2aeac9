// The GY and LJ imports from the console, unattended on the SQL Server stand-in, and the failures
// that must end a run visibly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/drivers/install.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/gy/gy_db.h"
#include "tests/fixtures/lj/lj_db.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using CliRun = bm::test::ProgramRun;

CliRun cli(const std::string& args) { return bm::test::run_program(BM_CLI, args); }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void expect_clean_run(const CliRun& run, const std::vector<std::string>& lines) {
  // Every step ran to its end: 3 when the report found the import not whole (a source table no
  // job reads, rows left out), 0 otherwise.
  EXPECT_EQ(run.code, has(run.out, "结论：不完整") || has(run.out, " 行没有导入") ? 3 : 0) << run.out;
  for (const auto& line : lines) EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
  EXPECT_FALSE(has(run.out, "[错误]")) << run.out;
}

TEST(CliImport, GyShopUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_gy_database("Aduse");
  bm::fixtures::create_bigcustomer_database("qimbook");
  expect_clean_run(cli("convert --converter GY " + bm::fixtures::console_sqlserver_option(server)),
                   {"[提示] 库存资料合并处理完毕！", "[提示] 屏蔽触发器操作成功！", "[提示] 库存资料ok",
                    "[提示] 销售销退明细表资料ok", "[提示] 操作成功！", "[提示] 所有更新值操作完成！",
                    "[提示] 恢复触发器操作成功！"});
  // Without the trigger procedures the steps that call them fail visibly and say no success.
  bm::fixtures::run_tsql_script("qimbook", "DROP PROCEDURE dis_tr\nGO\nDROP PROCEDURE en_tr\n");
  CliRun off = cli("convert --converter GY --steps btnTR_Close,btnTR_Open " + bm::fixtures::console_sqlserver_option(server));
  EXPECT_EQ(off.code, 1) << off.out;
  EXPECT_TRUE(has(off.out, "[错误] ")) << off.out;
  EXPECT_FALSE(has(off.out, "操作成功！")) << off.out;
}

TEST(CliImport, LjShopUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_lj_database("bookshop");
  bm::fixtures::create_standard_database(dir.file("target.fdb"));
  expect_clean_run(cli("convert --converter LJ --target " + dir.file("target.fdb") + " " + bm::fixtures::console_sqlserver_option(server)),
                   {"[提示] 源数据库初始化完成！", "[提示] 目标数据库初始化完成！", "[提示] 屏蔽操作成功！",
                    "[提示] 图书资料ok", "[提示] 客户资料ok", "[提示] 供应商资料ok", "[提示] 更新值操作完成！",
                    "[提示] 还原操作成功！"});
  // A second copy over the filled target stops at the first title, saying which.
  CliRun again = cli("convert --converter LJ --steps btnTOqim --target " + dir.file("target.fdb") +
                     " " + bm::fixtures::console_sqlserver_option(server));
  EXPECT_EQ(again.code, 1) << again.out;
  EXPECT_TRUE(has(again.out, "BAS_BOOKINFO") && has(again.out, "1001")) << again.out;
  EXPECT_FALSE(has(again.out, "图书资料ok")) << again.out;
}

}  // namespace
