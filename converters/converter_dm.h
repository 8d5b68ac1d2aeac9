// The generic converter data module: the connections, work queries, command objects and copy
// jobs of one converter definition, and the operations its window's buttons run.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "converters/definition.h"
#include "converters/retail_customer.h"
#include "converters/trigger_steps.h"
#include "data/batch_move.h"
#include "data/command.h"
#include "data/connection.h"
#include "data/message_port.h"
#include "data/query.h"
#include "data/table.h"
#include "migrate/trigger_state.h"
#include "reconcile/ledger.h"
#include "reconcile/report.h"
#include "workflow/copy_step.h"

namespace bm::converters {

class ConverterDM {
 public:
  // Checks the definition whole first (definition_check.h): a definition that cannot run throws.
  ConverterDM(const ConverterDefinition& definition, data::MessagePort& port);

  struct Job {
    Job(const JobDef& def, data::Connection& source, data::Connection& target, const ConverterDefinition& conv);
    const JobDef* def;
    data::Query btQuery;
    data::Table table;
    data::BatchMove move;
  };

  const ConverterDefinition& definition;
  data::MessagePort* port;  // the port of the window pressing the buttons
  data::Connection source, target;
  std::string source_name;  // the source database name stored by connect source
  // The boxes ticked on the window at the press (set by the window, like the port): a step may
  // read a box of its window, e.g. cbxhaveValue. All windows of a converter share the module, so
  // the window pressed last decides.
  std::set<std::string> window_boxes;
  // Rows the copy jobs left out since the module was made (each also said in a box).
  int64_t rows_left_out = 0;
  // Where the rows a copy job left out and the reconciliation reports are written; the working
  // folder when empty.
  std::string reject_log_dir;
  // What the copy jobs did since the source was connected: the report after "执  行" covers every
  // job in it, so jobs of an earlier press are not lost from view.
  reconcile::Ledger ledger;
  // The report of the last press of "执  行", checked again after the workflow's last data step.
  std::optional<reconcile::Report> copy_report;
  // Whether the counter repair step ran since that press.
  bool counters_repaired = false;
  // The steps that switch the target's triggers off and on again, and whether they are off now:
  // a stop or a failure while they are off says so, and which button switches them on.
  const TriggerSteps trigger_switches;
  migrate::TriggerState triggers;
  // The target's own retail customer '1', kept by a clearing that deletes every customer and put
  // back whole after the copy (retail_customer.h).
  std::optional<SavedCustomer> retail_customer;

  data::Query& query(const std::string& name);
  data::Command& command(const std::string& name);
  Job& job(int number);
  bool has_query(const std::string& name) const { return queries_.count(name) != 0; }

  // The connect buttons: "源数据库ok" / "源连接失败", "目标数据库ok" / "目标连接失败".
  bool connect_source(const std::string& field_text);
  bool connect_target(const std::string& field_text);
  // "执  行": the jobs of the ticked boxes in the converter's order, a message after each, then the
  // reconciliation report (also when a job stopped the step). False when nothing ran because
  // source and target are one database.
  bool execute(const std::set<std::string>& ticked);
  // Builds the reconciliation report of the jobs in the ledger, writes it and hands it to the port.
  // `press`: the press whose jobs just ran (reconcile::ReportInput::press); 0 counts every
  // source table.
  reconcile::Report report_copy(uint64_t press = 0);
  // What a window holds when one of its buttons is pressed.
  struct WindowState {
    std::string source_field, target_field;  // EdtDataS, EdtDataD
    std::set<std::string> ticked;            // the ticked, enabled boxes
  };
  // Presses a button of the converter's window: a connect button, execute, or a step button.
  // False when the press did not go through: a failed connect, or a refusal (run_step).
  bool press(const std::string& button, const WindowState& window);
  // Runs the actions of a button. A failure that ends the step is thrown (data::run_step shows it),
  // as is a name that is no button of the window. False when the step did not run: source and
  // target are one database, or the step clears a target holding a shop and the technician said no.
  // After the last data step the report of the copy is checked again and handed over.
  bool run_step(const std::string& button);
  // The report of the last copy, its verdict on the target as it is now, written and handed over.
  void recheck_report(const std::string& after);
  // The check the clearing step makes before it runs (migrate::may_clear_target).
  bool may_clear_target();
  // Off once an unattended run has asked before its first step.
  bool ask_before_clearing = true;
  void run_actions(const std::vector<Action>& actions);
  // Runs one copy job with its mapping lines, then its message; rows left out are reported.
  // Its progress carries `caption` (the box that runs it), when given.
  void run_job(int number, const std::string& message, const std::string& caption = {});
  workflow::StepJob step_job(int number, const std::string& message, const std::string& caption = {});
  workflow::CopyStep copy_step();

 private:
  std::map<std::string, std::unique_ptr<data::Query>> queries_;
  std::map<std::string, std::unique_ptr<data::Command>> commands_;
  std::map<int, std::unique_ptr<Job>> jobs_;
};

}  // namespace bm::converters
