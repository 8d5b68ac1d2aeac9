// The reconciliation report of a workflow's copy step: where every row of the source went.
// Per destination table the source it came from, the rows there, read, inserted, updated, left
// out (for a key, for a value) and not read with the reason; the source tables no job reads;
// the target's integrity; and a verdict: whole, or what is missing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/connection.h"
#include "reconcile/changed_values.h"
#include "reconcile/integrity.h"
#include "reconcile/ledger.h"

namespace bm::reconcile {

// A job of the workflow's definition, run or not.
struct PlannedJob {
  std::string component;  // "BatchMove5"
  std::string table;      // its destination
  SourceFeed feed;
};

// A source table the workflow leaves alone on purpose because the target keeps its own rows of it
// (the company record, the member levels a new database ships with): shown, not counted as lost.
struct KeptTable {
  std::string table;
  std::string reason;
};

struct TargetLine {
  std::string table;
  std::string sources;                 // "view_loaddetail（sh_content）"
  std::optional<int64_t> source_rows;  // rows in the tables the jobs carry; none when not counted
  int64_t read = 0, inserted = 0, updated = 0, left_out_key = 0, left_out_value = 0;
  int64_t merged = 0;  // source rows summed into another row of the same key by the source
  std::optional<int64_t> not_read;  // rows of the source tables no job into this table read
  double seconds = 0;
  std::string note;  // why rows were not read, a stopped job, the reject file
};

struct SourceTable {
  std::string table;
  std::optional<int64_t> rows;
  std::string note;
};

struct Report {
  std::string title;  // the workflow, e.g. "广智一键导入"
  std::string stamp;  // when it was made, "2026-12-12 16:40:00"
  std::vector<TargetLine> targets;
  std::vector<SourceTable> unread;  // source tables no job reads
  std::vector<Finding> integrity;
  // When the target was checked: right after the copy (empty), or after the step named here.
  std::string checked_after;
  // An interim report, made right after the copy of a workflow whose later step finishes the
  // data: the target is checked again after the step named here, and that report's verdict is
  // the run's. Empty in the final report.
  std::string checked_again_after;
  bool interim() const { return !checked_again_after.empty(); }
  std::vector<std::string> missing;  // rows of the source that did not arrive
  std::vector<std::string> target_faults;  // what the target as it stands lacks (integrity)
  std::vector<std::string> counters_behind;  // counters a later step repairs
  std::vector<std::string> counter_faults;   // counters behind that no step of the workflow repairs
  std::vector<std::string> kept;  // source tables with rows the target keeps its own of
  std::vector<std::string> passed_over;  // tables a job would copy that the source does not have
  std::vector<ChangedColumn> changed;    // values stored otherwise than read (值有改动)
  // Rows a job merged or wrote over a row of the same key: "INV_LIBUP：更新 1 行（BOOK_ID=3, LIB_NO=1）".
  std::vector<std::string> overwritten;
  // Rows that arrived with another partner than the source names: "SAL_SELLMASTER：2004（已注销书店）……".
  std::vector<std::string> repartnered;
  bool whole() const { return missing.empty() && target_faults.empty(); }
  std::string verdict() const;
};

struct ReportInput {
  std::string title;
  const std::vector<JobRun>* runs = nullptr;
  std::vector<PlannedJob> planned;
  std::vector<KeptTable> kept;
  data::Connection* source = nullptr;
  data::Connection* target = nullptr;
  // The press whose jobs just ran (Ledger::begin_press): the tables its jobs read whole are not
  // counted again. 0: every source table is counted.
  uint64_t press = 0;
  // Whether a step of the workflow that is still to run repairs the target's counters.
  bool counters_repaired_later = false;
  // The step after which the target is checked again (Report::checked_again_after); empty when
  // this report is the run's last.
  std::string checked_again_after;
};

// Counts the source, checks the target and puts the report together. Database errors while
// counting are noted in the report, never thrown.
Report build_report(const ReportInput& input);

// Puts the target's findings into the report, replacing those of an earlier check: orphans and a
// missing retail customer keep the target from being whole; a counter behind its keys is one a
// later step repairs, or else a fault of its own.
void judge_target(Report& report, std::vector<Finding> findings, bool counters_repaired_later);

// Checks the target again after the step `after` (the workflow's last data step) and bases the
// verdict on the target as the run leaves it; the per-table figures of the copy stay, and the
// report is the run's final one.
void recheck_target(Report& report, data::Connection& target, const std::string& after,
                    bool counters_repaired_later);

}  // namespace bm::reconcile
