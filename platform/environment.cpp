/*
 * Reads and sets environment variables as UTF-8. On Windows this goes through the wide-character
 * CRT calls, with the text converted both ways; elsewhere the narrow calls pass the bytes through
 * unchanged.
 */
#include "platform/environment.h"

#include <cstdlib>

#ifdef _WIN32
#include "platform/utf8.h"
#endif

namespace bm::platform {

#ifdef _WIN32
std::optional<std::string> environment_variable(const std::string& name) {
  const wchar_t* value = _wgetenv(to_wide(name).c_str());
  if (!value) return std::nullopt;
  return from_wide(value);
}

void set_environment_variable(const std::string& name, const std::string& value) {
  _wputenv_s(to_wide(name).c_str(), to_wide(value).c_str());
}
#else
std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

void set_environment_variable(const std::string& name, const std::string& value) {
  // An empty value removes the variable instead of storing an empty string, as the Windows call
  // does.
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}
#endif

}  // namespace bm::platform
