// The system's own words for why a call failed, as UTF-8, for messages that say why.
#pragma once
#include <string>

namespace bm::platform {

// The text of a system error number: on Windows a system or Winsock code (GetLastError,
// WSAGetLastError, a registry call's result) in the system's language; elsewhere an errno value.
std::string system_error_text(long code);

// The text of the calling thread's last system error (GetLastError on Windows, errno elsewhere).
std::string last_error_text();

}  // namespace bm::platform
