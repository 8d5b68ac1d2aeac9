/*
 * Chooses what an unattended run presses: pressable drops hidden, disabled, connect and open-file
 * buttons, and the two button lists split the rest on ButtonDef::optional, each keeping the
 * window's button order.
 */
#include "converters/unattended.h"

#include "converters/button_names.h"

namespace bm::converters {

namespace {
bool pressable(const ButtonDef& b) {
  return b.visible && b.enabled && !names::is_connect(b.name) && b.name != names::kOpenSource &&
         b.name != names::kOpenTarget;
}
}  // namespace

std::vector<const ButtonDef*> unattended_buttons(const WindowDef& window) {
  std::vector<const ButtonDef*> out;
  for (const auto& b : window.buttons)
    if (pressable(b) && !b.optional) out.push_back(&b);
  return out;
}

// A box is ticked only when it is enabled and not in optional_boxes; std::set returns the names
// sorted.
std::set<std::string> unattended_boxes(const WindowDef& window) {
  std::set<std::string> out;
  for (const auto& b : window.enabled_boxes)
    if (!window.optional_boxes.count(b)) out.insert(b);
  return out;
}

std::vector<const ButtonDef*> optional_buttons(const WindowDef& window) {
  std::vector<const ButtonDef*> out;
  for (const auto& b : window.buttons)
    if (pressable(b) && b.optional) out.push_back(&b);
  return out;
}

}  // namespace bm::converters
