// A whole-shop copy that a person stops (Ctrl-C) or that dies (kill -9, power loss) half-way:
// the stop puts the indexes back and says what is left; the kill leaves its traces, which the
// next run of the same command puts right before it copies everything again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/connection.h"
#include "data/drivers/install.h"
#include "data/query.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using bm::data::Connection;
using bm::data::DriverKind;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string read(const std::string& file) {
  std::ifstream in(bm::platform::utf8_path(file), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string scalar(const std::string& db, const std::string& sql) {
  Connection c("check", DriverKind::INTRBASE, bm::data::profiles::file_profile(db));
  bm::data::Query q("check", c);
  q.set_sql(sql);
  q.open();
  return q.field_text(q.fields().at(0).name);
}

int stage_folders(const std::string& temp) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(bm::platform::utf8_path(temp)))
    if (bm::platform::path_utf8(e.path().filename()).rfind("bookmove-stage-", 0) == 0) ++n;
  return n;
}

struct Ended {
  int code;
  std::string out;
};

// Runs the console until its output holds `line`, then stops it (Ctrl-C) or kills it.
Ended run_until(const std::string& args, const std::string& line, bool kill, const std::string& log) {
  bm::platform::Background p = bm::platform::start_background(BM_CLI, args, log);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!has(read(log), line) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (kill) bm::platform::kill_hard(p);
  else bm::platform::interrupt(p);
  int code = bm::platform::wait_for(p);
  return {code, read(log)};
}

const char* kTables[] = {"BAS_BOOKINFO", "BAS_CLIENT", "PUR_LOADMASTER", "PUR_LOADDETAIL", "SAL_SELLMASTER",
                         "SAL_SELLDETAIL", "INV_LIBUP", "BAS_MEMBER", "SYS_LOGNEW"};

void stopped_or_killed_copy_is_put_right() {
  bm::data::install_default_drivers();
  bm::test::TempDir dir;
  const std::string shop = dir.file("shop.fdb"), target = dir.file("target.fdb"), temp = dir.file("tmp");
  fs::create_directories(bm::platform::utf8_path(temp));
  bm::fixtures::create_standard_database(shop);
  {
    Connection c("shop", DriverKind::INTRBASE, bm::data::profiles::file_profile(shop));
    bm::fixtures::fill_shop(c, 8);
  }
  bm::fixtures::create_standard_database(target);
  // The runs' temporary folder is this test's own: what they leave there is theirs.
  bm::platform::set_environment_variable("TMPDIR", temp);
  const std::string args = "standard --source " + shop + " --target " + target;
  const std::string inactive =
      "select count(*) from rdb$indices where coalesce(rdb$system_flag, 0) = 0 and rdb$index_inactive = 1";
  const std::string stages =
      "select (select count(*) from rdb$relations where rdb$relation_name starting with 'BM$') + "
      "(select count(*) from rdb$generators where rdb$generator_name starting with 'BM$') from rdb$database";

  // Ctrl-C during "执 行": a clean stop at the next commit.
  Ended stopped = run_until(args, "[提示] 进退货主表ok", false, dir.file("stopped.log"));
  EXPECT_EQ(stopped.code, 1) << stopped.out;
  EXPECT_TRUE(has(stopped.out, "用户停止")) << stopped.out;
  EXPECT_TRUE(has(stopped.out, "张表没有复制：")) << "the tables not reached are named\n" << stopped.out;
  EXPECT_TRUE(has(stopped.out, "已按要求停止。目标库的触发器仍为屏蔽状态")) << stopped.out;
  EXPECT_FALSE(has(stopped.out, "== triggers-on")) << stopped.out;
  EXPECT_EQ(scalar(target, inactive), "0") << "the stop put every index back";
  EXPECT_EQ(stage_folders(temp), 0) << "nothing of the stop's stage left on disk";

  // kill -9 during "执 行", in the re-run: what it switched off and left stays behind...
  Ended killed = run_until(args, "[提示] 进退货主表ok", true, dir.file("killed.log"));
  EXPECT_EQ(killed.code, -1) << killed.out;
  EXPECT_NE(scalar(target, inactive), "0") << "the killed run had paused the target's plain indexes";
  EXPECT_EQ(stage_folders(temp), 1) << "the killed run's stage folder";
  EXPECT_NE(scalar(target, stages), "0") << "the record of what it switched off";

  // ...and the next run of the same command puts it right and copies the whole shop.
  bm::test::ProgramRun again = bm::test::run_program(BM_CLI, args);
  bm::platform::set_environment_variable("TMPDIR", "");
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_TRUE(has(again.out, "目标库上次复制中断，当时停用的索引已重新启用：")) << again.out;
  EXPECT_TRUE(has(again.out, "结论：完整")) << again.out;
  EXPECT_EQ(scalar(target, inactive), "0");
  EXPECT_EQ(scalar(target, stages), "0") << "no stage table and no record of the interrupted copy";
  EXPECT_EQ(stage_folders(temp), 0);
  for (const char* t : kTables)
    EXPECT_EQ(scalar(target, std::string("select count(*) from ") + t), scalar(shop, std::string("select count(*) from ") + t))
        << t;
  bm::test::ProgramRun check = bm::test::run_program("gfix", "-v -full -user SYSDBA -password 415903 " + target);
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_EQ(check.out, "") << "gfix finds nothing wrong";
}

TEST(Cli, AStoppedOrKilledCopyIsPutRightByTheNextRun) {
#ifdef _WIN32
  GTEST_SKIP() << "Ctrl-C cannot be sent to one program here";
#endif
  stopped_or_killed_copy_is_put_right();
}

// The same with every source read by a source reader: the stop ends the reader, and the reader of
// a run killed half-way goes with it, so that the next run can open the source.
TEST(Cli, AStoppedOrKilledCopyWhoseSourceAReaderReadsIsPutRightByTheNextRun) {
#ifdef _WIN32
  GTEST_SKIP() << "Ctrl-C cannot be sent to one program here";
#endif
  bm::platform::set_environment_variable("BOOKMOVE_SOURCE_READER", "always");
  stopped_or_killed_copy_is_put_right();
  bm::platform::set_environment_variable("BOOKMOVE_SOURCE_READER", "");
}

}  // namespace
