#include "data/batch_move.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <optional>

#include "data/batch_move_pairing.h"
#include "data/stop_request.h"
#include "data/transaction.h"
#include "data/unreadable_field.h"
#include "data/value_fit.h"
#include "platform/environment.h"

namespace bm::data {

namespace {

// Rows go to the database this many at a time (execute_many).
constexpr size_t kSendRows = 256;
constexpr int64_t kProgressEvery = 10000;

// Converted rows waiting to be sent, each with its row number in the source.
class Batch {
 public:
  void add(std::vector<Value> values, int64_t source_row) {
    rows_.push_back(std::move(values));
    numbers_.push_back(source_row);
  }
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const std::vector<std::vector<Value>>& rows() const { return rows_; }
  const std::vector<Value>& row(size_t i) const { return rows_[i]; }
  int64_t number(size_t i) const { return numbers_[i]; }
  void clear() {
    rows_.clear();
    numbers_.clear();
  }

 private:
  std::vector<std::vector<Value>> rows_;
  std::vector<int64_t> numbers_;
};

// Allows explicit identity values for the job's duration, and stops it again on the way out.
class IdentityInsert {
 public:
  IdentityInsert(Session& session, const std::string& table, bool needed)
      : session_(session), table_(table), on_(needed) {
    if (on_) session_.allow_identity_insert(table_, true);
  }
  ~IdentityInsert() {
    if (!on_) return;
    try {
      session_.allow_identity_insert(table_, false);
    } catch (const DbError&) {
    }
  }
  void end() {
    if (!on_) return;
    on_ = false;
    session_.allow_identity_insert(table_, false);
  }

 private:
  Session& session_;
  std::string table_;
  bool on_;
};

class Run {
 public:
  Run(BatchMove& job, MessagePort* port, BatchStats& stats) : job_(job), port_(port), stats_(stats) {}
  void go();
  std::string what() const { return job_.caption.empty() ? table_->name : job_.caption + " (" + table_->name + ")"; }
  // The rows expected, while the count still holds (-1: unknown).
  int64_t total() const { return job_.expected_rows > stats_.read ? job_.expected_rows : -1; }

 private:
  void prepare_statements();
  void move_rows(Transaction& tx);
  void read_rows(Transaction& tx);
  void take(const std::vector<Value>& src, int64_t n, Transaction& tx);
  // Append-update: whether the destination holds a row with this row's key.
  bool key_exists(const std::vector<Value>& row);
  // Overwrites the paired fields of the row with this row's key.
  void update(const std::vector<Value>& row);
  // Counts an overwritten row and keeps the first keys.
  void count_update(const std::vector<Value>& row, int64_t n) {
    ++stats_.updated;
    if (stats_.updated_keys.size() < BatchStats::kUpdatedKeysKept) stats_.updated_keys.push_back(key_text(row, n, false));
  }
  // Sends the gathered rows now, after the batch being loaded is settled.
  void flush(Transaction& tx);
  // Hands the gathered rows to a thread of their own, which loads them (and commits them when
  // `commit`) while this thread reads and fits the rows after them. The batch before is settled
  // first: batches go into the table one after the other, as flush sends them.
  void flush_ahead(Transaction& tx, bool commit);
  // Waits for the batch being loaded and settles it: a failing row is decided as flush decides
  // it, and the batch is committed when it was to be and is not yet.
  void settle(Transaction& tx);
  // On an unexpected way out: waits for the loading thread, which must not outlive the job.
  void abandon();
  // Sends the rows of `batch` from `start` on. `failure`: the error execute_many already gave for
  // row `start` (the rows before it went in).
  void send_from(const Batch& batch, size_t start, std::optional<DbError> failure, Transaction& tx);
  // The one place that decides about a row that could not be written: a key violation or a
  // value that does not fit is left out or stops the job, as its abort switch says; anything
  // else stops it. Stopping commits the rows before this one and raises the error in context.
  void failed_row(DbError error, int64_t n, const std::string& key, const std::vector<Value>& row, Transaction& tx);
  [[noreturn]] void stop(DbError error, Transaction& tx);
  std::string key_text(const std::vector<Value>& row, int64_t n, bool by_source) const;
  std::string where(int64_t n, const std::string& field = {}) const;

  BatchMove& job_;
  MessagePort* port_;
  BatchStats& stats_;
  Session* dest_ = nullptr;
  const TableInfo* table_ = nullptr;
  const std::vector<ColumnInfo>* source_cols_ = nullptr;
  std::vector<FieldPair> pairs_;
  std::vector<const ColumnInfo*> pair_columns_;  // the destination column of each pair
  ChangeTally changes_;
  std::vector<std::pair<size_t, FitChange>> row_changes_;  // of the row being fitted
  std::vector<int> key_slots_;     // positions in the converted row of the key columns
  std::vector<int> update_slots_;  // positions of the non-key columns, for UPDATE ... SET
  std::unique_ptr<Statement> insert_;
  std::unique_ptr<Statement> exists_;  // null when rows cannot be matched on the key
  std::unique_ptr<Statement> update_;  // null also when every paired column is a key column
  Batch batch_;
  size_t send_rows_ = kSendRows;  // rows gathered before they are sent
  int64_t since_commit_ = 0;
  // Loading on a thread of its own (flush_ahead): only into a driver that takes large batches at
  // once, and only in append mode, where nothing else uses the destination while a batch loads.
  bool overlap_ = false;
  struct Sent {
    size_t done = 0;
    std::optional<DbError> failure;
    bool committed = false;
    std::exception_ptr other;  // anything else the load raised
  };
  Batch loading_;               // the batch on the loading thread
  bool loading_commit_ = false;  // it is to be committed once in
  std::future<Sent> sent_;
};

std::string Run::where(int64_t n, const std::string& field) const {
  std::string text = job_.component() + ": table " + table_->name + ", source " + job_.source->name();
  if (n > 0) text += ", row " + std::to_string(n);
  if (!field.empty()) text += ", field " + field;
  return text;
}

void Run::prepare_statements() {
  const auto& dcols = table_->columns;
  std::vector<std::string> names;
  for (const auto& p : pairs_) names.push_back(dcols[p.dest].name);
  insert_ = dest_->prepare_insert(table_->name, names);
  // A driver that sends a batch at once may want more rows per batch, never more than a commit.
  send_rows_ = std::max(kSendRows, std::min(insert_->batch_rows(), static_cast<size_t>(std::max<int64_t>(job_.commit_count, 1))));
  overlap_ = insert_->batch_rows() > 0 && job_.mode == BatchMode::Append &&
             platform::environment_variable("BOOKMOVE_LOAD_THREAD").value_or("") != "off";

  if (job_.mode != BatchMode::AppendUpdate || table_->primary_key.empty()) return;
  for (const auto& k : table_->primary_key) {
    int slot = -1;
    for (size_t i = 0; i < pairs_.size(); ++i)
      if (same_name(dcols[pairs_[i].dest].name, k)) slot = static_cast<int>(i);
    if (slot < 0) {
      key_slots_.clear();  // the key is not among the copied fields: rows cannot be matched
      return;
    }
    key_slots_.push_back(slot);
  }
  std::string table = dest_->quote_identifier(table_->name);
  std::string set, cond;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    if (std::find(key_slots_.begin(), key_slots_.end(), static_cast<int>(i)) != key_slots_.end()) continue;
    if (dcols[pairs_[i].dest].identity) continue;
    if (!set.empty()) set += ", ";
    set += dest_->quote_identifier(dcols[pairs_[i].dest].name) + " = ?";
    update_slots_.push_back(static_cast<int>(i));
  }
  for (size_t k = 0; k < key_slots_.size(); ++k) {
    if (k) cond += " AND ";
    cond += dest_->quote_identifier(dcols[pairs_[key_slots_[k]].dest].name) + " = ?";
  }
  // The key decides, not the order in which the database checks a new row: a row whose key is
  // there is updated even where its insert would fail first on a NOT NULL field or a trigger.
  exists_ = dest_->prepare("SELECT COUNT(*) FROM " + table + " WHERE " + cond);
  if (!update_slots_.empty()) update_ = dest_->prepare("UPDATE " + table + " SET " + set + " WHERE " + cond);
}

std::string Run::key_text(const std::vector<Value>& row, int64_t n, bool by_source) const {
  const auto& dcols = table_->columns;
  std::string text;
  for (const auto& k : table_->primary_key) {
    for (size_t i = 0; i < pairs_.size(); ++i) {
      if (!same_name(dcols[pairs_[i].dest].name, k)) continue;
      if (!text.empty()) text += ", ";
      text += dcols[pairs_[i].dest].name + "=" + shown_value(row[by_source ? pairs_[i].source : i], false);
    }
  }
  return text.empty() ? "row " + std::to_string(n) : text;
}

void Run::stop(DbError error, Transaction& tx) {
  // Every row before the failing one stays committed; nothing after it was sent.
  try {
    tx.commit();
  } catch (const DbError& e) {
    error.add_context("The rows before it could not be committed: " + e.message());
  }
  error.add_context("Before it stopped the job had " + stats_.summary() + ".");
  throw error;
}

void Run::failed_row(DbError error, int64_t n, const std::string& key, const std::vector<Value>& row,
                     Transaction& tx) {
  using Reason = RejectedRow::Reason;
  std::optional<Reason> reason;
  if (error.kind() == DbError::Kind::KeyViolation && !job_.abort_on_key_violation) reason = Reason::Key;
  if (error.kind() == DbError::Kind::ValueProblem && !job_.abort_on_problem) reason = Reason::Value;
  if (!reason) {
    if (error.context().empty()) error.add_context(where(n));
    stop(std::move(error), tx);
  }
  (*reason == Reason::Key ? stats_.left_out_key : stats_.left_out_value) += 1;
  // One line per row in the reject log: the database's text without its line breaks.
  std::string detail = error.text();
  std::replace(detail.begin(), detail.end(), '\n', ' ');
  std::replace(detail.begin(), detail.end(), '\r', ' ');
  stats_.rejected.push_back({*reason, n, key, detail, row});
}

bool Run::key_exists(const std::vector<Value>& row) {
  std::vector<Value> params;
  for (int s : key_slots_) params.push_back(row[s]);
  exists_->execute(params);
  std::vector<Value> r(1);
  bool found = exists_->fetch(r) && !(std::holds_alternative<int64_t>(r[0]) && std::get<int64_t>(r[0]) == 0) &&
               !(std::holds_alternative<Decimal>(r[0]) && std::get<Decimal>(r[0]).units == 0);
  exists_->close_cursor();
  return found;
}

void Run::update(const std::vector<Value>& row) {
  if (!update_) return;  // only key fields are copied: a match changes nothing
  std::vector<Value> params;
  for (int s : update_slots_) params.push_back(row[s]);
  for (int s : key_slots_) params.push_back(row[s]);
  update_->execute(params);
}

void Run::send_from(const Batch& batch, size_t start, std::optional<DbError> failure, Transaction& tx) {
  for (;;) {
    if (!failure) {
      if (start >= batch.size()) break;
      size_t done = 0;
      if (start == 0) {
        done = insert_->execute_many(batch.rows(), failure);
      } else {
        std::vector<std::vector<Value>> rest(batch.rows().begin() + static_cast<std::ptrdiff_t>(start),
                                             batch.rows().end());
        done = insert_->execute_many(rest, failure);
      }
      stats_.inserted += static_cast<int64_t>(done);
      if (!failure) break;
      start += done;
    }
    size_t i = start;
    // A key that came twice in the source: in append-update mode the later row overwrites.
    bool updated = false;
    if (exists_ && failure->kind() == DbError::Kind::KeyViolation) {
      try {
        if ((updated = key_exists(batch.row(i)))) update(batch.row(i));
      } catch (DbError& e) {
        updated = false;
        failure = std::move(e);
      }
    }
    if (updated) {
      count_update(batch.row(i), batch.number(i));
    } else {
      failure->add_context(where(batch.number(i)));
      failed_row(std::move(*failure), batch.number(i), key_text(batch.row(i), batch.number(i), false), batch.row(i),
                 tx);
    }
    failure.reset();
    start = i + 1;
  }
}

void Run::flush(Transaction& tx) {
  settle(tx);
  send_from(batch_, 0, std::nullopt, tx);
  batch_.clear();
}

void Run::flush_ahead(Transaction& tx, bool commit) {
  settle(tx);
  if (batch_.empty()) {
    if (commit) tx.commit(true);
    return;
  }
  std::swap(loading_, batch_);
  batch_.clear();
  loading_commit_ = commit;
  sent_ = std::async(std::launch::async, [this, &tx, commit] {
    Sent r;
    try {
      r.done = insert_->execute_many(loading_.rows(), r.failure);
      if (!r.failure && commit) {
        tx.commit(true);
        r.committed = true;
      }
    } catch (...) {
      r.other = std::current_exception();
    }
    return r;
  });
}

void Run::settle(Transaction& tx) {
  if (!sent_.valid()) return;
  Sent r = sent_.get();
  if (r.other) {
    loading_.clear();
    std::rethrow_exception(r.other);
  }
  stats_.inserted += static_cast<int64_t>(r.done);
  if (r.failure) send_from(loading_, r.done, std::move(r.failure), tx);
  loading_.clear();
  if (loading_commit_ && !r.committed) tx.commit(true);
}

void Run::abandon() {
  if (!sent_.valid()) return;
  Sent r = sent_.get();
  if (r.committed) stats_.inserted += static_cast<int64_t>(r.done);
  loading_.clear();
}

void Run::take(const std::vector<Value>& src, int64_t n, Transaction& tx) {
  std::vector<Value> row(pairs_.size());
  row_changes_.clear();
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const ColumnInfo& col = *pair_columns_[i];
    FitChange change = FitChange::None;
    auto r = fit_value(src[pairs_[i].source], col, &(*source_cols_)[pairs_[i].source], &change);
    if (change != FitChange::None) row_changes_.emplace_back(i, change);
    if (auto* p = std::get_if<FitProblem>(&r)) {
      flush(tx);  // the rows before this one go first
      DbError e("field '" + col.name + "': " + p->text, DbError::Kind::ValueProblem);
      e.add_context(where(n, col.name));
      // The row as far as it was converted, the failing field and the rest as the source has them.
      for (size_t j = i; j < pairs_.size(); ++j) row[j] = src[pairs_[j].source];
      failed_row(std::move(e), n, key_text(src, n, true), row, tx);
      return;
    }
    row[i] = std::move(std::get<Value>(r));
  }
  // Counted once the whole row fits: a row left out for a value changes nothing.
  for (const auto& [i, change] : row_changes_) changes_.fitted(i, change, src[pairs_[i].source], row[i]);
  if (changes_.has_rules()) changes_.row(src);
  if (exists_) {
    try {
      if (key_exists(row)) {
        flush(tx);  // the rows before this one go first
        update(row);
        count_update(row, n);
        return;
      }
    } catch (DbError& e) {
      flush(tx);
      e.add_context(where(n));
      failed_row(std::move(e), n, key_text(row, n, false), row, tx);
      return;
    }
  }
  batch_.add(std::move(row), n);
}

void Run::move_rows(Transaction& tx) {
  try {
    read_rows(tx);
  } catch (...) {
    abandon();
    throw;
  }
}

void Run::read_rows(Transaction& tx) {
  Query& src = *job_.source;
  std::vector<Value> row;
  for (;;) {
    int64_t n = stats_.read + 1;
    try {
      if (!src.fetch_into(row)) break;
    } catch (DbError& e) {
      // A row that cannot be read: the rows before it are written and committed.
      flush(tx);
      e.add_context(where(n, unreadable_field(src, n)));
      stop(std::move(e), tx);
    }
    ++stats_.read;
    take(row, n, tx);
    if (++since_commit_ >= job_.commit_count) {
      if (overlap_) {
        flush_ahead(tx, true);
      } else {
        flush(tx);
        tx.commit(true);
      }
      since_commit_ = 0;
      // A person's stop: what is committed stays.
      if (stop_requested()) settle(tx);
      stop_point();
    } else if (batch_.size() >= send_rows_) {
      if (overlap_) flush_ahead(tx, false);
      else flush(tx);
    }
    if (port_ && stats_.read % kProgressEvery == 0) port_->progress(what(), stats_.read, total());
  }
  flush(tx);
}

void Run::go() {
  table_ = &job_.destination->info();
  dest_ = &job_.destination->connection().session();
  Query& src = *job_.source;
  src.first();
  source_cols_ = &src.fields();
  try {
    pairs_ = pair_fields(*source_cols_, src.name(), *table_, job_.mappings);
  } catch (DbError& e) {
    e.add_context(where(0));
    throw;
  }
  bool explicit_identity = std::any_of(pairs_.begin(), pairs_.end(),
                                       [&](const FieldPair& p) { return table_->columns[p.dest].identity; });
  IdentityInsert identity(*dest_, table_->name, explicit_identity);
  prepare_statements();
  for (const auto& p : pairs_) {
    stats_.columns.push_back(table_->columns[p.dest].name);
    pair_columns_.push_back(&table_->columns[p.dest]);
  }
  changes_.start(stats_.changes, *source_cols_, pair_columns_, job_.set_by_steps);
  if (port_) port_->progress(what(), 0, total());
  {
    Transaction tx(*dest_);
    move_rows(tx);
    tx.commit();
  }
  identity.end();
  if (port_) port_->progress(what(), stats_.read, stats_.read);
}

}  // namespace

std::string BatchStats::summary() const {
  return "read " + std::to_string(read) + ", inserted " + std::to_string(inserted) + ", updated " +
         std::to_string(updated) + ", left out " + std::to_string(left_out()) + " (key " +
         std::to_string(left_out_key) + ", value " + std::to_string(left_out_value) + ")";
}

namespace {
double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

BatchStats BatchMove::execute(MessagePort* port) {
  stats_ = BatchStats{};
  auto started = std::chrono::steady_clock::now();
  if (!source || !destination) throw DbError("Invalid batch move parameters");
  bool source_was_open = source->active();
  bool destination_was_open = destination->active();
  auto restore = [&] {
    if (!source_was_open) source->close();
    if (!destination_was_open) destination->close();
  };
  try {
    try {
      if (!source_was_open) source->open();
      destination->open();
    } catch (DbError& e) {
      e.add_context(component_ + ": table " + destination->table_name() + ", source " + source->name() +
                    ", before the first row");
      throw;
    }
    Run(*this, port, stats_).go();
    stats_.seconds = seconds_since(started);
    restore();
    return stats_;
  } catch (...) {
    stats_.seconds = seconds_since(started);  // a stopped job's statistics carry its time too
    restore();
    throw;
  }
}

}  // namespace bm::data
