// The console's script command with the files and names a technician has: a database name with a
// blank or Chinese characters, scripts saved by Notepad as UTF-8 (with its mark), UTF-16 and
// "ANSI" (code page 936), the last refused before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/drivers/install.h"
#include "platform/utf8.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/support/query_rows.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using Rows = std::vector<std::string>;

bm::test::ProgramRun cli(const std::string& args) { return bm::test::run_program(BM_CLI, args); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(bm::platform::utf8_path(path), std::ios::binary) << bytes;
}

// "INSERT INTO T VALUES (2, '图书')" and a GO line, as UTF-16 little endian with its mark.
std::string utf16le_insert() {
  std::string out = "\xFF\xFE";
  auto unit = [&](unsigned u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (char c : std::string("INSERT INTO T VALUES (2, '")) unit(static_cast<unsigned char>(c));
  unit(0x56FE);  // 图
  unit(0x4E66);  // 书
  for (char c : std::string("')\r\nGO\r\n")) unit(static_cast<unsigned char>(c));
  return out;
}

TEST(CliScript, NamesWithABlankOrChineseAndScriptsInTheEncodingsNotepadWrites) {
  bm::test::TempDir dir;
  std::string server = dir.file("ss");
  std::string database = "qc 书店";
  write_bytes(dir.file("bom.sql"), "\xEF\xBB\xBF" "CREATE TABLE T (A int, B varchar(20))\nGO\n"
                                   "INSERT INTO T VALUES (1, '图书')\nGO\n");
  auto script = [&](const std::string& file, bool create) {
    return cli("script --database \"" + database + "\"" + (create ? " --create" : "") + " " +
               bm::fixtures::console_sqlserver_option(server) + " " + dir.file(file));
  };
  auto created = script("bom.sql", true);
  EXPECT_EQ(created.code, 0) << created.out;
  EXPECT_TRUE(has(created.out, "[提示] 脚本已执行：2 个批")) << created.out;
  // One database of that whole name: no stray "qc" beside it (the stand-in's files show it).
  const bool standin = !std::getenv("BOOKMOVE_TEST_SQLSERVER");
  if (standin) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(bm::platform::utf8_path(server)))
      files.push_back(bm::platform::path_utf8(e.path().filename()));
    EXPECT_NE(std::find(files.begin(), files.end(), "qc 书店.sqlsrv.db"), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), "qc.sqlsrv.db"), files.end());
  }

  write_bytes(dir.file("utf16.sql"), utf16le_insert());
  auto wide = script("utf16.sql", false);
  EXPECT_EQ(wide.code, 0) << wide.out;

  // Notepad's "ANSI": 图书 in code page 936 on line 2. Refused before the database is made.
  write_bytes(dir.file("ansi.sql"), "CREATE TABLE U (A int)\nINSERT INTO T VALUES (3, '\xCD\xBC\xCA\xE9')\nGO\n");
  database = "ansi shop";
  auto ansi = script("ansi.sql", true);
  EXPECT_EQ(ansi.code, 1) << ansi.out;
  EXPECT_TRUE(has(ansi.out, "脚本第 2 行不是 UTF-8 文本，看来是以代码页 936")) << ansi.out;
  if (standin)
    EXPECT_FALSE(std::filesystem::exists(bm::platform::utf8_path(server) / bm::platform::utf8_path("ansi shop.sqlsrv.db")));

  bm::data::install_default_drivers();
  bm::fixtures::use_test_sqlserver(server);
  bm::data::Connection c("check", bm::data::DriverKind::MSSQL, bm::data::profiles::server_profile("qc 书店"));
  EXPECT_EQ(bm::test::query_rows(c, "SELECT A, B FROM T ORDER BY A"), (Rows{"1|图书", "2|图书"}));
}

}  // namespace

#include "data/drivers/install.h"
#include "tests/fixtures/standard_db.h"

namespace {

// An unattended conversion that a job stops does not leave the target's triggers off: the run's
// own step that switches them on again is pressed before it ends.
TEST(CliConvert, AStoppedRunSwitchesTheTriggersOnAgainBeforeItEnds) {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  std::string server = dir.file("sqlserver");
  bm::fixtures::use_test_sqlserver(server);
  bm::fixtures::create_bigcustomer_database("qimbook", true, true);
  bm::fixtures::run_tsql_script("qimbook", "DROP TABLE BAS_PROVIDE\nGO\n");  // job 3 cannot read its source
  bm::fixtures::create_standard_database(dir.file("target.fdb"));
  auto run = cli("convert --converter QIM2 --source qimbook --target " + dir.file("target.fdb") +
                 " --tables bas_client,bas_provide " + bm::fixtures::console_sqlserver_option(server) + " --reject-dir " + dir.file("r"));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_TRUE(has(run.out, "[提示] 屏蔽触发器操作成功！")) << run.out;
  EXPECT_TRUE(has(run.out, "[错误] ")) << run.out;
  EXPECT_TRUE(has(run.out, "== 第五步  恢复触发器（运行停止，先恢复触发器）\n")) << run.out;
  EXPECT_TRUE(has(run.out, "[提示] 恢复触发器操作成功！")) << run.out;
  EXPECT_FALSE(has(run.out, "目标库更新值完成！")) << "nothing else runs after the stop\n" << run.out;
}

}  // namespace
