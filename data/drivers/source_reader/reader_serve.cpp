/*
 * Serves one parent over its pipes. Each frame is a 4-byte size and a body whose first byte is the
 * request. Each answer is a status byte, 0 or 1, followed by the result or the error. Statements
 * live in a map under ids handed out at Prepare. An executed query gets a ReadAhead thread that
 * fetches batches into a bounded queue while the parent works. session_mu_ guards the connection
 * against those threads. Each step that frees a ReadAhead does so before taking that lock.
 */
#include "data/drivers/source_reader/reader_serve.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "data/connection.h"
#include "data/drivers/source_reader/reader_wire.h"
#include "platform/child_process.h"

namespace bm::data::source_reader {

namespace {

// Rows per batch sent to the parent, and the bytes after which a batch is sent earlier.
constexpr uint32_t kBatchRows = 1000;
// The byte check runs before each row, so a batch can pass kBatchBytes by one row.
constexpr size_t kBatchBytes = 256 * 1024;
// Batches read ahead of the parent: enough to keep both sides busy, little memory.
constexpr size_t kBatchesAhead = 8;

// The rows of one open result, read on a thread of its own into a short queue of batches.
class ReadAhead {
 public:
  // The thread starts at once, so the statement must already be executed and must outlive this
  // object.
  ReadAhead(Statement& stmt, std::mutex& session_mu) : stmt_(stmt), session_mu_(session_mu) {
    thread_ = std::thread([this] { run(); });
  }
  // A thread inside a batch finishes it under the session lock, then sees stop_ and drops it.
  ~ReadAhead() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // The next batch: a row count, the rows, how the batch ends (and the error that ended it).
  std::string next() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !ready_.empty() || done_; });
    if (ready_.empty()) {
      // Asked again after the last batch: nothing more.
      Writer w;
      w.u32(0);
      w.u8(static_cast<uint8_t>(BatchEnd::End));
      return w.bytes();
    }
    std::string batch = std::move(ready_.front());
    ready_.pop_front();
    // Wakes the reading thread if it waits for room in the queue.
    cv_.notify_all();
    return batch;
  }

 private:
  // Each batch is a count, the row values, an end byte and, after an error, the error. It is the
  // same layout the parent reads with Fetch.
  void run() {
    std::vector<Value> row;
    for (;;) {
      Writer w;
      w.u32(0);  // the row count, filled in below
      uint32_t count = 0;
      BatchEnd end = BatchEnd::More;
      std::optional<DbError> error;
      {
        // The lock is held for a whole batch, so requests on other statements wait between
        // batches, not between rows.
        std::lock_guard lock(session_mu_);
        while (count < kBatchRows && w.bytes().size() < kBatchBytes) {
          try {
            if (!stmt_.fetch(row)) {
              end = BatchEnd::End;
              break;
            }
          } catch (const DbError& e) {
            // The rows fetched before the error still go out in this batch.
            end = BatchEnd::Error;
            error = e;
            break;
          } catch (const std::exception& e) {
            end = BatchEnd::Error;
            error = DbError(e.what());
            break;
          }
          for (const auto& v : row) w.value(v);
          ++count;
        }
      }
      // Writes the real count over the placeholder at the batch's start.
      std::memcpy(w.bytes().data(), &count, sizeof count);
      w.u8(static_cast<uint8_t>(end));
      if (error) w.error(*error);
      std::unique_lock lock(mu_);
      // Blocks while kBatchesAhead batches are queued, which bounds memory.
      cv_.wait(lock, [&] { return stop_ || ready_.size() < kBatchesAhead; });
      if (stop_) return;
      ready_.push_back(std::move(w.bytes()));
      // After the End or Error batch is taken, next() answers further calls with an empty End
      // batch.
      if (end != BatchEnd::More) done_ = true;
      cv_.notify_all();
      if (done_) return;
    }
  }

  Statement& stmt_;
  std::mutex& session_mu_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> ready_;
  bool stop_ = false;
  bool done_ = false;  // the last batch is in the queue
  std::thread thread_;
};

struct Prepared {
  std::unique_ptr<Statement> stmt;
  // Declared after stmt so that it is destroyed first, while its thread can still use the
  // statement.
  std::unique_ptr<ReadAhead> ahead;  // while a result is open
};

class Server {
 public:
  int run();
  ~Server() { close_all(); }

  // Threads first, then the statements, then the connection.
  void close_all() {
    // Freed outside session_mu_: a thread waiting for that lock could not be joined while it is
    // held.
    for (auto& [id, p] : stmts_) p.ahead.reset();
    std::lock_guard lock(session_mu_);
    stmts_.clear();
    session_.reset();
  }

 private:
  bool read_frame(std::string& body) {
    uint32_t size = 0;
    if (!pipes_.read(&size, sizeof size)) return false;
    body.resize(size);
    // A zero size gives an empty body, which run answers with an error.
    return size == 0 || pipes_.read(body.data(), size);
  }
  bool send(const std::string& body) {
    uint32_t size = static_cast<uint32_t>(body.size());
    return pipes_.write(&size, sizeof size) && pipes_.write(body.data(), body.size());
  }
  // Answers one request; the body of the answer after its status byte.
  void handle(Request request, Reader& in, Writer& out);
  Prepared& prepared(uint32_t id) {
    auto it = stmts_.find(id);
    // The throw reaches run, which sends it as an error answer.
    if (it == stmts_.end()) throw DbError("The source reader has no statement " + std::to_string(id));
    return it->second;
  }

  platform::ParentPipes pipes_;
  std::mutex session_mu_;  // the connection and its statements, shared with the read-ahead threads
  std::unique_ptr<Session> session_;
  std::map<uint32_t, Prepared> stmts_;
  uint32_t next_id_ = 1;
  bool quit_ = false;
};

void Server::handle(Request request, Reader& in, Writer& out) {
  if (request == Request::Open) {
    auto kind = static_cast<DriverKind>(in.u8());
    std::vector<std::string> params(in.u32());
    for (auto& p : params) p = in.text();
    auto driver = driver_for(kind);
    if (!driver) throw DbError(std::string("No driver is installed for ") + driver_kind_name(kind), DbError::Kind::Connection);
    // Drops the previous connection's threads and statements before the new connection replaces
    // it.
    close_all();
    std::lock_guard lock(session_mu_);
    session_ = driver->connect(params, ConnectOptions{});
    return;
  }
  if (request == Request::Quit) {
    quit_ = true;
    return;
  }
  if (request == Request::Detach) {
    close_all();
    return;
  }
  if (!session_) throw DbError("The source reader has no connection", DbError::Kind::Connection);
  switch (request) {
    case Request::Prepare: {
      std::string sql = in.text();
      Prepared p;
      {
        std::lock_guard lock(session_mu_);
        p.stmt = session_->prepare(sql);
      }
      // Ids start at 1 and are not reused within a run.
      uint32_t id = next_id_++;
      out.u32(id);
      out.u32(static_cast<uint32_t>(p.stmt->param_count()));
      out.columns(p.stmt->result_columns());
      stmts_.emplace(id, std::move(p));
      return;
    }
    case Request::Execute: {
      Prepared& p = prepared(in.u32());
      std::vector<Value> params;
      in.values(params);
      // Joins the previous result's thread and discards its unread batches before the statement
      // runs again.
      p.ahead.reset();
      {
        std::lock_guard lock(session_mu_);
        p.stmt->execute(params);
        out.i64(p.stmt->rows_affected());
      }
      // Only a statement with result columns gets a ReadAhead; Fetch without one answers an empty
      // End batch.
      if (!p.stmt->result_columns().empty()) p.ahead = std::make_unique<ReadAhead>(*p.stmt, session_mu_);
      return;
    }
    case Request::Fetch: {
      Prepared& p = prepared(in.u32());
      if (!p.ahead) {
        out.u32(0);
        out.u8(static_cast<uint8_t>(BatchEnd::End));
        return;
      }
      // The batch follows the status byte unchanged.
      out.bytes() += p.ahead->next();
      return;
    }
    case Request::CloseCursor:
    case Request::Free: {
      uint32_t id = in.u32();
      Prepared& p = prepared(id);
      // Freed before taking the lock, for the same reason as in close_all.
      p.ahead.reset();
      std::lock_guard lock(session_mu_);
      if (request == Request::Free) stmts_.erase(id);
      else p.stmt->close_cursor();
      return;
    }
    default: break;
  }
  // The remaining requests use the connection directly.
  std::lock_guard lock(session_mu_);
  switch (request) {
    case Request::Begin: session_->begin(); return;
    case Request::Commit: session_->commit(); return;
    case Request::Rollback: session_->rollback(); return;
    case Request::Describe: out.table(session_->describe_table(in.text())); return;
    case Request::Call: {
      std::string name = in.text();
      std::vector<std::pair<std::string, Value>> params(in.u32());
      for (auto& [n, v] : params) {
        n = in.text();
        v = in.value();
      }
      session_->call_procedure(name, params);
      return;
    }
    case Request::Quote: out.text(session_->quote_identifier(in.text())); return;
    case Request::Notice: out.text(session_->take_notice()); return;
    default: throw DbError("The source reader does not know request " + std::to_string(static_cast<int>(request)));
  }
}

int Server::run() {
  std::string body;
  Writer out;
  while (!quit_ && read_frame(body)) {
    out.clear();
    // A placeholder status; on an error the partial answer is cleared and replaced by status 1 and
    // the error.
    out.u8(0);
    try {
      if (body.empty()) throw DbError("The source reader received an empty request");
      Reader in(body.data() + 1, body.size() - 1);
      handle(static_cast<Request>(static_cast<uint8_t>(body[0])), in, out);
    } catch (const DbError& e) {
      out.clear();
      out.u8(1);
      out.error(e);
    } catch (const std::exception& e) {
      out.clear();
      out.u8(1);
      out.error(DbError(e.what()));
    }
    // Quit is answered too; the loop then ends on quit_.
    if (!send(out.bytes())) break;  // the parent is gone
  }
  return 0;
}

}  // namespace

// The Server's destructor closes threads, statements and connection before the exit code is
// returned.
int serve_parent() {
  Server server;
  return server.run();
}

}  // namespace bm::data::source_reader
