#include "reconcile/report.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "data/query.h"
#include "platform/local_time.h"
#include "reconcile/census.h"

namespace bm::reconcile {

namespace {

std::string n(int64_t v) { return std::to_string(v); }

void add_note(std::string& note, const std::string& more) {
  if (more.empty() || note.find(more) != std::string::npos) return;
  if (!note.empty()) note += "；";
  note += more;
}

std::string now_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm = platform::local_time(now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Rows of the source tables, counted once each. A table that a job of the press just ended read
// whole, to its end, has as many rows as the job read: the source is only read while the jobs
// run and the report is made, so that figure stands for a second count(*) of it. Views, jobs
// with a condition, jobs that stopped, jobs of earlier presses and tables no job read are
// counted.
class SourceCounts {
 public:
  SourceCounts(data::Connection& c, const std::vector<JobRun>& runs, uint64_t press) : c_(c) {
    std::map<std::string, std::set<int64_t>> reads;
    for (const auto& r : runs)
      if (press != 0 && r.press == press && r.stopped.empty() && r.passed_over.empty() && r.feed.filter.empty() && r.feed.tables.size() == 1 &&
          reads_whole_table(r.source_sql, r.feed.tables[0]))
        reads[upper(r.feed.tables[0])].insert(r.stats.read);
    for (const auto& [table, counts] : reads)
      if (counts.size() == 1) cache_.emplace(table, std::make_pair(std::optional<int64_t>(*counts.begin()), ""));
  }
  data::Connection& connection() { return c_; }
  // Distinct values of a column: the rows a source that sums per value gives.
  std::optional<int64_t> distinct(const std::string& table, const std::string& column) {
    auto key = upper(table) + "|" + upper(column);
    auto it = distinct_.find(key);
    if (it != distinct_.end()) return it->second;
    std::optional<int64_t> v;
    try {
      v = scalar_int(c_, "select count(distinct " + c_.session().quote_identifier(column) + ") from " +
                             c_.session().quote_identifier(table));
    } catch (const data::DbError&) {
    }
    return distinct_[key] = v;
  }
  // The rows of the table a job should read: one per distinct value where its source merges.
  std::optional<int64_t> expected(const JobRun& r, const std::string& table) {
    return r.feed.merged_on.empty() ? rows(table) : distinct(table, r.feed.merged_on);
  }
  std::optional<int64_t> rows(const std::string& table, std::string* error = nullptr) {
    auto key = upper(table);
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      std::string err;
      it = cache_.emplace(key, std::make_pair(count_rows(c_, table, &err), err)).first;
    }
    if (error) *error = it->second.second;
    return it->second.first;
  }
  // A job that stopped: the rows of its source it did not get to, the row that stopped it among
  // them (read, but neither written nor left out).
  std::optional<int64_t> not_reached(const JobRun& r) {
    auto total = count_query_rows(c_, r.source_sql);
    if (!total) return std::nullopt;
    return std::max<int64_t>(0, *total - r.stats.written() - r.stats.left_out());
  }

 private:
  data::Connection& c_;
  std::map<std::string, std::pair<std::optional<int64_t>, std::string>> cache_;
  std::map<std::string, std::optional<int64_t>> distinct_;
};

std::string describe_sources(const JobRun& r) {
  std::string object = source_object(r.source_sql);
  std::string tables;
  for (const auto& t : r.feed.tables) tables += (tables.empty() ? "" : "+") + t;
  if (tables.empty() || upper(tables) == upper(object)) return object;
  return object + "（" + tables + "）";
}

void stopped_jobs(const std::vector<JobRun>& runs, SourceCounts& counts, const std::map<std::string, size_t>& index,
                  Report& out);

// A source that sums the rows of a table per key: the rows merged into others are named, not
// counted as unread.
void merged_rows(const JobRun& r, const std::string& table, int64_t rows, SourceCounts& counts, TargetLine& line) {
  if (r.feed.merged_on.empty()) return;
  auto distinct = counts.distinct(table, r.feed.merged_on);
  if (!distinct || *distinct >= rows) return;
  line.merged += rows - *distinct;
  add_note(line.note, table + " 的 " + n(rows) + " 行按 " + r.feed.merged_on + " 合并为 " + n(*distinct) + " 行" +
                          (r.feed.merged_how.empty() ? "" : "（" + r.feed.merged_how + "）"));
}

// Rows whose partner the source does not know arrive with another one (the retail customer, or
// none): each is named with what became of it.
void unmatched_partners(data::Connection& source, const JobRun& r, TargetLine& line, Report& out) {
  if (r.feed.unmatched_sql.empty()) return;
  std::vector<std::string> rows;
  try {
    data::Query q("unmatched", source);
    q.set_sql(r.feed.unmatched_sql);
    for (q.open(); !q.eof(); q.next()) {
      std::string number = q.fields().empty() ? "" : q.field_text(q.fields()[0].name);
      std::string name = q.fields().size() > 1 ? q.field_text(q.fields()[1].name) : "";
      rows.push_back(number + (name.empty() ? "" : "（" + name + "）"));
    }
  } catch (const data::DbError& e) {
    add_note(line.note, std::string("找不到往来单位的行无法列出：") + e.what());
    return;
  }
  if (rows.empty()) return;
  std::string list;
  for (const auto& row : rows) list += (list.empty() ? "" : "、") + row;
  std::string text = n(static_cast<int64_t>(rows.size())) + " 行" + r.feed.unmatched_outcome + "：" + list;
  add_note(line.note, text);
  out.repartnered.push_back(r.table + "：" + text);
}

// Rows a job wrote over a row of the same key are named with their keys, never passed over.
void overwritten_rows(const JobRun& r, TargetLine& line, Report& out) {
  if (r.stats.updated == 0) return;
  std::string keys;
  for (const auto& k : r.stats.updated_keys) keys += (keys.empty() ? "" : "；") + k;
  if (r.stats.updated > static_cast<int64_t>(r.stats.updated_keys.size())) keys += "；……";
  std::string text = r.component + " 更新（覆盖）同键的行 " + n(r.stats.updated) + " 行" +
                     (keys.empty() ? "" : "：" + keys);
  add_note(line.note, text);
  out.overwritten.push_back(r.table + "：" + text);
}

// One line per destination table, in the order the jobs ran.
void target_lines(const std::vector<JobRun>& runs, SourceCounts& counts, Report& out) {
  std::map<std::string, size_t> index;
  std::map<std::string, std::set<std::string>> counted;  // tables already added to a line
  std::map<std::string, bool> uncounted;                 // a job of the line is not counted
  for (const auto& r : runs) {
    if (!r.passed_over.empty()) {
      // Nothing to count: the source has no such table.
      TargetLine line;
      line.table = r.table;
      line.sources = source_object(r.source_sql);
      line.note = r.passed_over;
      out.targets.push_back(line);
      continue;
    }
    std::string key = upper(r.table);
    if (!index.count(key)) {
      index[key] = out.targets.size();
      TargetLine line;
      line.table = r.table;
      line.source_rows = 0;
      out.targets.push_back(line);
    }
    TargetLine& line = out.targets[index[key]];
    line.sources += (line.sources.empty() ? "" : "，") + describe_sources(r);
    line.read += r.stats.read;
    line.inserted += r.stats.inserted;
    line.updated += r.stats.updated;
    line.left_out_key += r.stats.left_out_key;
    line.left_out_value += r.stats.left_out_value;
    line.seconds += r.stats.seconds;
    if (r.feed.tables.empty()) uncounted[key] = true;
    for (const auto& t : r.feed.tables) {
      if (!counted[key].insert(upper(t)).second) continue;
      std::string err;
      auto rows = counts.rows(t, &err);
      if (rows && line.source_rows) *line.source_rows += *rows;
      if (!rows) {
        line.source_rows.reset();
        add_note(line.note, t + " 无法计数：" + err);
      }
      if (rows) merged_rows(r, t, *rows, counts, line);
    }
    add_note(line.note, r.feed.filter);
    overwritten_rows(r, line, out);
    unmatched_partners(counts.connection(), r, line, out);
    if (!r.stopped.empty()) add_note(line.note, r.component + " 中途停止：" + r.stopped);
    if (!r.reject_file.empty()) add_note(line.note, "没有导入的行见 " + r.reject_file);
  }
  for (auto& line : out.targets) {
    if (uncounted[upper(line.table)]) line.source_rows.reset();
    if (line.source_rows && *line.source_rows - line.merged >= line.read)
      line.not_read = *line.source_rows - line.merged - line.read;
    if (line.source_rows && *line.source_rows - line.merged < line.read)
      add_note(line.note, "读取的行多于源表的行（连接使行重复）");
  }
  stopped_jobs(runs, counts, index, out);
}

// Rows a stopped job did not reach count as not read, also where its source is not counted by
// table: its own query is counted.
void stopped_jobs(const std::vector<JobRun>& runs, SourceCounts& counts, const std::map<std::string, size_t>& index,
                  Report& out) {
  std::map<std::string, int64_t> unreached;  // per line
  std::map<std::string, bool> unknown;
  for (const auto& r : runs) {
    if (r.stopped.empty()) continue;
    std::string key = upper(r.table);
    auto left = counts.not_reached(r);
    TargetLine& line = out.targets[index.at(key)];
    if (left) {
      unreached[key] += *left;
      add_note(line.note, r.component + " 没有读到 " + n(*left) + " 行");
    } else {
      unknown[key] = true;
    }
    // The row that stopped the job was read but did not arrive.
    if (line.not_read) *line.not_read += r.stats.read - r.stats.written() - r.stats.left_out();
  }
  for (const auto& [key, rows] : unreached) {
    TargetLine& line = out.targets[index.at(key)];
    if (!line.not_read && !unknown[key]) line.not_read = rows;
  }
}

// Rows of a source table that no job read. Jobs that carry the table whole must each read all
// of it; jobs that split it by conditions must read all of it between them.
void source_losses(const std::vector<JobRun>& runs, SourceCounts& counts, Report& out) {
  std::vector<std::string> order;
  std::map<std::string, std::vector<const JobRun*>> readers;
  for (const auto& r : runs)
    for (const auto& t : r.feed.tables) {
      if (!r.passed_over.empty()) break;  // the source has no such table
      auto& list = readers[upper(t)];
      if (list.empty()) order.push_back(t);
      list.push_back(&r);
    }
  for (const auto& t : order) {
    if (!counts.rows(t)) continue;
    int64_t shortfall = 0, split_read = 0;
    bool any_split = false, any_whole = false;
    std::string reasons;
    std::optional<int64_t> rows;
    for (const JobRun* r : readers[upper(t)]) {
      rows = counts.expected(*r, t);
      if (!rows) break;
      if (r->feed.filter.empty()) {
        any_whole = true;
        shortfall = std::max(shortfall, *rows - r->stats.read);
      } else {
        any_split = true;
        split_read += r->stats.read;
        add_note(reasons, r->feed.filter);
      }
    }
    if (!rows) continue;
    if (!any_whole && any_split) shortfall = std::max<int64_t>(0, *rows - split_read);
    if (shortfall <= 0) continue;
    out.missing.push_back("源表 " + t + "：" + n(shortfall) + " 行没有作业读取（" +
                          (any_whole ? std::string("原因不明") : reasons) + "）");
  }
}

// Source tables no job of the run reads, with their rows; a job of the workflow that would read
// one but did not run is named.
void unread_tables(const ReportInput& in, SourceCounts& counts, Report& out) {
  std::set<std::string> read;
  for (const auto& r : *in.runs) {
    for (const auto& t : r.feed.tables) read.insert(upper(t));
    for (const auto& t : r.feed.joined) read.insert(upper(t));
  }
  std::vector<std::string> tables;
  try {
    tables = list_tables(*in.source);
  } catch (const data::DbError& e) {
    out.missing.push_back(std::string("无法列出源数据库的表：") + e.what());
    return;
  }
  for (const auto& t : tables) {
    if (read.count(upper(t))) continue;
    SourceTable s{t, counts.rows(t), {}};
    for (const auto& p : in.planned)
      for (const auto& f : p.feed.tables)
        if (upper(f) == upper(t)) add_note(s.note, p.component + "（" + p.table + "）没有运行");
    if (!s.rows) add_note(s.note, "无法计数");
    const KeptTable* kept = nullptr;
    for (const auto& k : in.kept)
      if (upper(k.table) == upper(t)) kept = &k;
    if (kept) {
      auto there = count_rows(*in.target, t);
      add_note(s.note, kept->reason + "（目标库有 " + (there ? n(*there) : std::string("?")) + " 行）");
      if (s.rows && *s.rows > 0) out.kept.push_back(t + "（源 " + n(*s.rows) + " 行）");
    } else if (s.rows && *s.rows > 0) {
      out.missing.push_back("源表 " + t + "（" + n(*s.rows) + " 行）没有作业读取");
    }
    out.unread.push_back(s);
  }
}

}  // namespace

namespace {

void sentence(std::string& text, const std::string& lead, const std::vector<std::string>& items) {
  if (items.empty()) return;
  text += lead;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? "；" : "") + items[i];
  text += "。";
}

}  // namespace

std::string Report::verdict() const {
  std::string text;
  if (whole() && kept.empty()) {
    text = "结论：完整，源数据库的每一行都已到达目标。";
  } else if (whole()) {
    text = "结论：完整，本流程复制的表的每一行都已到达目标。";
  } else {
    std::vector<std::string> all = missing;
    all.insert(all.end(), target_faults.begin(), target_faults.end());
    text = "结论：不完整：";
    for (size_t i = 0; i < all.size(); ++i) text += (i ? "；" : "") + all[i];
    text += "。";
  }
  sentence(text, "没有复制、目标库保留自己的行的表：", kept);
  sentence(text, "源数据库没有、因而跳过的表：", passed_over);
  sentence(text, "覆盖了目标库中同键的行：", overwritten);
  sentence(text, "往来单位在源数据库中找不到的单据：", repartnered);
  sentence(text, "计数器低于最大键（修复计数器的步骤会改正）：", counters_behind);
  sentence(text, "问题：计数器低于最大键，本流程没有修复计数器的步骤，新单据会用到已有的号码：", counter_faults);
  return text;
}

Report build_report(const ReportInput& in) {
  Report out;
  out.title = in.title;
  out.stamp = now_stamp();
  out.checked_again_after = in.checked_again_after;
  SourceCounts counts(*in.source, *in.runs, in.press);
  target_lines(*in.runs, counts, out);
  for (const auto& r : *in.runs)
    if (!r.passed_over.empty()) out.passed_over.push_back(r.table);
  out.changed = changed_values(*in.runs);
  for (const auto& r : *in.runs) {
    if (r.stopped.empty()) continue;
    auto left = counts.not_reached(r);
    out.missing.push_back(r.component + "（" + r.table + "）中途停止" +
                          (left ? "，" + n(*left) + " 行未读取" : std::string()) + "：" + r.stopped);
  }
  for (const auto& line : out.targets)
    if (line.left_out_key + line.left_out_value > 0)
      out.missing.push_back(line.table + "：" + n(line.left_out_key + line.left_out_value) + " 行没有导入（键重复 " +
                            n(line.left_out_key) + " 行，数值不符 " + n(line.left_out_value) + " 行）");
  source_losses(*in.runs, counts, out);
  unread_tables(in, counts, out);
  judge_target(out, check_target(*in.target), in.counters_repaired_later);
  return out;
}

void judge_target(Report& report, std::vector<Finding> findings, bool counters_repaired_later) {
  report.integrity = std::move(findings);
  report.target_faults.clear();
  report.counters_behind.clear();
  report.counter_faults.clear();
  for (const auto& f : report.integrity) {
    if (f.ok()) continue;
    if (f.kind == Finding::Kind::Counter)
      (counters_repaired_later ? report.counters_behind : report.counter_faults).push_back(f.what + "：" + f.detail);
    else if (f.kind == Finding::Kind::RetailCustomer)
      report.target_faults.push_back(f.detail == "不存在" ? "目标库没有零售客户 '1'" : "零售客户 '1'：" + f.detail);
    else
      report.target_faults.push_back(f.what + "：" + n(f.count) + " 行");
  }
}

void recheck_target(Report& report, data::Connection& target, const std::string& after,
                    bool counters_repaired_later) {
  report.stamp = now_stamp();
  report.checked_after = after;
  report.checked_again_after.clear();
  judge_target(report, check_target(target), counters_repaired_later);
}

}  // namespace bm::reconcile
