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
  // Views of the source database the job reads that the workflow does not create (the vendor's
  // own, one the technician makes by hand, the product's OUT_ views): their text is not the
  // workflow's, so `tables` and `joined` say what they read.
  std::vector<std::string> views;
  // Why rows of `tables` may not reach the job, when the source query or its view leaves rows
  // out on purpose or by construction: an inner join, a cut-off date, a condition. Empty when
  // the job reads every row.
  std::string filter;
  // When the source sums the rows of `tables` that share a value of this column into one row
  // (the stock of several departments per title): the job reads one row per distinct value, and
  // the report names the rows merged and how (`merged_how`).
  std::string merged_on;
  std::string merged_how;
  // Rows that arrive with another partner than the source names, because the source's lookup
  // finds no such partner: a query on the source that lists them (a number, then the name the
  // source gives), and what becomes of them. The report names each.
  std::string unmatched_sql;
  std::string unmatched_outcome;
};

// A feed whose rows may lose their partner on the way (see SourceFeed::unmatched_sql).
inline SourceFeed unmatched_feed(SourceFeed feed, std::string sql, std::string outcome) {
  feed.unmatched_sql = std::move(sql);
  feed.unmatched_outcome = std::move(outcome);
  return feed;
}

// A feed whose rows of the counted table are summed per value of `column`.
inline SourceFeed merged_feed(SourceFeed feed, std::string column, std::string how) {
  feed.merged_on = std::move(column);
  feed.merged_how = std::move(how);
  return feed;
}

}  // namespace bm::reconcile
