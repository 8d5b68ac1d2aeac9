// The section of the reconciliation report on values the copy stored otherwise than it read
// them (值有改动): per table and column, how many were rounded to the destination's scale, cut to
// its time precision, or set by a step of the workflow, each with one example.
#pragma once
#include <string>
#include <vector>

#include "data/value_changes.h"
#include "reconcile/ledger.h"

namespace bm::reconcile {

struct ChangedColumn {
  std::string table;
  data::ColumnChange change;
};

// The changes of the runs, those of one table, column and kind added together, in the order the
// jobs ran. A field a step sets is listed when the step set it on any row, also where no value
// differed; other kinds only when a value changed.
std::vector<ChangedColumn> changed_values(const std::vector<JobRun>& runs);

// What a change is, as the report says it: "舍入到 2 位小数", "时间按 1/300 秒存入", or who sets
// the field.
std::string change_description(const data::ColumnChange& change);

// The section's table: a header line, then one line per changed column.
std::vector<std::vector<std::string>> changed_value_rows(const std::vector<ChangedColumn>& changes);

// The text when nothing was changed.
inline constexpr const char* kNoValueChanged = "无（复制没有改动任何值）";

}  // namespace bm::reconcile
