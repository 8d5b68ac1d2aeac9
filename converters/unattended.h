// What an unattended run of a converter window presses when it is not told which buttons: the
// step buttons of a technician's normal run in caption order, and the table boxes; never the
// connect and file buttons, hidden or disabled buttons, a button pressed only when needed
// (ButtonDef::optional) nor a box that changes what a step does (WindowDef::optional_boxes).
#pragma once
#include <set>
#include <string>
#include <vector>

#include "converters/definition.h"

namespace bm::converters {

// The buttons, in caption order (the execute button among them).
std::vector<const ButtonDef*> unattended_buttons(const WindowDef& window);
// The boxes ticked.
std::set<std::string> unattended_boxes(const WindowDef& window);
// The enabled buttons left out because they are pressed only when needed.
std::vector<const ButtonDef*> optional_buttons(const WindowDef& window);

}  // namespace bm::converters
