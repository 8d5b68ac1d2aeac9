/*
 * Gives the text and the comparison that value changes are reported with, and fills a ChangeTally
 * for one run of a copy job. start records where the output goes and adds one SetByStep entry per
 * rule. fitted adds a Rounded or TimeCut entry the first time a pair changes and counts later
 * changes. row counts, per rule, every row and the rows whose source value differs. All three
 * reach their entries by index into the same output.
 */
#include "data/value_changes.h"

#include <cstdio>

#include "data/batch_move_pairing.h"

namespace bm::data {

namespace {

// The fraction is in ten-thousandths. It shows four digits when the last one is not zero, else
// milliseconds: 1235 gives ".1235", 1230 gives ".123" and 500 gives ".050".
std::string fraction_text(int fraction) {
  char buf[16];
  if (fraction % 10 != 0)
    std::snprintf(buf, sizeof buf, ".%04d", fraction);
  else
    std::snprintf(buf, sizeof buf, ".%03d", fraction / 10);
  return buf;
}

std::string time_text(const Time& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return std::string(buf) + (t.fraction ? fraction_text(t.fraction) : "");
}

bool as_number(const Value& v, double& out) {
  if (auto* i = std::get_if<int64_t>(&v)) return out = static_cast<double>(*i), true;
  if (auto* d = std::get_if<double>(&v)) return out = *d, true;
  if (auto* d = std::get_if<Decimal>(&v)) return out = to_double(*d), true;
  return false;
}

}  // namespace

std::string change_text(const Value& v) {
  if (is_null(v)) return "NULL";
  if (auto* ts = std::get_if<Timestamp>(&v)) return to_text(ts->date) + " " + time_text(ts->time);
  if (auto* t = std::get_if<Time>(&v)) return time_text(*t);
  return shown_value(v, false);
}

bool same_value(const Value& a, const Value& b) {
  // NULL equals only NULL. Any two numbers compare as doubles, so int 1 and Decimal{100,2} are the
  // same. Everything else compares by to_text.
  if (is_null(a) || is_null(b)) return is_null(a) && is_null(b);
  double x = 0, y = 0;
  if (as_number(a, x) && as_number(b, y)) return x == y;
  return to_text(a) == to_text(b);
}

void ChangeTally::start(std::vector<ColumnChange>& out, const std::vector<ColumnInfo>& source,
                        const std::vector<const ColumnInfo*>& columns, const std::vector<FieldSetByStep>& rules) {
  // Pointers to `out` and `columns` are kept, so both must outlive every later fitted and row
  // call.
  out_ = &out;
  columns_ = &columns;
  rounded_.assign(columns.size(), -1);
  cut_.assign(columns.size(), -1);
  rules_.clear();
  for (const auto& r : rules) {
    // Slots are indexes, not references, because later push_back calls from fitted can move the
    // output's entries.
    Rule rule{&r, -1, out.size()};
    // The loop has no break, so when several source columns match, the last one is used; none
    // leaves -1.
    for (size_t i = 0; i < source.size(); ++i)
      if (same_name(source[i].name, r.column)) rule.source = static_cast<int>(i);
    ColumnChange c;
    c.column = r.column;
    c.kind = ColumnChange::Kind::SetByStep;
    c.by = r.by;
    out.push_back(c);
    rules_.push_back(rule);
  }
}

void ChangeTally::fitted(size_t pair, FitChange change, const Value& read, const Value& stored) {
  bool rounded = change == FitChange::Rounded;
  int& slot = rounded ? rounded_[pair] : cut_[pair];
  if (slot < 0) {
    const ColumnInfo& col = *(*columns_)[pair];
    ColumnChange c;
    c.column = col.name;
    c.kind = rounded ? ColumnChange::Kind::Rounded : ColumnChange::Kind::TimeCut;
    c.precision = rounded ? col.scale : col.time_ticks;
    c.from = change_text(read);
    c.to = change_text(stored);
    slot = static_cast<int>(out_->size());
    out_->push_back(std::move(c));
  }
  ++(*out_)[static_cast<size_t>(slot)].count;
}

void ChangeTally::row(const std::vector<Value>& source_row) {
  for (const Rule& r : rules_) {
    ColumnChange& c = (*out_)[r.slot];
    ++c.rows;
    const FieldSetByStep& def = *r.def;
    bool changed;
    if (r.source < 0) {
      changed = true;  // the source has no such field: whatever the step stores is new
    } else {
      const Value& read = source_row[static_cast<size_t>(r.source)];
      changed = def.only_null ? is_null(read) : !same_value(read, def.value);
    }
    if (!changed) continue;
    if (c.count++ == 0) {
      c.from = r.source < 0 ? "（源表没有此字段）" : change_text(source_row[static_cast<size_t>(r.source)]);
      c.to = def.stored.empty() ? change_text(def.value) : def.stored;
    }
  }
}

}  // namespace bm::data
