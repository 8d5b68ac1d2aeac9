/*
 * Gives the rest of the program its command arguments in UTF-8 and writes UTF-8 text to the
 * console. On Windows, the arguments are rebuilt from the wide command line, the console output
 * code page is UTF-8 for the run, and text bound for a console goes out as UTF-16 through
 * WriteConsoleW. On other systems, arguments and writes pass through unchanged, and
 * prepare_console does nothing.
 */
#include "platform/console.h"

#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/utf8.h"
#else
#include <unistd.h>
#endif

namespace bm::platform {

#ifdef _WIN32
std::vector<std::string> command_arguments(int, char**) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> args;
  // Entry 0 is the program itself and is skipped.
  for (int i = 1; wide && i < n; ++i) args.push_back(from_wide(wide[i]));
  LocalFree(wide);
  return args;
}

namespace {
UINT code_page_before = 0;
void restore_code_page() {
  std::fflush(nullptr);  // what is still buffered is UTF-8 too
  SetConsoleOutputCP(code_page_before);
}
}  // namespace

void prepare_console() {
  // The console keeps its code page after the program ends: the one it had comes back then.
  code_page_before = GetConsoleOutputCP();
  // A value of 0 means there is no console. The old page is restored at exit only when the switch
  // actually happened.
  if (code_page_before != 0 && code_page_before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
    std::atexit(restore_code_page);
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    // This turns on escape sequences where the handle is a console. A redirected handle fails
    // GetConsoleMode and is left alone.
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode))
      SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void write_text(std::FILE* stream, const std::string& utf8) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    std::fflush(stream);  // what the C library still holds comes first
    std::wstring wide = to_wide(utf8);
    const wchar_t* at = wide.data();
    size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      DWORD chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
      // On a failed write, the rest of the text is dropped.
      if (!WriteConsoleW(h, at, chunk, &written, nullptr) || written == 0) break;
      at += written;
      left -= written;
    }
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}
#else
std::vector<std::string> command_arguments(int argc, char** argv) {
  // argc 0 gives an empty list. Otherwise every argument after the program name is included.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void prepare_console() {}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void write_text(std::FILE* stream, const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream); }
#endif

}  // namespace bm::platform
