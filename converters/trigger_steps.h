// Which steps of a converter switch the target's triggers off and which switch them on again,
// read from what the steps send: "exec dis_tr" / "exec en_tr" (as a statement, a command object
// or a procedure call), or one of the ALTER TRIGGER lists. The definition's own
// triggers_off_step and triggers_on_step count as well.
#pragma once
#include <set>
#include <string>

#include "converters/definition.h"

namespace bm::converters {

struct TriggerSteps {
  // Buttons whose step switches the triggers off somewhere in it.
  std::set<std::string> off;
  // Buttons whose step leaves them on: its last switch is one that switches them on.
  std::set<std::string> on;
  // The button to press to switch them on again, and its caption; empty when no step does.
  std::string on_button, on_caption;
};
TriggerSteps trigger_steps(const ConverterDefinition& d);

}  // namespace bm::converters
