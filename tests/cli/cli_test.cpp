// The console front end as a technician runs it: options, messages, exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "data/drivers/install.h"
#include "platform/environment.h"
#include "platform/utf8.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using CliRun = bm::test::ProgramRun;

CliRun cli(const std::string& args) { return bm::test::run_program(BM_CLI, args); }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Cli, HelpAndBadInput) {
  CliRun help = cli("--help");
  EXPECT_EQ(help.code, 0);
  for (const char* step : {"clear", "triggers-off", "system", "execute", "triggers-on", "counters", "rules"})
    EXPECT_TRUE(has(help.out, step)) << step;
  EXPECT_EQ(cli("standard --source a.fdb").code, 2) << "the target is required";
  EXPECT_EQ(cli("standard --source a --target b --steps clear,fly").code, 2);
  EXPECT_EQ(cli("standard --source a --target b --tables no_such_table").code, 2);
  EXPECT_EQ(cli("frobnicate").code, 2);
}

// Arguments and messages are UTF-8 on every system; without the Firebird client the program
// still starts, and says what is missing, in Chinese, when a standard-edition database is opened
// (a run on SQL Server databases alone does not mention it).
TEST(Cli, ChineseArgumentsAndAMissingFirebirdClient) {
  CliRun unknown = cli("转移书店");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(has(unknown.out, "未知的命令: 转移书店")) << unknown.out;

  bm::test::TempDir dir;
  bm::platform::set_environment_variable("BOOKMOVE_FBCLIENT", dir.file("no-firebird-client-here"));
  CliRun run = cli("standard --source " + dir.file("书店.fdb") + " --target " + dir.file("t.fdb") + " --steps clear");
  std::string script = dir.file("one.sql");
  std::ofstream(bm::platform::utf8_path(script)) << "CREATE TABLE T (A int)\nGO\n";
  CliRun sqlserver = cli("script --database 书店 --create --sqlserver-standin " + dir.file("ss") + " " + script);
  bm::platform::set_environment_variable("BOOKMOVE_FBCLIENT", "");
  EXPECT_TRUE(has(run.out, "[提示] 源连接失败")) << run.out;
  EXPECT_TRUE(has(run.out, "无法载入 Firebird 客户端库（" + dir.file("no-firebird-client-here"))) << run.out;
  EXPECT_EQ(sqlserver.code, 0) << sqlserver.out;
  EXPECT_FALSE(has(sqlserver.out, "Firebird")) << sqlserver.out;
}

TEST(Cli, CopiesAShopStepByStepAndFailsVisibly) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string src = dir.file("s.fdb"), dst = dir.file("t.fdb");
  bm::fixtures::create_standard_database(src);
  bm::fixtures::create_standard_database(dst);
  CliRun ok = cli("standard --source " + src + " --target " + dst +
               " --steps clear,triggers-off,system,execute --tables bas_client");
  EXPECT_EQ(ok.code, 0) << ok.out;
  for (const char* line : {"[提示] 源数据库ok", "[提示] 目标数据库ok", "[提示] 操作已成功", "[提示] 屏蔽操作成功！",
                           "[提示] 部门资料ok", "[提示] 所有系统表已完成！", "[提示] 客户资料ok"})
    EXPECT_TRUE(has(ok.out, line)) << line << "\n" << ok.out;

  // The system tables are there already: the first job stops at a key, in the error box.
  CliRun again = cli("standard --source " + src + " --target " + dst + " --steps system");
  EXPECT_EQ(again.code, 1);
  // The console says which job, table and database above the engine's words.
  EXPECT_TRUE(has(again.out, "[错误] 复制作业 BatchMove")) << again.out;
  EXPECT_TRUE(has(again.out, "出错，目标为数据库文件 " + dst + " 的表 ")) << again.out;
  EXPECT_FALSE(has(again.out, "所有系统表已完成！")) << again.out;

  CliRun missing = cli("standard --source " + dir.file("nothing.fdb") + " --target " + dst + " --steps clear");
  EXPECT_TRUE(has(missing.out, "[提示] 源连接失败")) << missing.out;
}

}  // namespace

#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/qc/qc_db.h"

namespace {

// A whole QC import, unattended: every step button in caption order on the SQL Server stand-in.
TEST(Cli, ImportsAQcShopUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_qc_database("qc");
  bm::fixtures::create_bigcustomer_database("qimbookep");
  CliRun run = cli("convert --converter QC --source qc " + bm::fixtures::console_sqlserver_option(server) + " --reject-dir " +
                   dir.file("rejects"));
  EXPECT_EQ(run.code, 3) << "everything ran, a row was left out\n" << run.out;
  // Cutting ISBN tails is pressed only when asked for.
  EXPECT_FALSE(has(run.out, "== 去掉书号尾巴")) << run.out;
  for (const char* line : {"[提示] 源数据库ok", "[提示] 目标数据库ok", "[提示] 源数据库初始化完成！",
                           "[提示] 目标库初始化完成！", "[提示] 图书资料ok", "[提示] 更新值操作完成！"})
    EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
  // The fixture's member with a name too long for the product is left out, and said so.
  EXPECT_TRUE(has(run.out, "BAS_MEMBER：有 1 行没有导入")) << run.out;
  EXPECT_FALSE(has(run.out, "[错误]")) << run.out;
  // After "执  行" the reconciliation report, which names that member among what is missing.
  EXPECT_TRUE(has(run.out, "核对报告：晴川一键导入到大客户版")) << run.out;
  EXPECT_TRUE(has(run.out, "结论：不完整：")) << run.out;
  EXPECT_TRUE(has(run.out, "BAS_MEMBER：1 行没有导入（键重复 0 行，数值不符 1 行）")) << run.out;
  // In the reject folder, under the converter's name (the folder separator is the system's own).
  const std::string rejects = bm::platform::path_utf8(bm::platform::utf8_path(dir.file("rejects")));
  EXPECT_TRUE(has(run.out, "核对报告已写入 " + rejects)) << run.out;
  EXPECT_TRUE(has(run.out, "reconcile-QC-")) << run.out;

  CliRun bad = cli("convert --converter QC --tables no_such_box " + bm::fixtures::console_sqlserver_option(server));
  EXPECT_EQ(bad.code, 2);
}

}  // namespace

#include "tests/fixtures/gms/gms_db.h"
#include "tests/fixtures/gz70/gz70_db.h"

namespace {

// Every step ran to its end; exit code 3 when a copy job left rows out (and said so) or the
// report found the copy not whole (some tables only).
void expect_clean_import(const CliRun& run, const std::vector<std::string>& lines) {
  EXPECT_EQ(run.code, has(run.out, " 行没有导入") || has(run.out, "结论：不完整") ? 3 : 0) << run.out;
  for (const auto& line : lines) EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
  EXPECT_FALSE(has(run.out, "[错误]")) << run.out;
}

TEST(Cli, ImportsAGz70ShopUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_gz70_database("book7");
  bm::fixtures::create_bigcustomer_database("qimbookep");  // identity columns as installed
  expect_clean_import(cli("convert --converter GZ " + bm::fixtures::console_sqlserver_option(server) + " --reject-dir " + dir.file("r")),
                      {"[提示] 源数据库初始化完成！", "[提示] 目标库初始化完成！", "[提示] 图书资料ok",
                       "[提示] 收款明细表资料ok", "[提示] 更新值操作完成！",
                       "[ ] SQL Server 目标库没有生成器", "[提示] 其它最大值操作成功！"});
}

TEST(Cli, ImportsAGmsShopUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  bm::fixtures::create_gms_database(dir.file("greens.gdb"));
  bm::fixtures::create_standard_database(dir.file("target.fdb"));
  expect_clean_import(cli("convert --converter GMS --source " + dir.file("greens.gdb") + " --target " +
                          dir.file("target.fdb") + " --reject-dir " + dir.file("r")),
                      {"[提示] 源数据库初始化完成！", "[提示] 屏蔽操作成功！", "[提示] 图书资料ok",
                       "[提示] 更新值操作完成！", "[提示] 还原操作成功！"});
}

}  // namespace

namespace {

TEST(Cli, ConvertsAStandardShopToTheBigCustomerEditionUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_standard_database(dir.file("shop.fdb"));
  {
    bm::data::Connection c("shop", bm::data::DriverKind::INTRBASE, bm::data::profiles::file_profile(dir.file("shop.fdb")));
    bm::fixtures::fill_shop(c, 1);
  }
  // The target as the memo asks for it: identity switched off by hand.
  bm::fixtures::create_bigcustomer_database("qimbookep", true, false);
  expect_clean_import(cli("convert --converter QIM --source " + dir.file("shop.fdb") +
                          " --target qimbookep " + bm::fixtures::console_sqlserver_option(server)),
                      {"[提示] 操作已成功", "[提示] 目标库初始化完成！", "[提示] 图书资料ok", "[提示] 销售明细表资料ok",
                       "[提示] 备用库存表ok", "[提示] 不需要操作！"});
}

}  // namespace

namespace {

TEST(Cli, ConvertsABigCustomerShopToTheStandardEditionUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_bigcustomer_database("qimbook", false, true);
  bm::fixtures::fill_bigcustomer_shop("qimbook", 1, dir.file("work"));
  bm::fixtures::create_standard_database(dir.file("target.fdb"));
  // The fresh target ships its member levels, which this conversion never clears: the technician
  // leaves that box unticked (the console takes the boxes it is given).
  std::string tables =
      "bas_bookinfo,bas_client,bas_provide,bas_member,Inv_libup,pur_loadmaster,pur_loaddetail,"
      "sal_sellmaster,sal_selldetail,arp_pay,arp_paydetail,arp_rece,arp_recedetail,haveValue";
  expect_clean_import(cli("convert --converter QIM2 --source qimbook --target " + dir.file("target.fdb") +
                          " --tables " + tables + " " + bm::fixtures::console_sqlserver_option(server)),
                      {"[提示] 屏蔽触发器操作成功！", "[提示] 图书资料ok", "[提示] 收款明细表ok",
                       "[提示] 恢复触发器操作成功！"});
}

}  // namespace

#include "data/connection.h"
#include "data/query.h"
#include "tests/fixtures/ruichen/ruichen_db.h"

namespace {

std::vector<std::string> rows(bm::data::Connection& c, const std::string& sql) {
  bm::data::Query q("check", c);
  q.set_sql(sql);
  q.open();
  std::vector<std::string> out;
  for (; !q.eof(); q.next()) {
    std::string line;
    for (size_t i = 0; i < q.fields().size(); ++i) line += (i ? "|" : "") + q.field_text(q.fields()[i].name);
    out.push_back(line);
  }
  return out;
}

// A whole Ruichen import, unattended: every job runs, the returns included, and the target holds
// the retail sales and the stores as the window leaves them.
TEST(Cli, ImportsARuichenShopUnattended) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_ruichen_database("rc");
  bm::fixtures::create_bigcustomer_database("qimbookep");
  expect_clean_import(cli("convert --converter RC " + bm::fixtures::console_sqlserver_option(server) + " --reject-dir " + dir.file("r")),
                      {"[提示] 源数据库ok", "[提示] 目标数据库ok", "[提示] 源数据库初始化完成！", "[提示] 目标库初始化完成！",
                       "[提示] 进货退货主表资料ok", "[提示] 销售销退明细表资料ok", "[提示] 更新值操作完成！"});

  bm::data::Connection target("t", bm::data::DriverKind::MSSQL, bm::data::profiles::full_server_list("qimbookep"));
  EXPECT_EQ(rows(target, "select order_no, client_id, ctype, store_no from sal_sellmaster order by order_no"),
            (std::vector<std::string>{"THT001|K01|R|N1", "THT002|1|T|N1", "THT003|RC1|R|N1", "XS001|K01|L|N1",
                                      "XS002|1|T|N1", "XS003|1|T|N1", "XS004|RC1|L|N1"}));
  EXPECT_EQ(rows(target, "select order_no, number from pur_loaddetail where order_no like 'TH%' order by order_no, seq_no"),
            (std::vector<std::string>{"THT001|-2", "THT001|-1", "THT002|-1"}));
  EXPECT_EQ(rows(target, "select book_id, store_no, discount from inv_libup order by book_id"),
            (std::vector<std::string>{"1|N1|0.6500", "2|N1|0.7500", "3|0002|0.3300", "4|N1|"}));
}

}  // namespace

#include <filesystem>
#include <fstream>

#include "data/query.h"

namespace {

std::string count_rows(bm::data::DriverKind kind, const std::vector<std::string>& params, const std::string& table) {
  bm::data::Connection c("check", kind, params);
  bm::data::Query q("check", c);
  q.set_sql("select count(*) from " + table);
  q.open();
  return q.field_text(q.fields().at(0).name);
}

// Nothing runs against one database as source and target, a target holding a shop is cleared
// only with the option that says so, and nothing runs after a failed connect.
TEST(Cli, NeverDestroysAShopByMistake) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string shop = dir.file("shop.fdb"), fresh = dir.file("fresh.fdb");
  bm::fixtures::create_standard_database(shop);
  {
    bm::data::Connection c("shop", bm::data::DriverKind::INTRBASE, bm::data::profiles::file_profile(shop));
    bm::fixtures::fill_shop(c, 1);
  }
  bm::fixtures::create_standard_database(fresh);
  auto titles = [&] { return count_rows(bm::data::DriverKind::INTRBASE, bm::data::profiles::file_profile(shop), "BAS_BOOKINFO"); };
  const std::string before = titles();

  for (const std::string& run : {"standard --source " + shop + " --target " + dir.path() + "/../" +
                                     std::filesystem::path(dir.path()).filename().string() + "/shop.fdb",
                                 "convert --converter GMS --source " + shop + " --target " + dir.path() + "/./shop.fdb"}) {
    CliRun same = cli(run);
    EXPECT_EQ(same.code, 1) << same.out;
    EXPECT_TRUE(has(same.out, "[错误] 源数据库和目标数据库是同一个数据库，不能转移")) << same.out;
    EXPECT_FALSE(has(same.out, "== clear") || has(same.out, "== 第")) << "no step ran\n" << same.out;
  }

  // Source and target swapped: the shop is the target. Clearing would leave its documents and
  // the copy would mix with them: refused, even when told to overwrite.
  for (const char* told : {"", " --overwrite-target"}) {
    CliRun swapped = cli("standard --source " + fresh + " --target " + shop + told);
    EXPECT_EQ(swapped.code, 1) << swapped.out;
    EXPECT_TRUE(has(swapped.out, "[错误] 目标库不是新装的空库：BAS_PROVIDE 有 ")) << swapped.out;
    EXPECT_TRUE(has(swapped.out, "SAL_SELLMASTER 有 ")) << swapped.out;
    EXPECT_FALSE(has(swapped.out, "== triggers-off")) << swapped.out;
    EXPECT_EQ(titles(), before);
  }
  CliRun swapped_convert = cli("convert --converter GMS --source " + fresh + " --target " + shop);
  EXPECT_EQ(swapped_convert.code, 1) << swapped_convert.out;
  EXPECT_FALSE(has(swapped_convert.out, "== 第一步")) << "asked before the first button\n" << swapped_convert.out;
  EXPECT_EQ(titles(), before);

  CliRun missing = cli("standard --source " + dir.file("nothing.fdb") + " --target " + shop);
  EXPECT_EQ(missing.code, 1) << missing.out;
  EXPECT_TRUE(has(missing.out, "[提示] 源连接失败\n    源连接失败的原因: ")) << missing.out;
  EXPECT_FALSE(has(missing.out, "== clear")) << missing.out;
  EXPECT_EQ(titles(), before);

  // A catalogue typed into a new database: its titles go only when the command line says so.
  {
    bm::data::Connection c("shop", bm::data::DriverKind::INTRBASE, bm::data::profiles::file_profile(shop));
    bm::fixtures::keep_only_catalogue(c);
  }
  CliRun asked = cli("standard --source " + fresh + " --target " + shop + " --steps clear");
  EXPECT_EQ(asked.code, 1) << asked.out;
  EXPECT_TRUE(has(asked.out, "[问题] 目标数据库 " + shop + " 已有图书资料 " + before + " 行")) << asked.out;
  EXPECT_TRUE(has(asked.out, "--overwrite-target")) << asked.out;
  EXPECT_EQ(titles(), before);
  CliRun told = cli("standard --source " + fresh + " --target " + shop + " --steps clear --overwrite-target");
  EXPECT_EQ(told.code, 0) << told.out;
  EXPECT_TRUE(has(told.out, "[提示] 操作已成功")) << told.out;
  EXPECT_EQ(titles(), "0");
}

TEST(Cli, EveryCommandAnswersHelpAndBadValuesSayWhy) {
  CliRun all = cli("--help");
  EXPECT_EQ(all.code, 0);
  for (const char* part : {"退出码", "  3  ", "--overwrite-target", "bookmove-cli script"})
    EXPECT_TRUE(has(all.out, part)) << part;
  for (const char* command : {"standard", "maintain", "demo", "convert", "script"}) {
    CliRun one = cli(std::string(command) + " --help");
    EXPECT_EQ(one.code, 0) << command;
    EXPECT_TRUE(has(one.out, std::string("bookmove-cli ") + command)) << one.out;
    EXPECT_TRUE(has(one.out, "退出码")) << one.out;
  }
  for (const char* bad : {"demo --scale abc", "demo --scale 0", "demo --scale 12x", "script --database x.fdb --dialect 2 f.sql",
                          "convert --converter QC --sqlserver-standin ss --sqlserver 127.0.0.1,1433",
                          "script --database shop --sqlserver \"\" f.sql"}) {
    CliRun r = cli(bad);
    EXPECT_EQ(r.code, 2) << bad << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "--help 查看用法")) << r.out;
  }
  EXPECT_TRUE(has(cli("demo --scale abc").out, "选项 --scale 要一个 1 到 1000 之间的整数，不是 \"abc\""));
}

// "convert --help" says what a run without --steps presses per window, and what it leaves to be
// named; with --converter only that window.
TEST(Cli, ConvertHelpSaysWhatEachWindowPresses) {
  CliRun all = cli("convert --help");
  EXPECT_EQ(all.code, 0);
  for (const char* line :
       {"GY（公元一键导入）按: btnStart btnTR_Close btnBatchMove btnTOqim btnOP btnEnd btnTR_Open btnTEST\n",
        "QC（晴川一键导入到大客户版）按: btnStart btnTR_Close btnBatchMove btnTOqim btnEnd btnTR_Open btnOP btnTEST\n"
        "          只在写进 --steps 时才按: btnISBN13“去掉书号尾巴”\n",
        "QIM2（鹿屿大客户版到标准版一键导入）按: btnTRClose btnDesDBInit btnBatchMove btnTOqim btnEnd btnTROpen\n"
        "          只在写进 --tables 时才勾选: cbxhaveValue\n"})
    EXPECT_TRUE(has(all.out, line)) << line << "\n" << all.out;
  CliRun one = cli("convert --converter GZ80 --help");
  EXPECT_EQ(one.code, 0);
  EXPECT_TRUE(has(one.out, "GZ80（广智80转鹿屿大客户版(qimbookep)）按: btnStart btnGZ btnBatchMove btnTOqim btnEnd btnTR "
                           "btnOP btnTEST\n"))
      << one.out;
  EXPECT_FALSE(has(one.out, "GY（")) << one.out;
  EXPECT_FALSE(has(one.out, "只在写进")) << one.out;
}

// A re-apply that stops with "网络繁忙，请稍后再试" is a failure: the shop's procedures are missing.
TEST(Cli, AMaintenanceOperationThatFailsExitsWithOne) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string shop = dir.file("shop.fdb");
  bm::fixtures::create_standard_database(shop);
  {
    bm::data::Connection c("shop", bm::data::DriverKind::INTRBASE, bm::data::profiles::file_profile(shop));
    bm::fixtures::fill_shop(c, 1);
  }
  CliRun r = cli("maintain --target " + shop + " --op purchases");
  EXPECT_TRUE(has(r.out, "[ ] 网络繁忙，请稍后再试")) << r.out;
  EXPECT_EQ(r.code, 1) << r.out;
}

void write(const std::string& path, const std::string& text) { std::ofstream(bm::platform::utf8_path(path)) << text; }

// Scripts build databases from the console: an isql-style one into a new Firebird file (at a
// path with Chinese characters), T-SQL batches into a new database on the stand-in.
TEST(Cli, RunsADatabaseScript) {
  bm::test::TempDir dir;
  std::string fdb = dir.file("书店数据.fdb");
  write(dir.file("fb.sql"),
        "SET SQL DIALECT 1;\nCREATE TABLE T (A INTEGER, B VARCHAR(10));\n"
        "INSERT INTO T VALUES (1, '图书');\nCOMMIT;\n");
  CliRun fb = cli("script --database " + fdb + " --create " + dir.file("fb.sql"));
  EXPECT_EQ(fb.code, 0) << fb.out;
  EXPECT_TRUE(has(fb.out, "[提示] 脚本已执行：2 条语句")) << fb.out;
  EXPECT_TRUE(std::filesystem::exists(bm::platform::utf8_path(fdb)))
      << "the file carries the name it was given";
  bm::data::install_default_drivers();
  EXPECT_EQ(count_rows(bm::data::DriverKind::INTRBASE, bm::data::profiles::file_profile(fdb), "T"), "1");
  CliRun again = cli("script --database " + fdb + " " + dir.file("fb.sql"));
  EXPECT_EQ(again.code, 1) << "the table exists now\n" << again.out;
  EXPECT_TRUE(has(again.out, "[错误] ")) << again.out;
}

// T-SQL batches into a new database on the stand-in; the stand-in's folder and the script carry
// Chinese names, which reach the file system whole on every system.
TEST(Cli, RunsATsqlScriptFromChineseNamedFiles) {
  bm::test::TempDir dir;
  std::string server = dir.file("替身服务器");
  std::filesystem::create_directories(bm::platform::utf8_path(server));
  write(dir.file("建库脚本.sql"), "CREATE TABLE t (a int)\ngo\nINSERT INTO t VALUES (1)\nINSERT INTO t VALUES (2)\nGO\n");
  CliRun ts = cli("script --database vendor --create " + bm::fixtures::console_sqlserver_option(server) + " " + dir.file("建库脚本.sql"));
  EXPECT_EQ(ts.code, 0) << ts.out;
  EXPECT_TRUE(has(ts.out, "[提示] 脚本已执行：2 个批")) << ts.out;
  if (!std::getenv("BOOKMOVE_TEST_SQLSERVER"))  // the stand-in's file, in its folder
    EXPECT_TRUE(std::filesystem::exists(bm::platform::utf8_path(server) / "vendor.sqlsrv.db"));
  bm::fixtures::use_test_sqlserver(server);
  EXPECT_EQ(count_rows(bm::data::DriverKind::MSSQL, bm::data::profiles::server_profile("vendor"), "t"), "2");

  CliRun missing = cli("script --database vendor " + bm::fixtures::console_sqlserver_option(server) + " " + dir.file("没有的脚本.sql"));
  EXPECT_EQ(missing.code, 2) << missing.out;
  EXPECT_TRUE(has(missing.out, "没有的脚本.sql")) << "the message names the file as given\n" << missing.out;
}

}  // namespace

// The README's main job: a small shop copied whole, every table counted on both sides.
TEST(Cli, TheDemoCopiesAWholeShopAndSaysSo) {
  bm::test::TempDir dir;
  CliRun run = cli("demo --scale 1 --dir " + dir.file("demo"));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(has(run.out, "SAL_SELLDETAIL")) << run.out;
  EXPECT_FALSE(has(run.out, "不一致")) << run.out;
  EXPECT_TRUE(has(run.out, "整个书店已完整复制。")) << run.out;
}
