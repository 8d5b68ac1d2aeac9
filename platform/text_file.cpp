#include "platform/text_file.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>

#include "platform/utf8.h"
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace bm::platform {

#ifdef _WIN32
namespace {
std::string last_error_text() {
  DWORD code = GetLastError();
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = text ? from_wide(text) : "error " + std::to_string(code);
  LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}
}  // namespace

std::string write_file(const std::filesystem::path& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error_text();
  size_t done = 0;
  std::string why;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30)), written = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
      why = last_error_text();
      break;
    }
    done += written;
  }
  if (!CloseHandle(h) && why.empty()) why = last_error_text();
  return why;
}
#else
std::string write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::strerror(errno);
  std::string why;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) why = std::strerror(errno);
  if (std::fclose(f) != 0 && why.empty()) why = std::strerror(errno);
  return why;
}
#endif

}  // namespace bm::platform
