// The copy step every workflow runs ("执 行" of the standard copy, of each importer and of both
// edition converters): the ticked jobs in the workflow's order, each recorded in the ledger, the
// rows it left out written to files and said in a box, the target's plain indexes paused while
// the jobs write, a person's stop honoured between batches, and the reconciliation report at the
// end, also when a job or a person stopped the step.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/batch_move.h"
#include "data/connection.h"
#include "data/message_port.h"
#include "reconcile/ledger.h"
#include "reconcile/report.h"

namespace bm::workflow {

// One job of the step, in the order it runs.
struct StepJob {
  data::BatchMove* move = nullptr;  // its source and destination set
  std::string source_sql;
  reconcile::SourceFeed feed;
  std::string message;  // the box after it ("图书资料ok")
  std::string caption;  // the check box that ticked it ("图书资料"); progress names it
  // Run on the target before this job (the statement a box sends before its jobs); "" for none.
  std::string first_statement;
  // A source table an older source may not have: without it the job is passed over with a box
  // and a line in the report, and the step goes on. Empty: the job always runs.
  std::string source_may_lack;
};

struct CopyStep {
  data::MessagePort& port;
  data::Connection& target;
  reconcile::Ledger& ledger;
  // Where the rows a job left out are written; the working folder when empty.
  std::string reject_dir;
  // Switch the target's plain indexes off while the jobs write (a Firebird target).
  bool pause_indexes = false;
  // Builds, writes and hands over the report of the press.
  std::function<reconcile::Report(uint64_t press)> report;
  // Sends a job's first statement (the workflow's own helper, e.g. ExecShow on its work query).
  std::function<void(const std::string&)> run_statement;
  // Rows left out by the step's jobs are added here.
  int64_t* rows_left_out = nullptr;
};

// "第 5 张表，共 29 张：进货进退明细": how progress names job n (1-based) of a step.
std::string job_progress_caption(size_t n, size_t count, const std::string& caption);

// Runs the jobs. A job whose source lacks its optional table is passed over (StepJob::source_may_lack).
// A job that stops the step (its error) or a person's stop (data::StoppedByUser)
// ends it: the jobs not reached are recorded as such, the paused indexes are put back, the report
// is delivered, then the error is thrown again. An index that will not come on again is thrown
// after the report.
void run_copy_step(CopyStep& step, const std::vector<StepJob>& jobs);

// Runs one job of a step outside a press's plan (a step of its own that copies one table):
// recorded in the ledger, rows left out written and said, then its message.
void run_one_job(CopyStep& step, const StepJob& job);

}  // namespace bm::workflow
