// Copy jobs: the rows of a source query into a destination table, paired by mapping lines or by
// position, in append or append-update mode, streamed and committed in batches.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/message_port.h"
#include "data/query.h"
#include "data/table.h"
#include "data/value_changes.h"

namespace bm::data {

enum class BatchMode { Append, AppendUpdate };

// A row the job left out, with the destination key (or the source row number when the
// destination has no key) and why.
struct RejectedRow {
  enum class Reason { Key, Value } reason;
  int64_t source_row = 0;  // 1-based position in the source result
  std::string key;         // "BOOK_ID=12, LIB_NO=1"; "row 17" without a key
  std::string detail;      // the database's error or the value problem
  // The row as the job meant to write it, one value per column of BatchStats::columns: converted
  // where conversion succeeded, the source value where it did not (the one to fix).
  std::vector<Value> values;
};

struct BatchStats {
  int64_t read = 0;
  int64_t inserted = 0;
  int64_t updated = 0;
  int64_t left_out_key = 0;
  int64_t left_out_value = 0;
  std::vector<RejectedRow> rejected;  // every row left out, in source order
  // The keys of the first rows that overwrote a row of the same key (append-update), at most
  // kUpdatedKeysKept of them: "BOOK_ID=3, LIB_NO=1".
  static constexpr size_t kUpdatedKeysKept = 20;
  std::vector<std::string> updated_keys;
  std::vector<std::string> columns;   // the destination columns the job writes, in pairing order
  // Values stored otherwise than read, per column and kind (value_changes.h); fields a step sets
  // are listed also when no row changed.
  std::vector<ColumnChange> changes;
  double seconds = 0;  // how long the job ran
  int64_t left_out() const { return left_out_key + left_out_value; }
  int64_t written() const { return inserted + updated; }
  // "read 12, inserted 9, updated 1, left out 2 (key 1, value 1)"
  std::string summary() const;
};

class BatchMove {
 public:
  explicit BatchMove(std::string component) : component_(std::move(component)) {}

  const std::string& component() const { return component_; }
  Query* source = nullptr;
  Table* destination = nullptr;
  BatchMode mode = BatchMode::Append;
  bool abort_on_key_violation = true;
  bool abort_on_problem = true;
  std::vector<std::string> mappings;  // "dest=src" or "NAME"; empty: pair by position
  // Fields a step of the workflow sets on every row of the destination, whatever the copy brings:
  // counted in the statistics' changes against the source's values.
  std::vector<FieldSetByStep> set_by_steps;

  // How progress names the job, e.g. the caption of the box that runs it ("销售销退明细"); the
  // destination table follows it in brackets. The table alone when empty.
  std::string caption;

  // The source's rows when known beforehand (-1 otherwise): progress shows rows done of it.
  int64_t expected_rows = -1;

  // Rows per commit. Every row before a failing row stays committed.
  int64_t commit_count = 10000;

  // Moves every row. Errors (a bad pairing, a row that stops the job) raise DbError after the
  // earlier rows are committed and the open states are restored; the error names the job, the
  // table, the source row and the field, and says what the job had done before it stopped.
  // Progress goes to `port`.
  BatchStats execute(MessagePort* port = nullptr);

  // What the last run did, also when it stopped with an error.
  const BatchStats& stats() const { return stats_; }

 private:
  std::string component_;
  BatchStats stats_;
};

}  // namespace bm::data
