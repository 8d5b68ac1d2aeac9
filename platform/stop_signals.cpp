#include "platform/stop_signals.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <initializer_list>
#endif

namespace bm::platform {

namespace {
void (*stop_handler)() = nullptr;
}  // namespace

#ifdef _WIN32
namespace {
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (stop_handler) stop_handler();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process when this returns, or at its own deadline (5 seconds for a
      // closed console window): this waits, so that every moment until then goes to reaching the
      // next safe point, and a program that gets there in time ends by itself.
      if (stop_handler) stop_handler();
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}
}  // namespace

void route_stop_requests(void (*on_stop)()) {
  stop_handler = on_stop;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}
#else
namespace {
void on_signal(int) {
  if (stop_handler) stop_handler();
}
}  // namespace

void route_stop_requests(void (*on_stop)()) {
  stop_handler = on_stop;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  // A system call the signal interrupts goes on: the engine's file and lock calls are not ready
  // for EINTR, and the stop is honoured at the next safe point anyway.
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}
#endif

}  // namespace bm::platform
