/*
 * Gathers the column changes that all job runs report into one list, merging those that name the
 * same change. It then turns that list into rows of text for a table, the first row being the
 * header. change_description gives the wording of each kind of change.
 */
#include "reconcile/changed_values.h"

#include "reconcile/census.h"

namespace bm::reconcile {

using data::ColumnChange;

std::vector<ChangedColumn> changed_values(const std::vector<JobRun>& runs) {
  std::vector<ChangedColumn> out;
  for (const auto& r : runs) {
    for (const auto& c : r.stats.changes) {
      // Only changes that altered a value are listed, or a step-set column that touched at least
      // one row.
      bool listed = c.count > 0 || (c.kind == ColumnChange::Kind::SetByStep && c.rows > 0);
      if (!listed) continue;
      ChangedColumn* same = nullptr;
      for (auto& o : out)
        if (upper(o.table) == upper(r.table) && upper(o.change.column) == upper(c.column) && o.change.kind == c.kind &&
            o.change.by == c.by)
          same = &o;
      if (!same) {
        out.push_back({r.table, c});
        continue;
      }
      // A step-set entry may start with no changed values. With rows 10, count 0, then rows 5,
      // count 2 from "a" to "b", it ends with rows 15, count 2 and the example a → b.
      if (same->change.count == 0 && c.count > 0) {
        same->change.from = c.from;
        same->change.to = c.to;
      }
      same->change.count += c.count;
      same->change.rows += c.rows;
    }
  }
  return out;
}

std::string change_description(const ColumnChange& c) {
  switch (c.kind) {
    case ColumnChange::Kind::Rounded:
      // For a rounding, precision is the number of decimal places kept.
      return "按目标字段的小数位数舍入到 " + std::to_string(c.precision) + " 位";
    case ColumnChange::Kind::TimeCut:
      // For a time cut, precision is the divisor of one second: 1000 stores milliseconds.
      return "时间按目标字段的精度 1/" + std::to_string(c.precision) + " 秒存入";
    case ColumnChange::Kind::SetByStep: break;
  }
  // A step-set change is described by the step's own text and its total row count.
  return c.by + "（共 " + std::to_string(c.rows) + " 行）";
}

std::vector<std::vector<std::string>> changed_value_rows(const std::vector<ChangedColumn>& changes) {
  std::vector<std::vector<std::string>> rows = {{"目标表", "字段", "改动", "个数", "例（源值 → 存入值）"}};
  for (const auto& c : changes) {
    // An entry with no changed value, only rows a step touched, shows "-" as its example.
    std::string example = c.change.count > 0 ? c.change.from + " → " + c.change.to : "-";
    rows.push_back({c.table, c.change.column, change_description(c.change), std::to_string(c.change.count), example});
  }
  return rows;
}

}  // namespace bm::reconcile
