// Values a copy job stores otherwise than it reads them, counted per destination column where
// the values are fitted: numbers rounded to the column's scale, times cut to its precision, and
// fields that a step of the workflow sets on every row whatever the source holds (a trigger that
// sets IS_RATE to 0, a later UPDATE of every row, a trigger that dates an undated log row). Each
// kind keeps a count and the first example, so the cost per row stays a few comparisons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/value.h"
#include "data/value_fit.h"

namespace bm::data {

// A field a step of the workflow sets on every row of `table` that a copy brings, whatever the
// source holds: the workflow's definition states it, the copy job counts the rows whose source
// value differs.
struct FieldSetByStep {
  std::string table;   // destination table
  std::string column;  // its field, read under the same name from the source
  Value value;         // what the step stores
  // The step fills the field only where the row brings NULL (a trigger's "IF (NEW.X IS NULL)").
  bool only_null = false;
  std::string stored;  // the stored value as a person reads it, when it is not `value`
  std::string by;      // who sets it: "第二步建立的临时触发器 ARP_PAY1"
};

struct ColumnChange {
  enum class Kind { Rounded, TimeCut, SetByStep };
  std::string column;
  Kind kind = Kind::Rounded;
  int64_t count = 0;  // values stored otherwise than read
  int64_t rows = 0;   // SetByStep: the rows the step sets
  // Rounded: the destination's digits after the point; TimeCut: its steps per second.
  int precision = 0;
  std::string from, to;  // the first value changed: as read, as stored
  std::string by;        // SetByStep: who sets it
};

// A value as the changes show it: times with their ten-thousandths where they have them (so that
// 12:00:00.1235 -> 12:00:00.123 shows what was cut), NULL as "NULL", other values as
// shown_value shows them, unquoted.
std::string change_text(const Value& v);

// Whether two values are the same: numbers by their value whatever their kind (1, 1.0, 1.00),
// other values by their text.
bool same_value(const Value& a, const Value& b);

// The changes of one run of a copy job, filled while its rows are fitted.
class ChangeTally {
 public:
  // `columns` are the destination columns of the job's pairs, in pairing order; `rules` the
  // fields steps set on this table, found in the source by name (`source` its columns).
  void start(std::vector<ColumnChange>& out, const std::vector<ColumnInfo>& source,
             const std::vector<const ColumnInfo*>& columns, const std::vector<FieldSetByStep>& rules);
  // A fitted value of pair `pair` that `fit_value` reported changed.
  void fitted(size_t pair, FitChange change, const Value& read, const Value& stored);
  // A row the job is about to write: the fields steps set on it.
  void row(const std::vector<Value>& source_row);
  bool has_rules() const { return !rules_.empty(); }

 private:
  struct Rule {
    const FieldSetByStep* def;
    int source = -1;  // index in the source row; -1 when the source has no such field
    size_t slot;      // its entry in the output
  };
  std::vector<ColumnChange>* out_ = nullptr;
  const std::vector<const ColumnInfo*>* columns_ = nullptr;
  std::vector<int> rounded_, cut_;  // per pair: its entry in the output, -1 while none
  std::vector<Rule> rules_;
};

}  // namespace bm::data
