// What the console says and returns when a run is not whole, a database file is too old, a
// script fails half-way or a date range is upside down, and a demo folder that is not its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/connection.h"
#include "data/drivers/install.h"
#include "platform/environment.h"
#include "platform/utf8.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using CliRun = bm::test::ProgramRun;

CliRun cli(const std::string& args) { return bm::test::run_program(BM_CLI, args); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A copy of some tables only runs every step to its end, but the report finds the shop not whole.
TEST(CliTruth, AnIncompleteVerdictExitsWithThree) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string shop = dir.file("shop.fdb"), target = dir.file("target.fdb");
  bm::fixtures::create_standard_database(shop);
  {
    bm::data::Connection c("shop", bm::data::DriverKind::INTRBASE, bm::data::profiles::file_profile(shop));
    bm::fixtures::fill_shop(c, 1);
  }
  bm::fixtures::create_standard_database(target);
  // A temporary folder whose name the engine cannot be given: no stage folder, and said once.
  std::string temp = dir.file("临时");
  fs::create_directories(bm::platform::utf8_path(temp));
  bm::platform::set_environment_variable("TMPDIR", temp);
  CliRun run = cli("standard --source " + shop + " --target " + target + " --tables bas_bookinfo,bas_client");
  bm::platform::set_environment_variable("TMPDIR", "");
  EXPECT_TRUE(has(run.out, "结论：不完整")) << run.out;
  EXPECT_FALSE(has(run.out, "[错误]")) << run.out;
  EXPECT_EQ(run.code, 3) << run.out;
#ifndef _WIN32  // TMPDIR names the temporary folder
  const std::string note = "没有只供本用户使用的暂存文件夹（临时文件夹的名称不是纯 ASCII";
  size_t first = run.out.find(note);
  EXPECT_NE(first, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(note, first + 1), std::string::npos) << "said once\n" << run.out;
#endif
}

// A file of an older engine version: said in Chinese, with what to do, before the engine's text.
TEST(CliTruth, AnOlderDatabaseFileSaysWhatToDo) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string old_file = dir.file("old.fdb");
  bm::fixtures::create_standard_database(old_file, false);
  {
    // The header page's on-disk structure version (a 16-bit number after the page header and
    // the page size) set one major version back, as a file of the engine before would carry it.
    std::fstream f(bm::platform::utf8_path(old_file), std::ios::in | std::ios::out | std::ios::binary);
    unsigned char ods[2];
    f.seekg(18);
    f.read(reinterpret_cast<char*>(ods), 2);
    ASSERT_EQ(ods[1] & 0x80, 0x80) << "a Firebird on-disk structure";
    ods[0] = static_cast<unsigned char>(ods[0] - 1);
    f.seekp(18);
    f.write(reinterpret_cast<const char*>(ods), 2);
  }
  CliRun run = cli("maintain --target " + old_file + " --op suppliers");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_TRUE(has(run.out, "[提示] 目标连接失败")) << run.out;
  EXPECT_TRUE(has(run.out, "这个数据库文件是旧版本的 InterBase/Firebird 建的")) << run.out;
  EXPECT_TRUE(has(run.out, "gbak")) << run.out;
  EXPECT_TRUE(has(run.out, "on-disk structure")) << "the engine's own words follow\n" << run.out;
}

// A failing statement is named by its line, with what went in before it.
TEST(CliTruth, AFailingScriptStatementIsNamedByItsLine) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string db = dir.file("s.fdb"), script = dir.file("s.sql");
  std::ofstream(bm::platform::utf8_path(script)) << "CREATE TABLE A (X INTEGER);\n"
                                                    "/* two rows */\n"
                                                    "INSERT INTO A VALUES (1);\n"
                                                    "INSERT INTO A\n"
                                                    "  VALUES (2);\n"
                                                    "\n"
                                                    "INSERT INTO NO_SUCH_TABLE VALUES (3);\n"
                                                    "INSERT INTO A VALUES (4);\n";
  CliRun run = cli("script --database " + db + " --create " + script);
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_TRUE(has(run.out, "脚本第 7 行的语句出错：此前的 3 个语句已执行并提交，这一个和其后的 1 个没有执行。")) << run.out;
  EXPECT_TRUE(has(run.out, "INSERT INTO NO_SUCH_TABLE")) << run.out;
}

TEST(CliTruth, AnUpsideDownDateRangeIsRefused) {
  CliRun run = cli("maintain --target nowhere.fdb --op purchases --from \"2020-01-01 00:00:00\" --to \"2019-01-01 00:00:00\"");
  EXPECT_EQ(run.code, 2) << run.out;
  EXPECT_TRUE(has(run.out, "晚于 --to")) << run.out;
  EXPECT_FALSE(has(run.out, "已操作完成")) << run.out;
}

// The demo replaces only what it made: a folder with someone's files in it is not used.
TEST(CliTruth, TheDemoLeavesAFolderItDidNotMakeAlone) {
  bm::test::TempDir dir;
  fs::path folder = bm::platform::utf8_path(dir.file("mine"));
  fs::create_directories(folder);
  std::ofstream(folder / "shop.fdb") << "the shop's real database";
  CliRun run = cli("demo --dir " + dir.file("mine") + " --scale 1");
  EXPECT_EQ(run.code, 2) << run.out;
  EXPECT_TRUE(has(run.out, "不是演示生成的文件（shop.fdb）")) << run.out;
  std::ifstream in(folder / "shop.fdb");
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "the shop's real database");
}

}  // namespace
