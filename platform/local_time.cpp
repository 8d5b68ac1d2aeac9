/*
 * Fills its own struct through each platform's reentrant call, not localtime's shared one.
 */
#include "platform/local_time.h"

namespace bm::platform {

std::tm local_time(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

}  // namespace bm::platform
