// A converter described as data: its window (captions, fields, boxes, buttons, memo) and its data
// module (connections, work queries, command objects, copy jobs with their mapping lines, and
// what each button does). One generic data module (converter_dm.h) and one generic window run
// every definition; a converter adds code only for a step no list of actions can express.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "data/batch_move.h"
#include "data/connection.h"
#include "reconcile/report.h"
#include "reconcile/source_feed.h"

namespace bm::converters {

class ConverterDM;

enum class Helper { ExecQuiet, ExecShow, OpenQuiet, OpenShow };

// One thing a button does, in order.
struct Action {
  enum class Kind {
    Statement,       // `text` through `helper` on the work query `target`
    Command,         // execute the command object `target`; a failure ends the step
    GuardedCommand,  // execute the command object `target`; a failure is ignored
    Message,         // an information box with `text`
    Custom,          // the converter's own code named `target`
  };
  Kind kind = Kind::Message;
  Helper helper = Helper::ExecShow;
  std::string target;
  std::string text;
  // A Message that says the statements since the previous message succeeded: left out when one
  // of them failed (its data-error box has been shown).
  bool after_success = false;
};

Action exec_show(const std::string& query, const std::string& statement);
Action exec_quiet(const std::string& query, const std::string& statement);
Action open_quiet(const std::string& query, const std::string& statement);
Action open_show(const std::string& query, const std::string& statement);
Action command(const std::string& name);
Action guarded_command(const std::string& name);
Action message(const std::string& text);
// A success message shown only when every statement since the previous message ran.
Action done_message(const std::string& text);
Action custom(const std::string& name);
// The same helper and query for a list of statements.
std::vector<Action> statements(Helper helper, const std::string& query, const std::vector<std::string>& list);

struct CommandDef {
  std::string name;
  bool on_source;  // bound to the source connection, else to the target
  std::vector<std::string> lines;
};

struct JobDef {
  int number;              // BatchMove<number>, btQuery<number>, Table<number>
  std::string source_sql;  // the text of btQuery<number>
  std::string table;       // the destination of Table<number>
  std::vector<std::string> mappings;  // "DEST=src" lines, in order, filled at run time
  // Per-job options where a job differs from its data module.
  std::optional<data::BatchMode> mode;
  std::optional<bool> abort_switches;
  // The source tables the job reads and why rows of them may not reach it (see SourceFeed).
  reconcile::SourceFeed feed{};
  // A table the job reads that an older source may not have: without it the job is passed over,
  // with a box and a line in the report, and the jobs after it go on. Empty: the table must be there.
  std::string source_may_lack{};
};

struct JobMessage {
  int job;
  std::string message;
};
struct BoxJobs {
  std::string checkbox;
  std::vector<JobMessage> jobs;
};

struct ConnectionDef {
  std::string name;  // e.g. "GZTOQIM"
  data::DriverKind kind;
  std::string designed;  // the designed database name or file path
  // A file connection designed with the short list (path, user, password) instead of the full one.
  bool short_list = false;
};

// How the connect buttons treat the window's fields.
enum class SourceConnect { RebuildFromField, DesignedOnly };
enum class TargetConnect { Designed, RebuildFromField };

struct ButtonDef {
  std::string name;     // objectName, e.g. "btnStart"
  std::string caption;  // exactly as shown
  bool visible = true;
  bool enabled = true;
  bool bold = false;
  // A button the technician presses only when needed (e.g. cutting ISBN tails): an unattended
  // run presses it only when it is named.
  bool optional = false;
};

struct CheckBoxDef {
  std::string name;
  std::string caption;
  bool visible = true;
};
struct CheckBoxGroupDef {
  std::string caption;
  std::vector<CheckBoxDef> boxes;
};

// A label of a window, placed by the control it explains: to the right of a button, under a
// check box; a label without a control stands below the check boxes.
struct LabelDef {
  enum class Place { Beside, Under };
  LabelDef(std::string text, std::string control = {}, Place place = Place::Beside)
      : text(std::move(text)), control(std::move(control)), place(place) {}
  LabelDef(const char* text) : LabelDef(std::string(text)) {}
  std::string text;
  std::string control;  // objectName of the control it explains
  Place place;
};

struct WindowDef {
  std::string window_class;  // e.g. "TfrmGZ"
  std::string unit;          // e.g. "gzTOqimstd"
  std::string caption;
  std::string source_default, target_default;
  bool source_enabled = true, target_enabled = true;
  std::string note;
  std::string memo_name = "Memo1";
  std::vector<std::string> memo;
  std::vector<CheckBoxGroupDef> groups;  // the catalogue as this window shows it; a group with an
                                         // empty caption holds boxes shown outside any group box
  std::vector<LabelDef> labels;          // further labels of the window, e.g. "只要13位"
  std::set<std::string> enabled_boxes;
  // Enabled boxes that change what a step does rather than choose a table (e.g. cbxhaveValue):
  // an unattended run ticks them only when they are named.
  std::set<std::string> optional_boxes;
  std::set<std::string> disabled_groups;  // a disabled group disables all its boxes
  std::vector<ButtonDef> buttons;         // step buttons in caption order, then the others
  bool modal = false;                     // opened modally from the main window
};

struct ConverterDefinition {
  std::string code;  // "GZ", "QC", "GMS", "QIM", ...
  std::string dm_class, dm_unit;
  WindowDef window;

  ConnectionDef source, target;
  SourceConnect source_connect = SourceConnect::RebuildFromField;
  TargetConnect target_connect = TargetConnect::Designed;

  std::vector<std::string> source_queries;  // work queries on the source (btQry_Temp_S)
  std::vector<std::string> target_queries;  // work queries on the target (btQry_Temp_D, btQry<code>)
  std::vector<CommandDef> commands;

  data::BatchMode mode = data::BatchMode::Append;
  bool abort_switches = true;  // both abort switches
  std::vector<JobDef> jobs;
  std::vector<BoxJobs> execute_order;  // "执  行": boxes in the converter's fixed order
  // Source tables no job reads on purpose because the target keeps its own rows of them: the
  // reconciliation report shows them with the reason instead of counting them as lost.
  std::vector<reconcile::KeptTable> kept;
  // Fields a step of the converter sets on every row a job brings, whatever the source holds
  // (a temporary trigger, an UPDATE of every row): the report counts the values they change.
  std::vector<data::FieldSetByStep> set_by_steps;

  // What each button does, by the button's objectName; the connect and execute buttons
  // (button_names.h) are the data module's own operations and have no entry.
  std::map<std::string, std::vector<Action>> steps;
  // The button whose step clears the target: it asks before clearing a target that holds a shop.
  std::string clearing_step = "btnStart";
  // The buttons whose steps switch the target's triggers off and on again (empty when unknown):
  // an unattended run that stops after the first presses the second before it ends.
  std::string triggers_off_step, triggers_on_step;
  // The last step that changes the target's data (value fixing, the retail customer, counters):
  // after it the report of the copy is checked again on the target as the run leaves it. Empty:
  // the value-fixing button btnEnd, where the window has it.
  std::string last_data_step;
  const std::string& final_data_step() const {
    static const std::string value_fixing = "btnEnd";
    return last_data_step.empty() ? value_fixing : last_data_step;
  }
  // The step that repairs the target's counters; empty when the workflow has none, and a counter
  // behind its keys is then a fault of the run.
  std::string counter_repair_step;
  // The converter's own code for Custom actions.
  std::map<std::string, std::function<void(ConverterDM&)>> custom;
};

// The check-box catalogue of the converter windows, in its groups.
const std::vector<CheckBoxGroupDef>& check_box_catalogue();

// Every converter, in the order the program creates their data modules.
const std::vector<const ConverterDefinition*>& all_converters();
const ConverterDefinition* find_converter(const std::string& code);

}  // namespace bm::converters
