/*
 * Finds which step buttons switch the target's triggers off and on. Each action is classified by
 * its text. A text ending in exec dis_tr or exec en_tr counts, and so does the whole text of one
 * of the migrate trigger lists. A list is recognised by its marker, the first statement it holds
 * that the paired list lacks. trigger_steps puts a button in `off` when any of its actions
 * switches off. It puts a button in `on` when the last switching action is on. It adds the steps
 * the definition names and picks the button named to the technician.
 */
#include "converters/trigger_steps.h"

#include <algorithm>
#include <vector>

#include "migrate/trigger_lists.h"

namespace bm::converters {

namespace {

enum class Switch { None, Off, On };

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The first statement of `list` that `other` does not hold: it marks `list`, which is sent whole.
// (Both lists begin alike: the restore list leaves some triggers off.)
const std::string& marker(const std::vector<std::string>& list, const std::vector<std::string>& other) {
  // The static empty string lets the function return a reference in every case. It is returned
  // when every statement of `list` is also in `other`.
  static const std::string none;
  for (const auto& s : list)
    if (std::find(other.begin(), other.end(), s) == other.end()) return s;
  return none;
}

Switch of_text(const std::string& text) {
  // The match is on the end, so a longer text ending in the call still counts.
  if (ends_with(text, "exec dis_tr")) return Switch::Off;
  if (ends_with(text, "exec en_tr")) return Switch::On;
  // The markers are computed once, on the first call. Empty markers are skipped below, so they
  // never match.
  static const std::string markers[][2] = {
      {marker(migrate::trigger_switch_off_list(), migrate::trigger_restore_list()),
       marker(migrate::trigger_restore_list(), migrate::trigger_switch_off_list())},
      {marker(migrate::converter_trigger_switch_off_list(), migrate::converter_trigger_restore_list()),
       marker(migrate::converter_trigger_restore_list(), migrate::converter_trigger_switch_off_list())}};
  for (const auto& m : markers) {
    if (!m[0].empty() && text == m[0]) return Switch::Off;
    if (!m[1].empty() && text == m[1]) return Switch::On;
  }
  return Switch::None;
}

Switch of_action(const ConverterDefinition& d, const Action& a) {
  switch (a.kind) {
    case Action::Kind::Statement: return of_text(a.text);
    case Action::Kind::Command:
    case Action::Kind::GuardedCommand:
      for (const auto& c : d.commands) {
        // Only target-side commands count, and the first one with the name decides. Lines are
        // joined by newlines with no trailing newline.
        if (c.name != a.target || c.on_source) continue;
        std::string text;
        for (const auto& line : c.lines) text += (text.empty() ? "" : "\n") + line;
        return of_text(text);
      }
      return Switch::None;
    case Action::Kind::Custom: return of_text(a.target);  // a procedure call is named by its call
    case Action::Kind::Message: return Switch::None;
  }
  return Switch::None;
}

}  // namespace

TriggerSteps trigger_steps(const ConverterDefinition& d) {
  TriggerSteps t;
  for (const auto& [button, actions] : d.steps) {
    Switch last = Switch::None;
    for (const auto& a : actions) {
      Switch s = of_action(d, a);
      // A button whose actions switch off and then on lands in both sets.
      if (s == Switch::Off) t.off.insert(button);
      if (s != Switch::None) last = s;
    }
    if (last == Switch::On) t.on.insert(button);
  }
  if (!d.triggers_off_step.empty()) t.off.insert(d.triggers_off_step);
  if (!d.triggers_on_step.empty()) t.on.insert(d.triggers_on_step);
  // The button named to the technician: the definition's own, else the first in the window.
  std::string on = d.triggers_on_step;
  // Buttons are searched in window order. If the named button is not in the window, on_button
  // stays empty.
  for (const auto& b : d.window.buttons) {
    if (on.empty() && t.on.count(b.name)) on = b.name;
    if (b.name == on) {
      t.on_button = b.name;
      t.on_caption = b.caption;
      break;
    }
  }
  return t;
}

}  // namespace bm::converters
