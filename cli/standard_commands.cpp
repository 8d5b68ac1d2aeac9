/*
 * Parses the console's options and runs the standard edition's whole-shop copy and maintenance
 * operations. Options turns arguments into "--name value" pairs and flags, and int_option,
 * split_list, ticked_boxes and choose_sqlserver interpret them. run_standard_copy checks the steps
 * and tables, then run_copy_steps connects source and target and runs the chosen steps through one
 * TBAS_DMFrm in kSteps order. That run stops at a failed connect, a refused clear, a new error box
 * or a stop request. run_maintenance connects only the target and runs one operation over a date
 * range. Exit codes come from whether the steps finished, the ConsolePort's error counts and
 * dm.rows_left_out.
 */
#include "cli/standard_commands.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

#include "cli/console_port.h"
#include "cli/exit_codes.h"
#include "data/drivers/install.h"
#include "data/helpers.h"
#include "data/stop_request.h"
#include "migrate/bas_dm.h"
#include "migrate/standard_copy_plan.h"
#include "platform/local_time.h"
#include "standin/use_standin.h"

namespace bm::cli {

// Flags are checked before valued options and are stored with the value "1". A valued option takes
// the next argument whatever it is, even one starting with "--". Repeated options are all kept, in
// order.
Options::Options(const std::vector<std::string>& args, const std::vector<std::string>& known,
                 const std::vector<std::string>& flags) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      values.emplace_back(a, "1");
    } else if (std::find(known.begin(), known.end(), a) != known.end()) {
      if (i + 1 >= args.size()) throw UsageError("选项 " + a + " 缺少取值");
      values.emplace_back(a, args[++i]);
    } else {
      // Any argument that is not a listed option is refused, including a bare word. A command with
      // a positional argument must filter it out before building Options.
      throw UsageError("未知的选项: " + a);
    }
  }
}

bool Options::has(const std::string& name) const {
  for (const auto& v : values)
    if (v.first == name) return true;
  return false;
}

// The fallback applies only when the option is absent. "--tables ''" returns an empty string, not
// the fallback.
std::string Options::get(const std::string& name, const std::string& fallback) const {
  for (const auto& v : values)
    if (v.first == name) return v.second;
  return fallback;
}

// Empty items are dropped: "a,,b," gives {a, b} and "" gives nothing. The loop ends once start
// passes text.size() by one.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(start, comma - start);
    if (!item.empty()) out.push_back(item);
    start = comma + 1;
  }
  return out;
}

// With neither option present nothing is called, and the default server stays in use.
void choose_sqlserver(const Options& o) {
  if (o.has("--sqlserver-standin") && o.has("--sqlserver"))
    throw UsageError("--sqlserver-standin 和 --sqlserver 只能用一个");
  if (o.has("--sqlserver")) {
    if (o.get("--sqlserver").empty()) throw UsageError("--sqlserver 需要服务器地址（如 127.0.0.1,1433）");
    data::use_sqlserver_at(o.get("--sqlserver"));
  }
  if (o.has("--sqlserver-standin")) data::use_sqlserver_standin(o.get("--sqlserver-standin"));
}

// stol accepts leading blanks and a sign but may stop early. "20x" uses 2 of 3 characters and is
// refused. "" or an out-of-range number throws, and used is then left at 0. The range check comes
// before the cast, so the value fits in an int.
int int_option(const Options& o, const std::string& name, int fallback, int low, int high) {
  if (!o.has(name)) return fallback;
  const std::string text = o.get(name);
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < low || value > high)
    throw UsageError("选项 " + name + " 要一个 " + std::to_string(low) + " 到 " + std::to_string(high) +
                             " 之间的整数，不是 \"" + text + "\"");
  return static_cast<int>(value);
}

// run_copy_steps runs steps in this order, whatever order --steps gives them in.
const std::vector<std::string> kSteps = {"clear", "triggers-off", "system", "execute",
                                         "triggers-on", "counters", "rules"};

namespace {

// Names match case-insensitively, with "cbx" added when missing: "BAS_BookInfo" matches the box
// "cbxbas_bookinfo" if that is its spelling. An empty name or "all" selects every box. Duplicates
// collapse in the set.
std::set<std::string> ticked_boxes(const std::string& tables) {
  std::set<std::string> all;
  for (const auto& row : migrate::ticked_table_order()) all.insert(row.checkbox);
  if (tables.empty() || tables == "all") return all;
  std::set<std::string> chosen;
  for (const auto& t : split_list(tables)) {
    std::string name = t.rfind("cbx", 0) == 0 ? t : "cbx" + t;
    auto it = std::find_if(all.begin(), all.end(), [&](const std::string& b) {
      return std::equal(b.begin(), b.end(), name.begin(), name.end(),
                        [](char a, char c) { return std::tolower(a) == std::tolower(c); });
    });
    if (it == all.end()) throw UsageError("没有这个选项表: " + t);
    chosen.insert(*it);
  }
  return chosen;
}

}  // namespace

// The copy tab's steps in the order a technician presses them.
int run_standard_copy(const std::vector<std::string>& args) {
  Options o(args, {"--source", "--target", "--steps", "--tables"}, {"--no-system", kOverwriteOption});
  if (!o.has("--source") || !o.has("--target"))
    throw UsageError("需要 --source 和 --target（标准版数据库文件）");
  std::vector<std::string> steps = o.has("--steps") ? split_list(o.get("--steps")) : kSteps;
  for (const auto& s : steps)
    if (std::find(kSteps.begin(), kSteps.end(), s) == kSteps.end())
      throw UsageError("没有这个步骤: " + s);
  std::set<std::string> ticked = ticked_boxes(o.get("--tables"));

  ConsolePort port;
  // The confirmation asked before clearing a target that holds a shop's data is answered yes only
  // when --overwrite-target was given.
  port.set_answer(o.has(kOverwriteOption), kOverwriteOption);
  migrate::TBAS_DMFrm dm(port);
  bool done = run_copy_steps(dm, port, o.get("--source"), o.get("--target"), steps, ticked, !o.has("--no-system"));
  if (!done) return kExitStopped;
  // Exit code 3 covers both rows counted as left out and a reconciliation report whose conclusion
  // was not complete.
  return dm.rows_left_out > 0 || port.last_report_incomplete() ? kExitRowsLeftOut : kExitDone;
}

namespace {

// After a person's stop: what the target is left with, and how to finish.
void say_what_is_left(ConsolePort& port, const std::vector<std::string>& chosen, const std::vector<std::string>& done) {
  auto ran = [&](const char* s) { return std::find(done.begin(), done.end(), s) != done.end(); };
  std::string text = "已按要求停止。";
  // Warns only when triggers were switched off and never switched back on.
  if (ran("triggers-off") && !ran("triggers-on")) text += "目标库的触发器仍为屏蔽状态（第四步 还原触发器 没有执行）。";
  std::string skipped;
  for (const auto& s : chosen)
    if (!ran(s.c_str())) skipped += (skipped.empty() ? "" : "、") + s;
  if (!skipped.empty()) text += "没有执行完的步骤：" + skipped + "。";
  text += "目标库的索引已重新启用；再次运行同一命令会先清除中断前复制的行，再完整复制。";
  port.notice(text);
}

}  // namespace

bool run_copy_steps(migrate::TBAS_DMFrm& dm, ConsolePort& port, const std::string& source,
                    const std::string& target, const std::vector<std::string>& steps,
                    const std::set<std::string>& ticked, bool all_system_info) {
  // Unattended, nothing runs after a failed connect: the steps would open the connection with
  // whatever profile it had and clear or repair the wrong database.
  if (!dm.ConnectSource(source) || !dm.ConnectTarget(target)) return false;
  // Duplicates in `steps` run once. "rules,clear" runs clear first.
  std::vector<std::string> chosen, done;
  for (const auto& name : kSteps)
    if (std::find(steps.begin(), steps.end(), name) != steps.end()) chosen.push_back(name);
  for (const auto& name : chosen) {
    // A stop is checked before each step and again after it. The check after the step comes first,
    // so an interrupted step gets the "what is left" message instead of a silent failure.
    if (data::stop_requested()) {
      say_what_is_left(port, chosen, done);
      return false;
    }
    port.line("== " + name);
    // A step that showed any new standard error box fails, even if run_step itself reports
    // success.
    int errors_before = port.errors();
    bool went_on = true;
    bool ran = data::run_step(port, [&] {
      // false means the clear was refused, for example when the confirmation was not given.
      if (name == "clear") went_on = dm.ClearTarget(&ticked);
      if (name == "triggers-off") dm.CloseTriggers();
      if (name == "system") dm.CopySystemTables(all_system_info);
      if (name == "execute") dm.CopyTickedTables(ticked);
      if (name == "triggers-on") dm.OpenTriggers();
      if (name == "counters") dm.RepairCounters();
      if (name == "rules")
        for (const auto& line : migrate::test_rule_lines()) port.line("  " + line);
    });
    if (data::stop_requested()) {
      say_what_is_left(port, chosen, done);
      return false;
    }
    if (!ran || !went_on || port.errors() > errors_before) return false;
    // `done` feeds only the stop message, which lists the chosen steps not yet finished.
    done.push_back(name);
  }
  return true;
}

std::set<std::string> all_tables() { return ticked_boxes("all"); }

int run_maintenance(const std::vector<std::string>& args) {
  Options o(args, {"--target", "--op", "--from", "--to"});
  if (!o.has("--target") || !o.has("--op")) throw UsageError("需要 --target 和 --op");
  std::string op = o.get("--op");
  auto stamp = [](const std::string& text, const data::Timestamp& fallback) {
    if (text.empty()) return fallback;
    auto t = data::parse_timestamp(text);
    if (!t) throw UsageError("不是有效的日期时间: " + text);
    return *t;
  };
  std::time_t now = std::time(nullptr);
  std::tm tm = platform::local_time(now);
  // tm_year counts from 1900 and tm_mon from 0, so 2024-05-03 arrives as {124, 4, 3} and becomes
  // {2024, 5, 3}.
  migrate::DateRange initial = migrate::initial_reapply_range({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday});
  data::Timestamp from = stamp(o.get("--from"), initial.from), to = stamp(o.get("--to"), initial.to);
  if (op != "upgrade" && op != "remove" && op != "suppliers" && op != "purchases" && op != "sales")
    throw UsageError("没有这个操作: " + op);
  // The tuples compare field by field: from 2011-03-01 00:00:00 against to 2011-02-28 23:59:59
  // differs first in month, 3 > 2, so the range is refused.
  auto key = [](const data::Timestamp& t) {
    return std::make_tuple(t.date.year, t.date.month, t.date.day, t.time.hour, t.time.minute, t.time.second,
                           t.time.fraction);
  };
  // An empty range would re-apply nothing and still say it was done.
  if (key(from) > key(to))
    throw UsageError("--from（" + o.get("--from", "2001-06-10 00:00:00") + "）晚于 --to（" + o.get("--to", "今天 23:59:59") +
                     "），这个时间范围里没有单据");
  ConsolePort port;
  migrate::TBAS_DMFrm dm(port);
  // Maintenance opens only the target. A failed connect gives exit code 1 before any operation
  // runs.
  if (!dm.ConnectTarget(o.get("--target"))) return kExitStopped;
  // A maintenance operation has one purpose: any box that reports a failure fails it.
  bool ok = true;
  bool ran = data::run_step(port, [&] {
    if (op == "upgrade") ok = dm.CreateStockProcedures();
    if (op == "remove") dm.DropStockProcedures();
    if (op == "suppliers") dm.ReCalProvider();
    if (op == "purchases") ok = dm.ReapplyPurchases(from, to);
    if (op == "sales") ok = dm.ReapplySales(from, to);
  });
  // Unlike the copy, data-error boxes also fail a maintenance operation. remove and suppliers
  // return nothing and are judged by these counts alone.
  if (!ran || !ok || port.errors() > 0 || port.data_errors() > 0) return kExitStopped;
  return dm.rows_left_out > 0 ? kExitRowsLeftOut : kExitDone;
}

}  // namespace bm::cli
