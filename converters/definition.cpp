/*
 * Builders for the Action values that definitions list as button steps. Each builder sets the kind
 * and the fields that kind reads, leaving the rest at their defaults. The file also builds the
 * check-box catalogue once from the copy tab's boxes, and finds a converter by its code.
 */
#include "converters/definition.h"

#include "migrate/standard_copy_plan.h"

namespace bm::converters {

namespace {
// Statement actions share this filler for helper, work-query name and text, so the four public
// builders differ only in the helper.
Action statement_action(Helper h, const std::string& query, const std::string& text) {
  Action a;
  a.kind = Action::Kind::Statement;
  a.helper = h;
  a.target = query;
  a.text = text;
  return a;
}
}  // namespace

Action exec_show(const std::string& q, const std::string& s) { return statement_action(Helper::ExecShow, q, s); }
Action exec_quiet(const std::string& q, const std::string& s) { return statement_action(Helper::ExecQuiet, q, s); }
Action open_quiet(const std::string& q, const std::string& s) { return statement_action(Helper::OpenQuiet, q, s); }
Action open_show(const std::string& q, const std::string& s) { return statement_action(Helper::OpenShow, q, s); }

Action command(const std::string& name) {
  Action a;
  a.kind = Action::Kind::Command;
  a.target = name;
  return a;
}
Action guarded_command(const std::string& name) {
  Action a;
  a.kind = Action::Kind::GuardedCommand;
  a.target = name;
  return a;
}
Action message(const std::string& text) {
  Action a;
  a.kind = Action::Kind::Message;
  a.text = text;
  return a;
}
// `run_actions` leaves this message out when a shown statement failed since the previous message.
Action done_message(const std::string& text) {
  Action a = message(text);
  a.after_success = true;
  return a;
}
Action custom(const std::string& name) {
  Action a;
  a.kind = Action::Kind::Custom;
  a.target = name;
  return a;
}

// One Statement action per text, in list order; an empty list gives no actions.
std::vector<Action> statements(Helper helper, const std::string& query, const std::vector<std::string>& list) {
  std::vector<Action> out;
  for (const auto& s : list) out.push_back(statement_action(helper, query, s));
  return out;
}

const std::vector<CheckBoxGroupDef>& check_box_catalogue() {
  // The boxes of the main window's copy tab, and the classification box of the converters.
  static const std::vector<CheckBoxGroupDef> groups = [] {
    std::vector<CheckBoxGroupDef> out;
    for (const auto& g : migrate::copy_tab_check_boxes()) {
      CheckBoxGroupDef group{g.caption, {}};
      for (const auto& b : g.boxes)
        if (!b.copy_tab_only) group.boxes.push_back({b.name, b.caption});
      out.push_back(std::move(group));
    }
    out.front().boxes.push_back({"cbxpub_dict", "统计分类"});
    return out;
  }();
  return groups;
}

const ConverterDefinition* find_converter(const std::string& code) {
  // The first converter whose code matches exactly wins; null when none does.
  for (const auto* c : all_converters())
    if (c->code == code) return c;
  return nullptr;
}

}  // namespace bm::converters
