// A person's request to stop (Ctrl-C; Ctrl-Break on Windows, the one that can be sent to one
// program) reaches a running program as a request, which it honours at its next safe point,
// instead of ending it where it stands.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/utf8.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

std::string read(const std::string& file) {
  std::ifstream in(bm::platform::utf8_path(file), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StopRequests, AStopRequestIsHonouredAtTheNextSafePoint) {
  bm::test::TempDir dir;
  const std::string log = dir.file("helper.log");
  bm::platform::Background p =
      bm::platform::start_background(bm::test::program_file(BM_PLATFORM_HELPER), "wait-stop 60", log);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read(log).find("ready") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(read(log).find("ready"), std::string::npos) << read(log);
  if (!bm::platform::interrupt(p)) {
    std::string why = bm::platform::last_error_text();
    bm::platform::kill_hard(p);
    bm::platform::wait_for(p);
    GTEST_SKIP() << "the system sends no Ctrl-Break to the program it started: " << why;
  }
  EXPECT_EQ(bm::platform::wait_for(p), 0) << read(log);
  EXPECT_NE(read(log).find("stopped at a safe point"), std::string::npos) << read(log);
}

}  // namespace
