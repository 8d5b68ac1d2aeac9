// Chinese file names and environment values pass whole between the program (UTF-8) and the
// system, which on Windows speaks UTF-16 and reads narrow names in the ANSI code page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/reject_log.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "tests/support/temp_dir.h"

namespace bm::platform {
namespace {

namespace fs = std::filesystem;

std::string read(const std::string& utf8_name) {
  std::ifstream in(utf8_path(utf8_name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FileNames, AChineseNameIsTheNameOnDisk) {
  test::TempDir dir;
  std::string name = dir.file("门店资料（二〇二四）.txt");
  std::ofstream(utf8_path(name)) << "书";
  ASSERT_EQ(read(name), "书");
  std::string listed;
  for (const auto& entry : fs::directory_iterator(utf8_path(dir.path()))) listed = path_utf8(entry.path().filename());
  EXPECT_EQ(listed, "门店资料（二〇二四）.txt");
}

// The log of rows left out lands in the folder named, Chinese or not, and its path comes back
// as the program writes names.
TEST(FileNames, TheRejectLogGoesIntoAChineseFolder) {
  test::TempDir dir;
  data::BatchStats stats;
  stats.read = 2;
  stats.inserted = 1;
  stats.left_out_key = 1;
  stats.rejected.push_back({data::RejectedRow::Reason::Key, 2, "BOOK_ID=7", "重复的键"});
  std::string folder = dir.file("没有导入的行");
  std::string log = data::write_reject_log(folder, "客户资料", "BAS_CLIENT", stats);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.rfind(path_utf8(utf8_path(folder)), 0), 0u) << log;
  EXPECT_NE(log.find("客户资料-BAS_CLIENT-"), std::string::npos) << log;
  std::string text = read(log);
  EXPECT_NE(text.find("键重复\t2\tBOOK_ID=7\t重复的键"), std::string::npos) << text;

  // A folder that cannot be made (a file stands in its way): no log, and the box says so, with
  // the path and the system's reason.
  std::ofstream(utf8_path(dir.file("占用"))) << "x";
  std::string why;
  EXPECT_EQ(data::write_reject_log(dir.file("占用"), "客户资料", "BAS_CLIENT", stats, &why), "");
  std::string blocked = path_utf8(utf8_path(dir.file("占用")));
  EXPECT_EQ(why.rfind(blocked, 0), 0u) << why;
  size_t reason = why.find("：", blocked.size());
  ASSERT_NE(reason, std::string::npos) << why;
  EXPECT_GT(why.size(), reason + std::string("：").size()) << "the system's reason follows the path: " << why;
  std::string box = data::left_out_summary("BAS_CLIENT", stats, "", why);
  EXPECT_NE(box.find("，明细日志无法写入。（" + why + "）"), std::string::npos) << box;
}

TEST(Environment, ValuesAreUtf8AndAnEmptyValueRemoves) {
  set_environment_variable("BOOKMOVE_TEST_VALUE", "D:\\书店\\fbclient.dll");
  EXPECT_EQ(environment_variable("BOOKMOVE_TEST_VALUE").value_or(""), "D:\\书店\\fbclient.dll");
  set_environment_variable("BOOKMOVE_TEST_VALUE", "");
  EXPECT_FALSE(environment_variable("BOOKMOVE_TEST_VALUE").has_value());
}

// A program started from this one, with its output (exit codes other than 0: the console tests),
// and the memory this one holds.
TEST(Processes, AnotherProgramAndThisOne) {
  ProcessRun listed = run_process(this_program(), "--gtest_list_tests --gtest_filter=Processes.*");
  EXPECT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_NE(listed.output.find("AnotherProgramAndThisOne"), std::string::npos) << listed.output;
  EXPECT_GE(peak_memory_kb(), resident_memory_kb());
  EXPECT_GT(resident_memory_kb(), 0);
}

}  // namespace
}  // namespace bm::platform

namespace bm::platform {
namespace {

// A folder typed with forward slashes and a file name joined to it print with one separator.
TEST(FileNames, PrintedPathsUseOneSeparator) {
  std::string joined = path_utf8(utf8_path("D:/书店/rejects") / utf8_path("BatchMove1-BAS_CLIENT.log"));
#ifdef _WIN32
  EXPECT_EQ(joined, "D:\\书店\\rejects\\BatchMove1-BAS_CLIENT.log");
#else
  EXPECT_EQ(joined, "D:/书店/rejects/BatchMove1-BAS_CLIENT.log");
#endif
}

}  // namespace
}  // namespace bm::platform
