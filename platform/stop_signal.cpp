#include "platform/stop_signal.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace bm::platform {

namespace {

std::atomic<bool> g_stop{false};

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD) {
  g_stop = true;
  return TRUE;
}
#else
extern "C" void on_signal(int) { g_stop = true; }
#endif

}  // namespace

void catch_stop_signals() {
#ifdef _WIN32
  SetConsoleCtrlHandler(on_console_event, TRUE);
#else
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A client that goes away while rows are sent must not end the server.
  signal(SIGPIPE, SIG_IGN);
#endif
}

bool stop_signalled() { return g_stop; }

}  // namespace bm::platform
