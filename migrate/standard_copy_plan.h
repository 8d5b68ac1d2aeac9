// What the standard-edition copy consists of, as data: the copy jobs, the check boxes of the
// copy tab and the order in which "执 行" runs them, the statements of each step.
#pragma once
#include <string>
#include <vector>

#include "reconcile/report.h"
#include "reconcile/source_feed.h"

namespace bm::migrate {

struct CopyJobDef {
  int number;              // BatchMove<number>, btQuery<number>, Table<number>
  const char* source_sql;  // the source query's text
  const char* table;       // the destination table
  reconcile::SourceFeed feed{};  // the source table it reads (a line table through its OUT_ view)
};
// The 36 jobs (1 to 37, without 27).
const std::vector<CopyJobDef>& standard_copy_jobs();

struct JobMessage {
  int job;
  const char* message;  // shown after the job
};

// Step three: the system tables, with their messages.
const std::vector<JobMessage>& system_table_jobs();

// "执 行": one row per check box, in the order they run.
struct TickedRow {
  const char* checkbox;
  const char* first_statement;  // run on btQryBZB through ExecShow before the jobs, or null
  std::vector<JobMessage> jobs;
};
const std::vector<TickedRow>& ticked_table_order();

// The check boxes of the copy tab, in their groups as the window shows them.
struct CheckBoxDef {
  const char* name;     // objectName, e.g. "cbxbas_bookinfo"
  const char* caption;  // e.g. "图书资料"
  bool copy_tab_only = false;  // not among the boxes the converter windows take from this list
};
struct CheckBoxGroup {
  const char* caption;
  std::vector<CheckBoxDef> boxes;
};
const std::vector<CheckBoxGroup>& copy_tab_check_boxes();

// Step one: the sample rows of a freshly installed target go.
const std::vector<std::string>& clear_target_statements();

// The tables step one empties, and which of their rows are not a freshly installed target's own:
// every title, every customer but the built-in retail customer '1'. The departments, warehouses,
// dictionary, counters, configuration and operators are the installation's own settings, which
// step three replaces with the source's.
struct ClearedTable {
  const char* table;
  const char* caption;
  const char* not_installed;  // the condition selecting the rows a new database does not ship; null: none
};
const std::vector<ClearedTable>& cleared_tables();

// Step three's IS_RATE triggers: the six lines of each CREATE TRIGGER text.
const std::vector<std::vector<std::string>>& is_rate_trigger_texts();

// Step five, block two: reopen the generators after the highest copied keys.
struct GeneratorRepair {
  const char* query;
  const char* field;
  const char* statement;  // the value read is appended
};
const std::vector<GeneratorRepair>& generator_repairs();

// Step six: the lines of the test-rules window.
const std::vector<std::string>& test_rule_lines();

// Source tables the copy leaves alone because the freshly installed target keeps its own rows of
// them (step one does not clear them): the reconciliation report shows them with that reason.
const std::vector<reconcile::KeptTable>& kept_by_target();

}  // namespace bm::migrate
