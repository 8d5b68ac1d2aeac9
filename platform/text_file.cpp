/*
 * Writes a whole byte string to a file, which is created anew or emptied first. The result is the
 * system's reason for the first failure, or empty text when every step succeeded.
 */
#include "platform/text_file.h"

#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#else
#include <cstdio>
#endif

namespace bm::platform {

#ifdef _WIN32
std::string write_file(const std::filesystem::path& path, const std::string& bytes) {
  // CREATE_ALWAYS empties an existing file; share mode 0 keeps others from opening it until the
  // handle closes.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error_text();
  size_t done = 0;
  std::string why;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit length, so data is written in chunks of at most 1 GiB: 3 GiB goes
    // in three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30)), written = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
      why = last_error_text();
      break;
    }
    done += written;
  }
  // A failure to close counts only when no write failed earlier, so the first reason is the one
  // reported.
  if (!CloseHandle(h) && why.empty()) why = last_error_text();
  return why;
}
#else
std::string write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return last_error_text();
  std::string why;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) why = last_error_text();
  // fclose flushes buffered data, so a failure there can still mean the content did not reach the
  // file.
  if (std::fclose(f) != 0 && why.empty()) why = last_error_text();
  return why;
}
#endif

}  // namespace bm::platform
