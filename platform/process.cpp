/*
 * Starts other programs and reports this process's memory, with a Windows and a POSIX body for
 * each call. run_process waits for a command and gathers its merged output through a pipe.
 * start_background returns a Background that kill_hard, interrupt and wait_for act on until
 * wait_for clears it. Memory comes from the process counters on Windows and from /proc/self/status
 * on Linux.
 */
#include "platform/process.h"

#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <psapi.h>

#include "platform/utf8.h"
#else
#include <sys/resource.h>
#include <sys/types.h>
#include <csignal>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#endif

namespace bm::platform {

namespace {

// Reads until fread returns zero, at the end of the output or on an error.
std::string read_all(std::FILE* p) {
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return out;
}

}  // namespace

#ifdef _WIN32
ProcessRun run_process(const std::string& program, const std::string& arguments) {
  // cmd.exe drops the outermost quotes of its command: the whole line is quoted once more.
  std::wstring cmd = L"\"\"" + to_wide(program) + L"\" " + to_wide(arguments) + L" 2>&1\"";
  std::FILE* p = _wpopen(cmd.c_str(), L"rb");
  if (!p) throw std::runtime_error("cannot start " + program);
  ProcessRun r;
  r.output = read_all(p);
  r.exit_code = _pclose(p);
  return r;
}

Background start_background(const std::string& program, const std::string& arguments,
                            const std::string& output_file) {
  // Inheritable, so the child receives this handle as its standard output and error.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileW(to_wide(output_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + output_file);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + to_wide(program) + L"\" " + to_wide(arguments);
  // A group of its own, so that a Ctrl-Break sent to it reaches nothing else.
  BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                           &si, &pi);
  // The child holds its own inherited copy, so the parent's is closed whether or not the start
  // worked.
  CloseHandle(out);
  if (!ok) throw std::runtime_error("cannot start " + program);
  CloseHandle(pi.hThread);
  Background b;
  b.handle = pi.hProcess;
  b.id = pi.dwProcessId;
  return b;
}

void kill_hard(Background& p) {
  if (p.handle) TerminateProcess(static_cast<HANDLE>(p.handle), 137);
}

bool interrupt(Background& p) {
  // With CREATE_NEW_PROCESS_GROUP the group id equals the process id, so the id names the group.
  return p.handle && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(p.id)) != 0;
}

int wait_for(Background& p) {
  if (!p.handle) return -1;
  WaitForSingleObject(static_cast<HANDLE>(p.handle), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(static_cast<HANDLE>(p.handle), &code);
  CloseHandle(static_cast<HANDLE>(p.handle));
  p.handle = nullptr;
  // 137 is the code kill_hard gives, so a hard kill reads as -1.
  return code == 137 ? -1 : static_cast<int>(code);
}

std::string this_program() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A result equal to the buffer size means the name was cut off, so the buffer doubles and the
    // call repeats.
    if (n < name.size()) return from_wide(name.substr(0, n));
    name.resize(name.size() * 2);
  }
}

namespace {
PROCESS_MEMORY_COUNTERS memory_counters() {
  PROCESS_MEMORY_COUNTERS c{};
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c;
}
}  // namespace

long resident_memory_kb() { return static_cast<long>(memory_counters().WorkingSetSize / 1024); }
long peak_memory_kb() { return static_cast<long>(memory_counters().PeakWorkingSetSize / 1024); }
void reset_peak_memory() {}
#else
ProcessRun run_process(const std::string& program, const std::string& arguments) {
  std::string cmd = "\"" + program + "\" " + arguments + " 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot start " + program);
  ProcessRun r;
  r.output = read_all(p);
  int status = pclose(p);
  // A program ended by a signal has no exit status and reads as -1.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Background start_background(const std::string& program, const std::string& arguments,
                            const std::string& output_file) {
  Background b;
  b.pid = fork();
  if (b.pid < 0) throw std::runtime_error("cannot start " + program);
  if (b.pid == 0) {
    // exec makes the shell replace itself with the program, so the pid that kill_hard and
    // interrupt signal is the program's own.
    std::string cmd = "exec \"" + program + "\" " + arguments + " >\"" + output_file + "\" 2>&1";
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    // _exit skips the atexit handlers and stdio flushes copied from the parent when the shell
    // cannot be started.
    _exit(127);
  }
  return b;
}

void kill_hard(Background& p) {
  if (p.pid > 0) kill(p.pid, SIGKILL);
}

bool interrupt(Background& p) { return p.pid > 0 && kill(p.pid, SIGINT) == 0; }

int wait_for(Background& p) {
  if (p.pid <= 0) return -1;
  int status = 0;
  // Retries when a signal interrupts the wait; afterwards the pid is -1, so a second call returns
  // -1.
  while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
  }
  p.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string this_program() {
  char name[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", name, sizeof name);
  // readlink writes no terminator, so the returned length bounds the string; on failure the result
  // is empty.
  return n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string();
}

namespace {
// A "Vm...:" line of /proc/self/status in kB; -1 where there is none.
long status_kb(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  // std::atol skips the spaces after the field name and stops at the unit, so "VmRSS:   1234 kB"
  // gives 1234.
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::char_traits<char>::length(field));
  return -1;
}
}  // namespace

long resident_memory_kb() { return status_kb("VmRSS:"); }
long peak_memory_kb() {
  if (long kb = status_kb("VmHWM:"); kb >= 0) return kb;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Without that line, the maximum resident size that getrusage reports is used, which is in kB on
  // Linux.
  return u.ru_maxrss;
}
// Writing 5 to clear_refs resets the VmHWM peak to the current resident size.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }
#endif

}  // namespace bm::platform
