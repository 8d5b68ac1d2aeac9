// A program the platform tests start beside them, doing what another run of ours would do:
//   platform_helper leave-folder BASE PREFIX   makes a private folder with a file in it and ends
//                                              without removing it, as a run that was killed
//   platform_helper wait-stop SECONDS          takes stop requests as the console does, says
//                                              "ready" and waits; a request is honoured at the
//                                              next safe point: exit 0, or 3 when none came
//   platform_helper console-text               writes a Chinese line as the console program does,
//                                              and the same bytes as they are, to look at on a
//                                              console of another code page
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/private_files.h"
#include "platform/stop_signals.h"
#include "platform/utf8.h"

namespace {

std::atomic<bool> stop_requested{false};
void on_stop() { stop_requested = true; }

int leave_folder(const std::string& base, const std::string& prefix) {
  std::string why;
  auto dir = bm::platform::make_private_folder(bm::platform::utf8_path(base), prefix, why);
  if (dir.empty()) {
    std::printf("no folder: %s\n", why.c_str());
    return 1;
  }
  std::FILE* f = bm::platform::create_private_file(dir / "stage-1.dat");
  if (!f) return 1;
  std::fclose(f);
  std::printf("%s\n", bm::platform::path_utf8(dir).c_str());
  std::fflush(stdout);
  std::_Exit(0);  // nothing cleaned up, nothing let go but what the system lets go
}

int wait_stop(int seconds) {
  bm::platform::route_stop_requests(&on_stop);
  std::printf("ready\n");
  std::fflush(stdout);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a step's work
    if (stop_requested) {                                           // the safe point after it
      std::printf("stopped at a safe point\n");
      return 0;
    }
  }
  std::printf("no stop request\n");
  return 3;
}

int console_text() {
  const std::string line = "中文：书店数据转移\n";
  bm::platform::write_text(stdout, (bm::platform::is_terminal(stdout) ? "console  " : "not a console  ") + line);
  std::fputs(("bytes as they are  " + line).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "leave-folder" && argc == 4) return leave_folder(argv[2], argv[3]);
  if (what == "wait-stop" && argc == 3) return wait_stop(std::atoi(argv[2]));
  if (what == "console-text") return console_text();
  std::fprintf(stderr, "usage: platform_helper leave-folder BASE PREFIX | wait-stop SECONDS | console-text\n");
  return 2;
}
