/*
 * Checks a definition before its data module is built. `data_module_problems` gives one readable
 * line per problem in steps, jobs, mapping lines, reads and the execute order.
 * `definition_problems` adds the window's buttons and boxes. `check_definition`, called by the
 * module's constructor, throws one DbError listing every data-module problem but none of the
 * window problems.
 */
#include "converters/definition_check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "converters/button_names.h"
#include "converters/tables_read.h"
#include "data/error.h"
#include "migrate/standard_copy_plan.h"

namespace bm::converters {

namespace {

std::string upper(std::string s) {
  // The cast to unsigned char keeps `toupper` defined for bytes above 127. In the default C locale
  // only ASCII letters change.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Jobs 1 to 35 write the same table in every data module; 27 is the second job on ARP_RECEDETAIL.
const std::map<int, std::string>& fixed_destinations() {
  // Built once: standard jobs numbered up to 35 map to their upper-cased table. Job 27 is then set
  // to ARP_RECEDETAIL, whatever the standard plan gives it. Both sides are upper-cased, so the
  // later comparison ignores case.
  static const std::map<int, std::string> tables = [] {
    std::map<int, std::string> t;
    for (const auto& j : migrate::standard_copy_jobs())
      if (j.number <= 35) t[j.number] = upper(j.table);  // later numbers are each module's own
    t[27] = "ARP_RECEDETAIL";
    return t;
  }();
  return tables;
}

void check_actions(const ConverterDefinition& d, const std::string& where, const std::vector<Action>& actions,
                   std::vector<std::string>& out) {
  // The name sets are rebuilt on every call, once per button. A query listed on both sides counts
  // once.
  std::set<std::string> queries(d.source_queries.begin(), d.source_queries.end());
  queries.insert(d.target_queries.begin(), d.target_queries.end());
  std::set<std::string> commands;
  for (const auto& c : d.commands) commands.insert(c.name);
  for (const auto& a : actions) {
    switch (a.kind) {
      case Action::Kind::Statement:
        if (!queries.count(a.target)) out.push_back(where + ": no work query " + a.target + " for \"" + a.text + "\"");
        break;
      case Action::Kind::Command:
      case Action::Kind::GuardedCommand:
        if (!commands.count(a.target)) out.push_back(where + ": no command object " + a.target);
        break;
      case Action::Kind::Custom:
        if (!d.custom.count(a.target)) out.push_back(where + ": no custom step " + a.target);
        break;
      // Messages name no object, so nothing is checked.
      case Action::Kind::Message: break;
    }
  }
}

}  // namespace

std::vector<std::string> data_module_problems(const ConverterDefinition& d) {
  std::vector<std::string> out;
  for (const auto& [button, actions] : d.steps) {
    // A step keyed by a connect or execute name is reported, and its actions are still checked.
    if (names::is_data_module_operation(button)) out.push_back(button + ": a step for a connect or execute button");
    check_actions(d, button, actions, out);
  }

  // The steps the report after the copy waits for.
  if (!d.steps.empty()) {
    // Both names are checked only when the definition has steps. An empty `last_data_step` stands
    // for btnEnd, which need not exist.
    if (!d.last_data_step.empty() && !d.steps.count(d.last_data_step))
      out.push_back("last data step " + d.last_data_step + " is no step");
    if (!d.counter_repair_step.empty() && !d.steps.count(d.counter_repair_step))
      out.push_back("counter repair step " + d.counter_repair_step + " is no step");
  }

  std::set<int> jobs;
  for (const auto& j : d.jobs) {
    std::string name = "BatchMove" + std::to_string(j.number);
    // A duplicate number is reported and still checked for its table and mapping lines.
    if (!jobs.insert(j.number).second) out.push_back(name + ": declared twice");
    auto fixed = fixed_destinations().find(j.number);
    if (fixed != fixed_destinations().end() && upper(j.table) != fixed->second)
      out.push_back(name + ": writes " + j.table + ", not " + fixed->second);
    // A line needs an '=' at neither end: "NAME=src" passes, while "NAME=", "=src" and "NAME"
    // fail. An empty line fails at `find`, and `||` stops before `front()` is reached.
    for (const auto& m : j.mappings)
      if (m.find('=') == std::string::npos || m.front() == '=' || m.back() == '=')
        out.push_back(name + ": mapping line \"" + m + "\" is not dest=src");
  }
  // The report counts or names every table a job reads, or a table read only there is called
  // unread and a loss in it goes unseen.
  for (auto& p : unlisted_reads(d)) out.push_back(std::move(p));
  // Checked against the numbers collected above, so an execute box can run only declared jobs.
  for (const auto& box : d.execute_order)
    for (const auto& jm : box.jobs)
      if (!jobs.count(jm.job))
        out.push_back("执  行: " + box.checkbox + " runs BatchMove" + std::to_string(jm.job) + ", which is not declared");
  return out;
}

std::vector<std::string> definition_problems(const ConverterDefinition& d) {
  std::vector<std::string> out = data_module_problems(d);
  std::set<std::string> buttons;
  // Names that are module operations are exempt: they never need a window button.
  for (const auto& b : d.window.buttons) buttons.insert(b.name);
  for (const auto& [button, actions] : d.steps)
    if (!names::is_data_module_operation(button) && !buttons.count(button))
      out.push_back(button + ": a step for a button the window does not have");
  std::set<std::string> boxes;
  // Boxes come from `window.groups` only, so an execute box must be on the window even where
  // `box_caption` would fall back to the catalogue.
  for (const auto& g : d.window.groups)
    for (const auto& b : g.boxes) boxes.insert(b.name);
  for (const auto& box : d.execute_order)
    if (!boxes.count(box.checkbox)) out.push_back("执  行: no check box " + box.checkbox + " on the window");
  return out;
}

void check_definition(const ConverterDefinition& d) {
  std::vector<std::string> problems = data_module_problems(d);
  if (problems.empty()) return;
  // Example text: the module class, "the definition cannot run:", then one indented line per
  // problem such as "BatchMove3: declared twice".
  std::string text = d.dm_class + ": the definition cannot run:";
  for (const auto& p : problems) text += "\n  " + p;
  throw data::DbError(text);
}

}  // namespace bm::converters
