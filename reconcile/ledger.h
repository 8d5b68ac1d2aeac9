// What the copy jobs of one workflow did: one record per job run, the latest run of each job,
// kept by the data module between presses so that the report after "执  行" also covers the
// jobs of earlier presses (the standard copy's system tables are copied by step three).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/batch_move.h"
#include "reconcile/source_feed.h"

namespace bm::reconcile {

struct JobRun {
  std::string component;   // "BatchMove5"
  std::string table;       // the destination table
  std::string source_sql;  // the job's source query
  SourceFeed feed;
  data::BatchStats stats;
  std::string stopped;  // the error that stopped the job; empty when it ran to the end
  std::string reject_file;  // the rows the job left out, reloadable; empty when none
  // Why the job did not run although its box was ticked (its source table is not in the source);
  // empty when it ran.
  std::string passed_over;
  uint64_t press = 0;       // the press that ran it (set when recorded)
};

class Ledger {
 public:
  // Starts a press of a button that runs jobs; the runs recorded from now on belong to it.
  uint64_t begin_press() { return ++press_; }
  // Records a run, replacing an earlier run of the same job.
  void record(JobRun run);
  void clear() { runs_.clear(); }
  const std::vector<JobRun>& runs() const { return runs_; }

 private:
  std::vector<JobRun> runs_;
  uint64_t press_ = 0;
};

// The table or view a source query reads: the name after its first FROM.
std::string source_object(const std::string& sql);

// True when a source query reads every row of `table` once: "select <columns> from <table>",
// optionally ordered, with no condition, join, grouping, DISTINCT or row limit.
bool reads_whole_table(const std::string& sql, const std::string& table);

}  // namespace bm::reconcile
