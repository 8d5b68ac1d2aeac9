/*
 * Converts between the program's UTF-8 text and the forms the system wants. On Windows that means
 * UTF-16 strings and paths; elsewhere paths keep their bytes. A separate call switches the C
 * library's character set to UTF-8 where it is not already.
 */
#include "platform/utf8.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>

#include <clocale>
#include <cstring>
#endif

namespace bm::platform {

#ifdef _WIN32
std::wstring to_wide(const std::string& utf8) {
  // Returns early on empty input, so no conversion call is made with a length of zero.
  if (utf8.empty()) return {};
  // The first call, with no buffer, returns the length; the second fills a string of exactly that
  // size.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string from_wide(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::filesystem::path utf8_path(const std::string& utf8) { return std::filesystem::path(to_wide(utf8)); }
std::string path_utf8(const std::filesystem::path& path) {
  std::filesystem::path preferred = path;
  // make_preferred turns each "/" into "\", so "D:/shop" joined with "file" prints as
  // "D:\shop\file".
  preferred.make_preferred();
  return from_wide(preferred.wstring());
}

void use_utf8_c_library_text() {}
#else
std::filesystem::path utf8_path(const std::string& utf8) { return std::filesystem::path(utf8); }
std::string path_utf8(const std::filesystem::path& path) { return path.string(); }

void use_utf8_c_library_text() {
  // nl_langinfo names the character set of the current LC_CTYPE; when it is already UTF-8, nothing
  // changes.
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
  // Only LC_CTYPE is set, first to C.UTF-8 and then to en_US.UTF-8; if neither exists, the locale
  // stays as it was.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}
#endif

}  // namespace bm::platform
