#include "migrate/bas_dm.h"

#include "data/helpers.h"
#include "migrate/standard_copy_plan.h"
#include "migrate/target_guard.h"
#include "migrate/trigger_lists.h"
#include "reconcile/report_text.h"
#include "workflow/copy_record.h"

#include <algorithm>

namespace bm::migrate {

using data::Connection;
using data::DbError;
using data::DriverKind;

TBAS_DMFrm::Job::Job(int n, Connection& source, Connection& target, const std::string& sql,
                     const std::string& table_name)
    : btQuery("btQuery" + std::to_string(n), source),
      table("Table" + std::to_string(n), target, table_name),
      move("BatchMove" + std::to_string(n)) {
  btQuery.set_sql(sql);
  move.source = &btQuery;
  move.destination = &table;
  // Append mode with both abort switches on: a copy into a fresh database stops at the first
  // row that does not go in.
}

TBAS_DMFrm::TBAS_DMFrm(data::MessagePort& p)
    : port(p),
      QIMS("QIMS", DriverKind::INTRBASE, data::profiles::short_file_list("D:\\testdata\\qimbook")),
      QIMD("QIMD", DriverKind::INTRBASE, data::profiles::full_file_list("D:\\testdata\\rorudazez")),
      btQryBZB("btQryBZB", QIMD),
      Query1("Query1", QIMD),
      btQryTemp("btQryTemp", QIMD),
      btQryTemp1("btQryTemp1", QIMD),
      btQryTemp2("btQryTemp2", QIMD),
      btQryCalLib("btQryCalLib", QIMD),
      SPReCallibPur("SPReCallibPur", QIMD, "SPCALLIBPUR"),
      SPReCallibSal("SPReCallibSal", QIMD, "SPCALLIBSAL") {
  for (const auto& def : standard_copy_jobs())
    jobs_[def.number] = std::make_unique<Job>(def.number, QIMS, QIMD, def.source_sql, def.table);
  QIMS.close();
  QIMD.close();
  QIMD.set_copy_target(true);
}

TBAS_DMFrm::Job& TBAS_DMFrm::job(int number) {
  auto it = jobs_.find(number);
  if (it == jobs_.end()) throw DbError("BatchMove" + std::to_string(number) + " does not exist");
  return *it->second;
}

bool TBAS_DMFrm::ConnectSource(const std::string& path) {
  ledger.clear();  // another source: the jobs so far no longer account for it
  try {
    QIMS.close();
    connection_path = path;
    QIMS.rebuild_file_profile(connection_path);
    QIMS.open();
  } catch (const DbError& e) {
    port.info("源连接失败");
    port.log(std::string("源连接失败的原因: ") + e.what());
    return false;
  }
  if (QIMD.connected() && refuse_same_database(port, QIMS, QIMD)) {
    QIMS.close();
    return false;
  }
  port.info("源数据库ok");
  return true;
}

bool TBAS_DMFrm::ConnectTarget(const std::string& path) {
  try {
    QIMD.close();
    connection_path = path;
    QIMD.rebuild_file_profile(connection_path);
    QIMD.open();
  } catch (const DbError& e) {
    port.info("目标连接失败");
    port.log(std::string("目标连接失败的原因: ") + e.what());
    return false;
  }
  if (QIMS.connected() && refuse_same_database(port, QIMS, QIMD)) {
    QIMD.close();
    return false;
  }
  port.info("目标数据库ok");
  // What a run killed half-way left in this target is put right now, and said.
  try {
    workflow::recover_interrupted_copy(QIMD, port);
  } catch (const DbError& e) {
    port.log(std::string("检查上次复制是否中断时出错: ") + e.what());
  }
  return true;
}

workflow::StepJob TBAS_DMFrm::step_job(int number, const char* message, const char* caption) {
  Job& j = job(number);
  workflow::StepJob s;
  s.move = &j.move;
  s.source_sql = j.btQuery.sql_text();
  for (const auto& def : standard_copy_jobs())
    if (def.number == number) s.feed = def.feed;
  s.message = message;
  s.caption = caption ? caption : "";
  return s;
}

workflow::CopyStep TBAS_DMFrm::copy_step() {
  workflow::CopyStep step{port, QIMD, ledger, report_dir, false, {}, {}, &rows_left_out};
  step.report = [this](uint64_t press) { return ReportCopy(press); };
  step.run_statement = [this](const std::string& sql) { data::ExecShow(port, btQryBZB, sql); };
  return step;
}

void TBAS_DMFrm::run_job(int number, const char* message, const char* caption) {
  workflow::CopyStep step = copy_step();
  workflow::run_one_job(step, step_job(number, message, caption));
}

void TBAS_DMFrm::run_list(const std::vector<std::string>& statements, const char* done_message) {
  for (const auto& s : statements) data::ExecShow(port, btQryBZB, s);
  port.info(done_message);
}

bool TBAS_DMFrm::distinct_databases() { return !refuse_same_database(port, QIMS, QIMD); }

struct TBAS_DMFrm::TargetRows {
  std::vector<HeldRows> kept, deleted;
};

TBAS_DMFrm::TargetRows TBAS_DMFrm::target_rows(const std::set<std::string>* ticked,
                                               const std::vector<std::string>& interrupted) {
  auto among = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  std::vector<std::string> cleared;
  for (const auto& t : cleared_tables()) cleared.push_back(t.table);
  auto table_of = [](int job) -> std::string {
    for (const auto& def : standard_copy_jobs())
      if (def.number == job) return def.table;
    return {};
  };
  // What the copy writes: the system tables, and the tables of the ticked boxes but those a box
  // empties itself before its jobs.
  std::vector<std::string> written;
  for (const auto& j : system_table_jobs()) written.push_back(table_of(j.job));
  for (const auto& row : ticked_table_order()) {
    if (ticked && !ticked->count(row.checkbox)) continue;
    if (row.first_statement) continue;
    for (const auto& j : row.jobs) written.push_back(table_of(j.job));
  }
  TargetRows r;
  for (const auto& t : written) {
    if (t.empty() || among(cleared, t) || among(interrupted, t)) continue;
    bool counted = false;
    for (const auto& k : r.kept) counted = counted || k.table == t;
    if (counted) continue;
    if (int64_t n = count_where(QIMD, t, ""); n > 0) r.kept.push_back({t, "", n});
  }
  for (const auto& t : cleared_tables()) {
    if (!t.not_installed || among(interrupted, t.table)) continue;
    if (int64_t n = count_where(QIMD, t.table, t.not_installed); n > 0) r.deleted.push_back({t.table, t.caption, n});
  }
  return r;
}

bool TBAS_DMFrm::ClearTarget(const std::set<std::string>* ticked) {
  if (!distinct_databases()) return false;
  std::vector<std::string> interrupted;
  TargetRows rows;
  try {
    interrupted = workflow::recorded(QIMD, workflow::Recorded::Table);
    rows = target_rows(ticked, interrupted);
  } catch (const DbError&) {
    // A target that cannot be read: the statements below show why.
  }
  // Another shop's documents would stay and mix with the copy: nothing runs.
  if (!rows.kept.empty()) {
    port.error(not_fresh_message(rows.kept));
    return false;
  }
  if (!rows.deleted.empty() && !port.question(clearing_question(rows.deleted, database_name(QIMD)))) return false;
  try {
    for (const auto& s : clear_target_statements()) data::ExecShow(port, btQryBZB, s);
    // A copy step killed half-way: the rows it wrote go, the copy brings them again.
    std::vector<std::string> emptied;
    for (const auto& t : interrupted)
      if (data::ExecShow(port, btQryBZB, "delete from " + t)) emptied.push_back(t);
    workflow::record_remove(QIMD, workflow::Recorded::Table, emptied);
  } catch (const DbError&) {
    port.info("操作失败");
    return true;
  }
  port.info("操作已成功");
  return true;
}

void TBAS_DMFrm::CloseTriggers() {
  if (!distinct_databases()) return;
  triggers.switching_off();
  run_list(trigger_switch_off_list(), "屏蔽操作成功！");
}

void TBAS_DMFrm::OpenTriggers() {
  if (!distinct_databases()) return;
  run_list(trigger_restore_list(), "还原操作成功！");
  triggers.switched_on();
}

void TBAS_DMFrm::CopySystemTables(bool all_system_info) {
  if (!distinct_databases()) return;
  QIMS.open();
  QIMD.open();
  if (!all_system_info) return;
  ledger.begin_press();
  for (const auto& j : system_table_jobs()) run_job(j.job, j.message);
  // Every purchase, sale and receipt header copied from now on starts with IS_RATE 0. A trigger
  // that exists already is left as it is.
  Query1.set_param_check(false);
  for (const auto& lines : is_rate_trigger_texts()) {
    Query1.close();
    Query1.sql() = lines;
    try {
      Query1.exec_sql();
    } catch (const DbError&) {
    }
  }
  port.info("所有系统表已完成！");
}

void TBAS_DMFrm::CopyTickedTables(const std::set<std::string>& ticked) {
  if (!distinct_databases()) return;
  QIMS.open();
  QIMD.open();
  std::vector<workflow::StepJob> jobs;
  for (const auto& row : ticked_table_order()) {
    if (!ticked.count(row.checkbox)) continue;
    const char* caption = nullptr;
    for (const auto& group : copy_tab_check_boxes())
      for (const auto& box : group.boxes)
        if (row.checkbox == std::string(box.name)) caption = box.caption;
    bool first = true;
    for (const auto& j : row.jobs) {
      jobs.push_back(step_job(j.job, j.message, caption));
      if (first && row.first_statement) jobs.back().first_statement = row.first_statement;
      first = false;
    }
  }
  workflow::CopyStep step = copy_step();
  step.pause_indexes = true;
  workflow::run_copy_step(step, jobs);
}

reconcile::Report TBAS_DMFrm::ReportCopy(uint64_t press) {
  reconcile::ReportInput in;
  in.title = "资料系统,进销单据";
  in.runs = &ledger.runs();
  for (const auto& def : standard_copy_jobs())
    in.planned.push_back({"BatchMove" + std::to_string(def.number), def.table, def.feed});
  in.kept = kept_by_target();
  in.source = &QIMS;
  in.target = &QIMD;
  in.press = press;
  return reconcile::deliver_report(in, report_dir, "standard", port);
}

void TBAS_DMFrm::RepairCounters() {
  if (!distinct_databases()) return;
  // The book counter. In dialect 1 a text between double quotes is a literal.
  try {
    data::ExecQuiet(btQryBZB, "alter trigger TRIG_BOOKID_BI inactive");
    data::ExecQuiet(btQryBZB, "alter trigger TRIG_INVLIB_BI inactive");
    data::OpenQuiet(btQryBZB, "select max(book_id) as maxid from bas_bookinfo");
    // The highest book number is a number read from the database: it holds no quote.
    std::string m = btQryBZB.field_text("maxid");
    data::OpenQuiet(btQryBZB, "select *  from PUB_MAXID where CTYPE=\"BOOKINFO\"");
    bool written = true;  // no title: nothing to count from
    if (m.empty())
      ;
    else if (btQryBZB.eof())
      written = data::ExecQuiet(btQryBZB, "insert into PUB_MAXID(CTYPE,MAX_ID) values(\"BOOKINFO\",\"" + m + "\")");
    else
      written = data::ExecQuiet(btQryBZB, "update PUB_MAXID set MAX_ID=\"" + m + "\" where CTYPE=\"BOOKINFO\" ");
    // The counter is repaired only when it was written.
    port.info(written ? "图书资料修复操作成功!" : "图书资料修复操作不成功!");
  } catch (const DbError&) {
    port.info("图书资料修复操作不成功!");
  }

  // The generators continue after the highest copied keys.
  try {
    // Every generator is tried; success is said only when all of them were set.
    bool all = true;
    for (const auto& g : generator_repairs()) {
      data::OpenQuiet(btQryBZB, g.query);
      std::string v = btQryBZB.field_text(g.field);
      if (v.empty()) continue;  // an empty table: nothing to continue after
      all = data::ExecShow(port, btQryBZB, g.statement + v) && all;
    }
    port.info(all ? "其它最大值操作成功！" : "其它最大值操作不成功！");
  } catch (const DbError&) {
    port.info("其它最大值操作不成功！");
  }
}

}  // namespace bm::migrate
