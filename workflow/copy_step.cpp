#include "workflow/copy_step.h"

#include <exception>
#include <optional>

#include "data/reject_log.h"
#include "data/stop_request.h"
#include "reconcile/census.h"
#include "workflow/copy_record.h"
#include "workflow/index_pause.h"
#include "workflow/source_reading.h"

#include <algorithm>

#include "data/query.h"

namespace bm::workflow {

using data::DbError;

std::string job_progress_caption(size_t n, size_t count, const std::string& caption) {
  return "第 " + std::to_string(n) + " 张表，共 " + std::to_string(count) + " 张：" + caption;
}

namespace {

reconcile::JobRun run_record(const StepJob& job) {
  reconcile::JobRun run;
  run.component = job.move->component();
  run.table = job.move->destination->table_name();
  run.source_sql = job.source_sql;
  run.feed = job.feed;
  return run;
}

// The rows the job will read, where its feed says so beforehand (it reads its tables whole):
// progress then shows rows done of them. -1 otherwise, or when a table cannot be counted.
int64_t rows_to_read(const data::BatchMove& move, const reconcile::SourceFeed& feed) {
  if (!move.source || feed.tables.empty() || !feed.filter.empty()) return -1;
  int64_t total = 0;
  for (const auto& table : feed.tables) {
    auto rows = reconcile::count_rows(move.source->connection(), table);
    if (!rows) return -1;
    total += *rows;
  }
  return total;
}

// A job that read nothing from a source whose tables hold rows (a table an earlier step was to
// fill from them and left empty): what to say instead of its "ok". Empty when that is not so.
std::string nothing_read(const StepJob& job, const reconcile::JobRun& run) {
  if (run.stats.read > 0 || !job.feed.filter.empty() || job.feed.tables.empty()) return {};
  std::string held;
  for (const auto& t : job.feed.tables) {
    auto rows = reconcile::count_rows(job.move->source->connection(), t);
    if (rows && *rows > 0) held += (held.empty() ? "" : "、") + t + "（" + std::to_string(*rows) + " 行）";
  }
  if (held.empty()) return {};
  std::string what = job.caption.empty() ? job.move->destination->table_name() : job.caption;
  return what + "：没有复制任何行：作业读的 " + reconcile::source_object(job.source_sql) + " 是空的，而源表 " + held +
         "有数据。";
}

// "复制作业 BatchMove3（图书资料）出错，目标为数据库文件 D:\\shop.fdb 的表 BAS_BOOKINFO"
std::string job_failed(const StepJob& job) {
  const data::BatchMove& move = *job.move;
  std::string text = "复制作业 " + move.component();
  text += job.caption.empty() ? std::string(" ") : "（" + job.caption + "）";
  return text + "出错，目标为" + data::database_label(move.destination->connection()) + " 的表 " +
         move.destination->table_name();
}

// Runs the job with the progress caption given; records it; says what it left out.
void run_job(CopyStep& step, const StepJob& job, const std::string& progress_caption, SourceReading& reading) {
  data::BatchMove& move = *job.move;
  move.caption = progress_caption;
  move.expected_rows = rows_to_read(move, job.feed);
  if (move.source) reading.before_job(move.source->connection(), move.expected_rows);
  reconcile::JobRun run = run_record(job);
  try {
    run.stats = move.execute(&step.port);
  } catch (const DbError& e) {
    run.stats = move.stats();  // the rows before the one that stopped it
    run.stopped = e.what();
    step.ledger.record(std::move(run));
    if (dynamic_cast<const data::StoppedByUser*>(&e)) throw;
    // The box says which job, table and database before the database's own words.
    throw data::with_headline(job_failed(job), e);
  }
  // Why rows went one by one, when the target could not take them faster: said once a run.
  if (std::string note = step.target.session().take_notice(); !note.empty()) step.port.log(note);
  std::string empty = nothing_read(job, run);
  step.port.info(empty.empty() ? job.message : empty);
  if (run.stats.left_out() > 0) {
    if (step.rows_left_out) *step.rows_left_out += run.stats.left_out();
    // Rows a copy job passed over are never silent: how many, why, and where they are.
    const std::string& table = move.destination->table_name();
    std::string why;
    std::string log = data::write_reject_log(step.reject_dir, move.component(), table, run.stats, &why);
    std::string rows_why;
    run.reject_file = data::write_reject_rows(step.reject_dir, move.component(), table, run.stats, &rows_why);
    step.port.info(data::left_out_summary(table, run.stats, log, why));
    if (run.reject_file.empty() && !rows_why.empty()) step.port.log("没有导入的行无法写入文件：" + rows_why);
  }
  step.ledger.record(std::move(run));
}

// Whether the source holds the table a job may find missing. A catalogue that cannot be read
// lets the job run: its own error then says what is wrong.
bool source_lacks(const StepJob& job) {
  if (job.source_may_lack.empty()) return false;
  try {
    for (const auto& t : reconcile::list_tables(job.move->source->connection()))
      if (reconcile::upper(t) == reconcile::upper(job.source_may_lack)) return false;
  } catch (const DbError&) {
    return false;
  }
  return true;
}

// A job whose table the source does not have: said in a box, recorded for the report.
void pass_over(CopyStep& step, const StepJob& job) {
  reconcile::JobRun run = run_record(job);
  run.passed_over = "源数据库没有表 " + job.source_may_lack + "，跳过";
  step.port.info("源数据库没有表 " + job.source_may_lack + "：" + run.table + " 没有复制，其余的表照常复制。");
  step.ledger.record(std::move(run));
}

// The jobs from `from` on were not reached: recorded so, so that the report names them.
void record_not_reached(CopyStep& step, const std::vector<StepJob>& jobs, size_t from) {
  for (size_t i = from; i < jobs.size(); ++i) {
    reconcile::JobRun run = run_record(jobs[i]);
    run.stopped = std::string(data::kStoppedByUser) + "（未开始）";
    step.ledger.record(std::move(run));
  }
}

std::string stopped_text(const std::vector<StepJob>& jobs, size_t at) {
  std::string text = std::string(data::kStoppedByUser) + "：停在第 " + std::to_string(at + 1) + " 张表（共 " +
                     std::to_string(jobs.size()) + " 张）" + jobs[at].move->destination->table_name() +
                     "，已提交的行保留";
  size_t rest = jobs.size() - at - 1;
  if (rest > 0) {
    text += "；其后 " + std::to_string(rest) + " 张表没有复制：";
    for (size_t i = at + 1; i < jobs.size(); ++i)
      text += (i > at + 1 ? "、" : "") + jobs[i].move->destination->table_name();
  }
  return text + "。";
}

bool holds_rows(data::Connection& target, const std::string& table) {
  data::Query q("btQryRecord", target);
  q.set_sql("select first 1 1 from " + table);
  q.open();
  bool rows = !q.eof();
  q.close();
  return rows;
}

std::vector<std::string> mark_empty_tables(data::Connection& target, const std::vector<std::string>& tables) {
  std::vector<std::string> marked;
  if (!can_record(target)) return marked;
  try {
    std::vector<std::string> already = recorded(target, Recorded::Table), added;
    for (const auto& t : tables) {
      if (std::find(marked.begin(), marked.end(), t) != marked.end()) continue;
      bool known = std::find(already.begin(), already.end(), t) != already.end();
      if (!known && holds_rows(target, t)) continue;
      if (!known) added.push_back(t);
      marked.push_back(t);
    }
    record_add(target, Recorded::Table, added);
  } catch (const DbError&) {
    marked.clear();
    // Without the record the copy runs as before; only a killed run is harder to put right.
  }
  return marked;
}

}  // namespace

void run_one_job(CopyStep& step, const StepJob& job) {
  if (source_lacks(job)) return pass_over(step, job);
  SourceReading reading(step.port);
  run_job(step, job, job.caption, reading);
}

void run_copy_step(CopyStep& step, const std::vector<StepJob>& jobs) {
  uint64_t press = step.ledger.begin_press();
  std::vector<std::string> tables;
  for (const auto& j : jobs) tables.push_back(j.move->destination->table_name());
  // Plain indexes are built once after the rows instead of row by row; on again before the
  // report reads the target, on every way out.
  // The tables that are empty now hold only this step's rows until it ends: written down in the
  // target, so that clearing empties them again after a run killed half-way.
  std::vector<std::string> marked;
  if (step.pause_indexes) marked = mark_empty_tables(step.target, tables);
  std::optional<PlainIndexPause> indexes;
  if (step.pause_indexes) indexes.emplace(step.target, tables);
  auto resume_quietly = [&] {
    if (!indexes) return;
    try {
      indexes->resume();
    } catch (const DbError& e) {
      step.port.log(e.what());
    }
  };
  // The source is read beside this process while the jobs run, and back here before the report.
  SourceReading reading(step.port);
  size_t at = 0;
  bool started = false;  // whether job `at` began before the stop
  try {
    for (; at < jobs.size(); ++at) {
      started = false;
      data::stop_point();
      started = true;
      const StepJob& j = jobs[at];
      if (!j.first_statement.empty() && step.run_statement) step.run_statement(j.first_statement);
      if (source_lacks(j)) {
        pass_over(step, j);
        continue;
      }
      std::string caption = j.caption.empty() ? j.move->destination->table_name() : j.caption;
      run_job(step, j, job_progress_caption(at + 1, jobs.size(), caption), reading);
    }
  } catch (const data::StoppedByUser&) {
    record_not_reached(step, jobs, started ? at + 1 : at);
    reading.end();
    resume_quietly();
    step.report(press);
    throw data::StoppedByUser(stopped_text(jobs, at));
  } catch (const DbError&) {
    reading.end();
    resume_quietly();
    step.report(press);  // what arrived before the job stopped; the error box follows
    throw;
  }
  reading.end();
  // An index that will not come on again ends the step in the error box, after the report.
  std::exception_ptr index_error;
  if (indexes) {
    try {
      indexes->resume();
    } catch (const DbError&) {
      index_error = std::current_exception();
    }
  }
  record_remove(step.target, Recorded::Table, marked);
  step.report(press);
  if (index_error) std::rethrow_exception(index_error);
}

}  // namespace bm::workflow
