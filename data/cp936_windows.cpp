/*
 * Converts whole strings between UTF-16 and code page 936 with the Windows calls, failing rather
 * than substituting.
 */
#include <windows.h>

#include "data/cp936.h"

namespace bm::data::cp936 {

bool decode(const std::string& bytes, std::u16string& out) {
  // An empty input would make the Windows call return 0, which reads as failure, so it is answered
  // here.
  if (bytes.empty()) return out.clear(), true;
  out.resize(bytes.size());
  int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                              reinterpret_cast<wchar_t*>(out.data()), static_cast<int>(out.size()));
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  return true;
}

bool encode(const std::u16string& text, std::string& out) {
  if (text.empty()) return out.clear(), true;
  // Each UTF-16 unit becomes at most two bytes in this double-byte code page.
  out.resize(text.size() * 2);
  BOOL substituted = FALSE;
  int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t*>(text.data()),
                              static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()), nullptr,
                              &substituted);
  // WC_NO_BEST_FIT_CHARS makes an unmapped character set `substituted` instead of silently turning
  // into a look-alike.
  if (n <= 0 || substituted) return false;
  out.resize(static_cast<size_t>(n));
  return true;
}

}  // namespace bm::data::cp936
