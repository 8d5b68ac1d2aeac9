// Where a copy job's rows come from in the source database, as the job's definition states it:
// the reconciliation report counts these tables and compares them with the rows the job read.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace bm::reconcile {

struct SourceFeed {
  SourceFeed() = default;
  SourceFeed(std::vector<std::string> counted, std::vector<std::string> looked_up = {}, std::string why = {})
      : tables(std::move(counted)), joined(std::move(looked_up)), filter(std::move(why)) {}

  // The source tables (never views) whose rows become the job's rows, one job row per table
  // row: their row counts are added up and compared with the rows the job read. Several jobs
  // may share a table: jobs into different destinations each carry it whole, or split it by a
  // condition (then each states the condition in `filter`). Empty when the job's rows do not
  // match rows of any one table (a grouped or summed source): the job is then not counted.
  std::vector<std::string> tables;
  // Tables the job only joins or looks up: read, but not counted.
  std::vector<std::string> joined;
  // Why rows of `tables` may not reach the job, when the source query or its view leaves rows
  // out on purpose or by construction: an inner join, a cut-off date, a condition. Empty when
  // the job reads every row.
  std::string filter;
};

}  // namespace bm::reconcile
