#include "workflow/copy_step.h"

#include <exception>
#include <optional>

#include "data/reject_log.h"
#include "data/stop_request.h"
#include "reconcile/census.h"
#include "workflow/index_pause.h"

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

// Runs the job with the progress caption given; records it; says what it left out.
void run_job(CopyStep& step, const StepJob& job, const std::string& progress_caption) {
  data::BatchMove& move = *job.move;
  move.caption = progress_caption;
  reconcile::JobRun run = run_record(job);
  try {
    run.stats = move.execute(&step.port);
  } catch (const DbError& e) {
    run.stats = move.stats();  // the rows before the one that stopped it
    run.stopped = e.what();
    step.ledger.record(std::move(run));
    throw;
  }
  std::string empty = nothing_read(job, run);
  step.port.info(empty.empty() ? job.message : empty);
  if (run.stats.left_out() > 0) {
    if (step.rows_left_out) *step.rows_left_out += run.stats.left_out();
    // Rows a copy job passed over are never silent: how many, why, and where they are.
    const std::string& table = move.destination->table_name();
    std::string log = data::write_reject_log(step.reject_dir, move.component(), table, run.stats);
    run.reject_file = data::write_reject_rows(step.reject_dir, move.component(), table, run.stats);
    step.port.info(data::left_out_summary(table, run.stats, log));
  }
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
  if (rest > 0) text += "；其后 " + std::to_string(rest) + " 张表没有复制";
  return text + "。";
}

}  // namespace

void run_one_job(CopyStep& step, const StepJob& job) {
  run_job(step, job, job.caption);
}

void run_copy_step(CopyStep& step, const std::vector<StepJob>& jobs) {
  uint64_t press = step.ledger.begin_press();
  std::vector<std::string> tables;
  for (const auto& j : jobs) tables.push_back(j.move->destination->table_name());
  // Plain indexes are built once after the rows instead of row by row; on again before the
  // report reads the target, on every way out.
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
  size_t at = 0;
  bool started = false;  // whether job `at` began before the stop
  try {
    for (; at < jobs.size(); ++at) {
      started = false;
      data::stop_point();
      started = true;
      const StepJob& j = jobs[at];
      if (!j.first_statement.empty() && step.run_statement) step.run_statement(j.first_statement);
      std::string caption = j.caption.empty() ? j.move->destination->table_name() : j.caption;
      run_job(step, j, job_progress_caption(at + 1, jobs.size(), caption));
    }
  } catch (const data::StoppedByUser&) {
    record_not_reached(step, jobs, started ? at + 1 : at);
    resume_quietly();
    step.report(press);
    throw data::StoppedByUser(stopped_text(jobs, at));
  } catch (const DbError&) {
    resume_quietly();
    step.report(press);  // what arrived before the job stopped; the error box follows
    throw;
  }
  // An index that will not come on again ends the step in the error box, after the report.
  std::exception_ptr index_error;
  if (indexes) {
    try {
      indexes->resume();
    } catch (const DbError&) {
      index_error = std::current_exception();
    }
  }
  step.report(press);
  if (index_error) std::rethrow_exception(index_error);
}

}  // namespace bm::workflow
