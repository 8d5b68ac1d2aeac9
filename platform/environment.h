// Environment variables as UTF-8 (on Windows the narrow forms use the ANSI code page).
#pragma once
#include <optional>
#include <string>

namespace bm::platform {

// The value of a variable; nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);
// Sets a variable for this process and the programs it starts; an empty value removes it.
void set_environment_variable(const std::string& name, const std::string& value);

}  // namespace bm::platform
