/*
 * Turns a system error code into UTF-8 text: FormatMessageW on Windows, strerror elsewhere.
 * last_error_text applies it to the calling thread's own last error.
 */
#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8.h"
#else
#include <cerrno>
#include <cstring>
#endif

namespace bm::platform {

#ifdef _WIN32
std::string system_error_text(long code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When the system has no text for the code, the message falls back to "error " followed by the
  // number.
  std::string out = text ? from_wide(text) : "error " + std::to_string(code);
  LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string last_error_text() { return system_error_text(static_cast<long>(GetLastError())); }
#else
std::string system_error_text(long code) { return std::strerror(static_cast<int>(code)); }

std::string last_error_text() { return system_error_text(errno); }
#endif

}  // namespace bm::platform
