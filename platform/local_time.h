// The calendar fields of a moment in this machine's time zone.
#pragma once
#include <ctime>

namespace bm::platform {

std::tm local_time(std::time_t t);

}  // namespace bm::platform
