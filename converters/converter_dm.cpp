/*
 * The data module is built from one definition and then answers the window's presses. `press`
 * sends the two connect buttons and execute to the module's own operations and every other name to
 * `run_step`. Connecting the source empties the ledger and the last report. `execute` runs the
 * ticked boxes' jobs as one copy step, whose report callback keeps the report in `copy_report`.
 * After the final data step, `run_step` checks that report again against the target as it is then.
 * The `counters_repaired` flag and the trigger state follow the steps as they run.
 */
#include "converters/converter_dm.h"

#include "workflow/copy_record.h"

#include "converters/button_names.h"
#include "converters/definition_check.h"
#include "data/batch_move_pairing.h"
#include "data/helpers.h"
#include "data/same_database.h"
#include "migrate/target_guard.h"
#include "reconcile/report_text.h"

namespace bm::converters {

using data::DbError;

// Each job's objects are named by its number: job 7 gives btQuery7 on the source, Table7 writing
// `d.table` on the target, and BatchMove7 joining them.
ConverterDM::Job::Job(const JobDef& d, data::Connection& src, data::Connection& dst,
                      const ConverterDefinition& conv)
    : def(&d),
      btQuery("btQuery" + std::to_string(d.number), src),
      table("Table" + std::to_string(d.number), dst, d.table),
      move("BatchMove" + std::to_string(d.number)) {
  btQuery.set_sql(d.source_sql);
  move.source = &btQuery;
  move.destination = &table;
  // The job's own mode and abort option win when set, else the definition's. The single abort
  // value sets both abort switches, so they are never apart.
  move.mode = d.mode.value_or(conv.mode);
  bool abort = d.abort_switches.value_or(conv.abort_switches);
  move.abort_on_key_violation = abort;
  move.abort_on_problem = abort;
}

namespace {
// An MSSQL connection always gets the full server list of its designed name. Any other kind gets
// the short or the full file list, as `short_list` says.
std::vector<std::string> designed_list(const ConnectionDef& c) {
  if (c.kind == data::DriverKind::MSSQL) return data::profiles::full_server_list(c.designed);
  return c.short_list ? data::profiles::short_file_list(c.designed) : data::profiles::full_file_list(c.designed);
}
}  // namespace

// The comma expression runs `check_definition` before `definition` is bound, so a definition with
// problems throws before any connection is built. `triggers` reads `trigger_switches`, which works
// only because `trigger_switches` is declared before it.
ConverterDM::ConverterDM(const ConverterDefinition& def, data::MessagePort& p)
    : definition((check_definition(def), def)),
      port(&p),
      source(def.source.name, def.source.kind, designed_list(def.source)),
      target(def.target.name, def.target.kind, designed_list(def.target)),
      trigger_switches(trigger_steps(def)),
      triggers(trigger_switches.on_caption) {
  // Source and target queries share one map. A name listed on both sides ends up on the target,
  // because the second loop's assignment replaces the first.
  for (const auto& q : def.source_queries) queries_[q] = std::make_unique<data::Query>(q, source);
  for (const auto& q : def.target_queries) queries_[q] = std::make_unique<data::Query>(q, target);
  for (const auto& c : def.commands)
    commands_[c.name] = std::make_unique<data::Command>(c.name, c.on_source ? source : target, c.lines);
  // A number declared twice never reaches this loop, since `check_definition` throws on it.
  for (const auto& j : def.jobs) jobs_[j.number] = std::make_unique<Job>(j, source, target, def);
  target.set_copy_target(true);
}

// The three lookups throw a DbError naming the module class instead of returning null, so an
// unknown name in a step ends that step with this error.
data::Query& ConverterDM::query(const std::string& name) {
  auto it = queries_.find(name);
  if (it == queries_.end()) throw DbError(definition.dm_class + ": no work query " + name);
  return *it->second;
}

data::Command& ConverterDM::command(const std::string& name) {
  auto it = commands_.find(name);
  if (it == commands_.end()) throw DbError(definition.dm_class + ": no command object " + name);
  return *it->second;
}

ConverterDM::Job& ConverterDM::job(int number) {
  auto it = jobs_.find(number);
  if (it == jobs_.end()) throw DbError(definition.dm_class + ": no copy job BatchMove" + std::to_string(number));
  return *it->second;
}

bool ConverterDM::connect_source(const std::string& field_text) {
  ledger.clear();  // another source: the jobs so far no longer account for it
  // Without a report, `recheck_report` does nothing until the next execute.
  copy_report.reset();
  try {
    source.close();
    // Only `RebuildFromField` takes the field text, also kept in `source_name`. `DesignedOnly`
    // reopens the designed profile and leaves `source_name` as it was.
    if (definition.source_connect == SourceConnect::RebuildFromField) {
      source_name = field_text;
      if (source.kind() == data::DriverKind::MSSQL)
        source.rebuild_server_profile(source_name);
      else
        source.rebuild_file_profile(source_name);
    }
    source.open();
  } catch (const DbError& e) {
    port->info("源连接失败");
    port->log(std::string("源连接失败的原因: ") + e.what());
    return false;
  }
  // The same-database check runs only when the target is already open. On a refusal the source
  // just opened is closed again, so both connections never stay on one database.
  if (target.connected() && migrate::refuse_same_database(*port, source, target)) {
    source.close();
    return false;
  }
  port->info("源数据库ok");
  return true;
}

// Unlike `connect_source`, a new target keeps the ledger and the last report.
bool ConverterDM::connect_target(const std::string& field_text) {
  try {
    target.close();
    // Rebuilt from the field: the file or server profile of the target's driver kind.
    if (definition.target_connect == TargetConnect::RebuildFromField) {
      if (target.kind() == data::DriverKind::MSSQL)
        target.rebuild_server_profile(field_text);
      else
        target.rebuild_file_profile(field_text);
    }
    target.open();
  } catch (const DbError& e) {
    port->info("目标连接失败");
    port->log(std::string("目标连接失败的原因: ") + e.what());
    return false;
  }
  if (source.connected() && migrate::refuse_same_database(*port, source, target)) {
    target.close();
    return false;
  }
  port->info("目标数据库ok");
  // What a run killed half-way left in this target is put right now, and said.
  try {
    workflow::recover_interrupted_copy(target, *port);
  } catch (const DbError& e) {
    port->log(std::string("检查上次复制是否中断时出错: ") + e.what());
  }
  return true;
}

// The mappings are copied again from the definition, and the fields set by steps are filtered
// again for this job's table, on every call. A job run twice therefore starts from the same lists.
// The StepJob points at the job's own move, which lives as long as the module.
workflow::StepJob ConverterDM::step_job(int number, const std::string& message, const std::string& caption) {
  Job& j = job(number);
  j.move.mappings = j.def->mappings;
  j.move.set_by_steps.clear();
  for (const auto& f : definition.set_by_steps)
    if (data::same_name(f.table, j.def->table)) j.move.set_by_steps.push_back(f);
  workflow::StepJob s;
  s.move = &j.move;
  s.source_sql = j.def->source_sql;
  s.feed = j.def->feed;
  s.message = message;
  s.caption = caption;
  s.source_may_lack = j.def->source_may_lack;
  return s;
}

workflow::CopyStep ConverterDM::copy_step() {
  // The braces fill the step's fields in declaration order. The report callback sets
  // `counters_repaired` to false, because a new copy has not yet been through the repair step. It
  // keeps the report for `recheck_report`.
  workflow::CopyStep step{*port, target, ledger, reject_log_dir, false, {}, {}, &rows_left_out};
  step.report = [this](uint64_t press) {
    counters_repaired = false;
    copy_report = report_copy(press);
    return *copy_report;
  };
  return step;
}

// A single job outside execute gets a fresh copy step built like execute's, so it writes to the
// same ledger and counter.
void ConverterDM::run_job(int number, const std::string& message, const std::string& caption) {
  workflow::CopyStep step = copy_step();
  workflow::run_one_job(step, step_job(number, message, caption));
}

namespace {
// The caption of a check box of the window, as the progress of its jobs names them.
std::string box_caption(const ConverterDefinition& d, const std::string& box) {
  // A window that lists no groups falls back to the shared catalogue. A box found in neither gives
  // an empty caption.
  for (const auto& g : d.window.groups.empty() ? check_box_catalogue() : d.window.groups)
    for (const auto& c : g.boxes)
      if (c.name == box) return c.caption;
  return {};
}
}  // namespace

bool ConverterDM::execute(const std::set<std::string>& ticked) {
  // The refusal comes before either connection is opened. `open` may throw a DbError out of the
  // press.
  if (migrate::refuse_same_database(*port, source, target)) return false;
  source.open();
  target.open();
  std::vector<workflow::StepJob> jobs;
  // Jobs follow `execute_order`, not the order of ticking: with A before B in that order, ticking
  // B then A still runs A's jobs first. With no box ticked, an empty list still goes to the copy
  // step.
  for (const auto& box : definition.execute_order) {
    if (!ticked.count(box.checkbox)) continue;
    std::string caption = box_caption(definition, box.checkbox);
    for (const auto& jm : box.jobs) jobs.push_back(step_job(jm.job, jm.message, caption));
  }
  workflow::CopyStep step = copy_step();
  workflow::run_copy_step(step, jobs);
  return true;
}

namespace {
// The pointer points into the window's button list; null when no button has that name.
const ButtonDef* find_button(const WindowDef& w, const std::string& name) {
  for (const auto& b : w.buttons)
    if (b.name == name) return &b;
  return nullptr;
}
}  // namespace

// The input points at the ledger's runs and at both connections, so the report covers every job
// since the source was connected. It lists every declared job as planned, whether or not its box
// was ticked.
reconcile::Report ConverterDM::report_copy(uint64_t press) {
  reconcile::ReportInput in;
  in.title = definition.window.caption;
  in.runs = &ledger.runs();
  for (const auto& j : definition.jobs)
    in.planned.push_back({"BatchMove" + std::to_string(j.number), j.table, j.feed});
  in.kept = definition.kept;
  in.source = &source;
  in.target = &target;
  in.press = press;
  // This is true whenever the definition has a repair step, whether or not that step has run yet.
  in.counters_repaired_later = !definition.counter_repair_step.empty();
  // A later step finishes the data: this report is an interim one until the target is checked
  // again after that step.
  if (definition.steps.count(definition.final_data_step())) {
    const ButtonDef* last = find_button(definition.window, definition.final_data_step());
    in.checked_again_after = last ? last->caption : definition.final_data_step();
  }
  return reconcile::deliver_report(in, reject_log_dir, definition.code, *port);
}

void ConverterDM::recheck_report(const std::string& after) {
  if (!copy_report) return;
  // The repair still counts as to come only when the definition has a repair step and it has not
  // run since the last execute. The stored report is changed in place, then delivered again.
  bool repair_to_come = !definition.counter_repair_step.empty() && !counters_repaired;
  reconcile::recheck_target(*copy_report, target, after, repair_to_come);
  reconcile::deliver(*copy_report, reject_log_dir, definition.code, *port);
}

void ConverterDM::run_actions(const std::vector<Action>& actions) {
  // Only shown statements set this flag; each message clears it.
  bool failed = false;  // a statement since the previous message failed
  for (const auto& a : actions) {
    switch (a.kind) {
      case Action::Kind::Statement: {
        data::Query& q = query(a.target);
        bool ran = true;
        switch (a.helper) {
          case Helper::ExecQuiet: ran = data::ExecQuiet(q, a.text); break;
          case Helper::ExecShow: ran = data::ExecShow(*port, q, a.text); break;
          case Helper::OpenQuiet: ran = data::OpenQuiet(q, a.text); break;
          case Helper::OpenShow: ran = data::OpenShow(*port, q, a.text); break;
        }
        // A quiet statement's failure is passed over by design.
        if (!ran && (a.helper == Helper::ExecShow || a.helper == Helper::OpenShow)) failed = true;
        continue;
      }
      // Exceptions from `command` or from `execute` are not caught here and end the whole action
      // list.
      case Action::Kind::Command: command(a.target).execute(); break;
      case Action::Kind::GuardedCommand: command(a.target).execute_guarded(); break;
      case Action::Kind::Message:
        // Example: an ExecShow fails, so the next done message is left out. The flag clears, and a
        // done message after a later successful statement shows again. A plain message shows
        // whatever failed.
        if (!(a.after_success && failed)) port->info(a.text);
        failed = false;
        break;
      case Action::Kind::Custom: {
        // A name missing from the custom map throws, although `check_definition` already refuses
        // such a definition.
        auto it = definition.custom.find(a.target);
        if (it == definition.custom.end()) throw DbError(definition.dm_class + ": no operation " + a.target);
        it->second(*this);
        break;
      }
    }
  }
}

// Each connect button reads only its own field and execute only the ticked boxes. `run_step` reads
// nothing of the window state.
bool ConverterDM::press(const std::string& button, const WindowState& window) {
  if (button == names::kConnectSource) return connect_source(window.source_field);
  if (button == names::kConnectTarget) return connect_target(window.target_field);
  if (button == names::kExecute) return execute(window.ticked);
  return run_step(button);
}

bool ConverterDM::may_clear_target() { return migrate::may_clear_target(*port, source, target); }

bool ConverterDM::run_step(const std::string& button) {
  auto it = definition.steps.find(button);
  const ButtonDef* def = find_button(definition.window, button);
  if (it == definition.steps.end()) {
    // A button with no actions returns true without the same-database or clearing checks. A name
    // that is neither a step nor a button throws.
    if (def) return true;  // a button without an action of its own
    throw DbError(definition.dm_class + "：窗口没有按钮 " + button);
  }
  // While asking is on, the clearing step uses the clearing check in place of the plain
  // same-database refusal. Once asking is off, it gets the same-database refusal like any other
  // step.
  if (button == definition.clearing_step && ask_before_clearing) {
    if (!may_clear_target()) return false;
  } else if (migrate::refuse_same_database(*port, source, target)) {
    return false;
  }
  // The triggers are recorded as switching off before the actions run, so a failure part-way finds
  // that state already set.
  if (trigger_switches.off.count(button)) triggers.switching_off();
  // For any step but the final data one, an exception passes straight out. The repair flag and the
  // switched-on state are then set only after a success.
  if (button != definition.final_data_step()) {
    run_actions(it->second);
    if (button == definition.counter_repair_step) counters_repaired = true;
    if (trigger_switches.on.count(button)) triggers.switched_on();
    return true;
  }
  // The target as the run leaves it is checked also when the step ends in an error.
  std::string after = def ? def->caption : button;
  try {
    run_actions(it->second);
  } catch (...) {
    if (button == definition.counter_repair_step) counters_repaired = true;
    try {
      recheck_report(after);
    } catch (const std::exception& e) {
      port->log(e.what());  // the step's own error is the one to show
    }
    throw;
  }
  // On success the final data step does the same bookkeeping as other steps, then hands over the
  // checked report.
  if (button == definition.counter_repair_step) counters_repaired = true;
  if (trigger_switches.on.count(button)) triggers.switched_on();
  recheck_report(after);
  return true;
}

}  // namespace bm::converters
