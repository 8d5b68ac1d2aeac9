#include "tests/support/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8.h"
#else
#include <sys/wait.h>
#endif

namespace bm::test {

#ifdef _WIN32
ProgramRun run_program(const std::string& program, const std::string& args) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::filesystem::path exe = std::filesystem::path(self).parent_path() / std::filesystem::path(program).filename();
  // cmd.exe drops the outermost quotes of its command: the whole line is quoted once more.
  std::wstring cmd = L"\"\"" + exe.wstring() + L"\" " + platform::to_wide(args) + L" 2>&1\"";
  FILE* p = _wpopen(cmd.c_str(), L"rb");
  if (!p) throw std::runtime_error("cannot start " + program);
  ProgramRun r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.code = _pclose(p);
  return r;
}

void set_environment(const std::string& name, const std::string& value) {
  _wputenv_s(platform::to_wide(name).c_str(), platform::to_wide(value).c_str());
}
#else
ProgramRun run_program(const std::string& program, const std::string& args) {
  std::string cmd = program + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot start " + program);
  ProgramRun r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void set_environment(const std::string& name, const std::string& value) {
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}
#endif

}  // namespace bm::test
