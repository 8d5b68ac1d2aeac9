/*
 * Turns typed text into 32-bit whole numbers and TCP ports, and reads or writes the PortNumber
 * value of one registry key through a RegistryStore.
 */
#include "platform/rdp_port.h"

#include <limits>
#include <stdexcept>

#include "platform/registry_store.h"

namespace bm::platform {

int32_t to_whole_number(const std::string& text) {
  auto invalid = [&] { return std::invalid_argument("'" + text + "' 不是有效的整数"); };
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) throw invalid();
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') throw invalid();
    value = value * 10 + (text[i] - '0');
    // The check runs at each digit, so the 64-bit value never overflows. The limit is one above
    // the 32-bit maximum, so "-2147483648" survives until the sign is applied and the final range
    // check.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) throw invalid();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) throw invalid();
  return static_cast<int32_t>(value);
}

int32_t to_port_number(const std::string& text) {
  int32_t port = to_whole_number(text);
  if (port < 1 || port > 65535)
    throw std::invalid_argument("'" + text + "' 不是有效的端口号(1 到 65535)");
  return port;
}

std::string read_port(RegistryStore& registry, const char* key) {
  auto k = registry.open_key(key);
  return std::to_string(k->read_integer(kPortValue));
}

void write_port(RegistryStore& registry, const char* key, const std::string& typed) {
  auto k = registry.open_key(key);
  // has_value decides first: a key without the value gets 3389, and the typed text is never
  // parsed.
  k->write_integer(kPortValue, k->has_value(kPortValue) ? to_port_number(typed) : kDefaultRdpPort);
}

}  // namespace bm::platform
