#include "data/drivers/source_reader/reader_session.h"

#include <map>
#include <mutex>
#include <optional>

#include "data/drivers/source_reader/reader_wire.h"
#include "platform/child_process.h"

namespace bm::data::source_reader {

namespace {

std::mutex g_program_mu;
std::string& program_path() {
  static std::string path;
  return path;
}

// The pipes to one reader. Requests and answers alternate: one request, then its answer.
class Channel {
 public:
  explicit Channel(std::unique_ptr<platform::ChildProcess> child) : child_(std::move(child)) {}
  ~Channel() { end(); }

  // Sends the request and leaves its answer, after the status, in `answer`. Raises the reader's
  // own error, or kReaderGone when the reader is gone.
  Reader call(const Writer& request, std::string& answer) {
    if (!child_ || gone_) throw gone_error();
    uint32_t size = static_cast<uint32_t>(request.bytes().size());
    bool ok = child_->write(&size, sizeof size) && child_->write(request.bytes().data(), size) &&
              child_->read(&size, sizeof size);
    if (ok) {
      answer.resize(size);
      ok = size > 0 && child_->read(answer.data(), size);
    }
    if (!ok) {
      gone_ = true;
      exit_code_ = child_->finish(1000);
      throw gone_error();
    }
    Reader in(answer.data() + 1, answer.size() - 1);
    if (answer[0] != 0) throw in.error();
    return in;
  }

  // Asks the reader to close its connection and wait for the next; true when it did (it has
  // closed the connection when this returns). Statements of the closed connection do nothing
  // from now on.
  bool detach() {
    ++generation_;
    if (gone()) return false;
    Writer w;
    w.u8(static_cast<uint8_t>(Request::Detach));
    std::string answer;
    try {
      call(w, answer);
      return true;
    } catch (const DbError&) {
      return false;
    }
  }
  uint64_t generation() const { return generation_; }

  // Asks the reader to end, and waits for it: it has closed its connection when this returns.
  void end() {
    if (!child_) return;
    if (!gone_) {
      Writer quit;
      quit.u8(static_cast<uint8_t>(Request::Quit));
      std::string answer;
      try {
        call(quit, answer);
      } catch (const DbError&) {
      }
    }
    child_->finish(10000);
    child_.reset();
  }
  bool gone() const { return gone_ || !child_; }

 private:
  DbError gone_error() const {
    std::string text = kReaderGone;
    if (exit_code_ != -2) text += exit_code_ >= 0 ? "（退出码 " + std::to_string(exit_code_) + "）" : "（被终止）";
    return DbError(text + "。");
  }

  std::unique_ptr<platform::ChildProcess> child_;
  bool gone_ = false;
  int exit_code_ = -2;  // -2: not known
  uint64_t generation_ = 0;  // connections closed so far
};

// A reader whose connection is closed, kept for the next copy step of this run; ended when the
// program ends.
std::mutex g_idle_mu;
std::shared_ptr<Channel>& idle_reader() {
  static std::shared_ptr<Channel> idle;
  return idle;
}

std::shared_ptr<Channel> take_idle_reader() {
  std::lock_guard lock(g_idle_mu);
  return std::move(idle_reader());
}

// The session is done with the reader: its connection closed, the reader kept for later, or
// ended when it cannot close it or another is kept already.
void give_back(const std::shared_ptr<Channel>& channel) {
  if (channel->detach()) {
    std::lock_guard lock(g_idle_mu);
    if (!idle_reader()) {
      idle_reader() = channel;
      return;
    }
  }
  channel->end();
}

class ReaderStatement : public Statement {
 public:
  ReaderStatement(std::shared_ptr<Channel> channel, uint32_t id, size_t params, std::vector<ColumnInfo> columns)
      : channel_(std::move(channel)),
        generation_(channel_->generation()),
        id_(id),
        params_(params),
        columns_(std::move(columns)) {}
  ~ReaderStatement() override {
    if (!live()) return;
    try {
      simple(Request::Free);
    } catch (const DbError&) {
    }
  }

  size_t param_count() const override { return params_; }
  const std::vector<ColumnInfo>& result_columns() const override { return columns_; }
  int64_t rows_affected() const override { return affected_; }

  void execute(const std::vector<Value>& params) override {
    reset_result();
    Writer w;
    w.u8(static_cast<uint8_t>(Request::Execute));
    w.u32(id_);
    w.values(params);
    std::string answer;
    Reader in = channel_->call(w, answer);
    affected_ = in.i64();
    open_ = !columns_.empty();
  }

  bool fetch(std::vector<Value>& row) override {
    while (left_ == 0) {
      if (!open_ || ended_) {
        if (error_) {
          DbError e = std::move(*error_);
          error_.reset();
          throw e;
        }
        return false;
      }
      next_batch();
    }
    row.resize(columns_.size());
    for (auto& v : row) v = batch_.value();
    if (--left_ == 0) batch_end();
    return true;
  }

  void close_cursor() override {
    if (!open_) return;
    reset_result();
    if (live()) simple(Request::CloseCursor);
  }

 private:
  // The reader still runs and still has this statement's connection.
  bool live() const { return !channel_->gone() && channel_->generation() == generation_; }
  void simple(Request r) {
    Writer w;
    w.u8(static_cast<uint8_t>(r));
    w.u32(id_);
    std::string answer;
    channel_->call(w, answer);
  }
  void reset_result() {
    open_ = false;
    ended_ = false;
    left_ = 0;
    error_.reset();
  }
  void next_batch() {
    Writer w;
    w.u8(static_cast<uint8_t>(Request::Fetch));
    w.u32(id_);
    batch_ = channel_->call(w, answer_);
    left_ = batch_.u32();
    if (left_ == 0) batch_end();
  }
  // After the batch's last row: whether more follow, or the error that ended the result.
  void batch_end() {
    auto end = static_cast<BatchEnd>(batch_.u8());
    if (end == BatchEnd::More) return;
    ended_ = true;
    if (end == BatchEnd::Error) error_ = batch_.error();
  }

  std::shared_ptr<Channel> channel_;
  uint64_t generation_;
  uint32_t id_;
  size_t params_;
  std::vector<ColumnInfo> columns_;
  int64_t affected_ = -1;
  bool open_ = false;
  bool ended_ = false;
  uint32_t left_ = 0;     // rows of the batch not yet handed out
  std::string answer_;    // the batch's bytes
  Reader batch_;          // reads them
  std::optional<DbError> error_;  // raised once the rows before it are handed out
};

class ReaderSession : public Session {
 public:
  explicit ReaderSession(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  ~ReaderSession() override { give_back(channel_); }

  std::unique_ptr<Statement> prepare(const std::string& sql) override {
    Writer w;
    w.u8(static_cast<uint8_t>(Request::Prepare));
    w.text(sql);
    std::string answer;
    Reader in = channel_->call(w, answer);
    uint32_t id = in.u32();
    size_t params = in.u32();
    return std::make_unique<ReaderStatement>(channel_, id, params, in.columns());
  }
  void begin() override {
    simple(Request::Begin);
    in_transaction_ = true;
  }
  void commit() override {
    in_transaction_ = false;
    simple(Request::Commit);
  }
  void rollback() override {
    in_transaction_ = false;
    simple(Request::Rollback);
  }
  bool in_transaction() const override { return in_transaction_ && !channel_->gone(); }
  TableInfo describe_table(const std::string& table) override {
    Writer w;
    w.u8(static_cast<uint8_t>(Request::Describe));
    w.text(table);
    std::string answer;
    return channel_->call(w, answer).table();
  }
  void call_procedure(const std::string& name, const std::vector<std::pair<std::string, Value>>& params) override {
    Writer w;
    w.u8(static_cast<uint8_t>(Request::Call));
    w.text(name);
    w.u32(static_cast<uint32_t>(params.size()));
    for (const auto& [n, v] : params) {
      w.text(n);
      w.value(v);
    }
    std::string answer;
    channel_->call(w, answer);
  }
  std::string quote_identifier(const std::string& name) const override {
    auto known = quoted_.find(name);
    if (known != quoted_.end()) return known->second;
    Writer w;
    w.u8(static_cast<uint8_t>(Request::Quote));
    w.text(name);
    std::string answer;
    return quoted_[name] = channel_->call(w, answer).text();
  }
  std::string take_notice() override {
    Writer w;
    w.u8(static_cast<uint8_t>(Request::Notice));
    std::string answer;
    return channel_->call(w, answer).text();
  }

 private:
  void simple(Request r) {
    Writer w;
    w.u8(static_cast<uint8_t>(r));
    std::string answer;
    channel_->call(w, answer);
  }
  std::shared_ptr<Channel> channel_;
  bool in_transaction_ = false;
  mutable std::map<std::string, std::string> quoted_;
};

}  // namespace

void set_reader_program(const std::string& path) {
  {
    std::lock_guard lock(g_program_mu);
    if (program_path() == path) return;
    program_path() = path;
  }
  // A reader kept from before is another program's.
  if (auto idle = take_idle_reader()) idle->end();
}

std::string reader_program() {
  std::lock_guard lock(g_program_mu);
  return program_path();
}

std::unique_ptr<Session> open_in_reader(DriverKind kind, const std::vector<std::string>& params, std::string& why) {
  std::string program = reader_program();
  if (program.empty()) {
    why = "this program cannot start a source reader";
    return nullptr;
  }
  Writer w;
  w.u8(static_cast<uint8_t>(Request::Open));
  w.u8(static_cast<uint8_t>(kind));
  w.u32(static_cast<uint32_t>(params.size()));
  for (const auto& p : params) w.text(p);
  std::string answer;
  // The reader kept from an earlier step first; one that has gone meanwhile is replaced.
  if (auto idle = take_idle_reader()) {
    try {
      idle->call(w, answer);
      return std::make_unique<ReaderSession>(idle);
    } catch (const DbError& e) {
      if (!idle->gone()) {
        why = e.what();
        give_back(idle);
        return nullptr;
      }
    }
  }
  auto child = platform::ChildProcess::start(program, {kReaderArgument}, why);
  if (!child) return nullptr;
  auto channel = std::make_shared<Channel>(std::move(child));
  try {
    channel->call(w, answer);
  } catch (const DbError& e) {
    why = e.what();
    give_back(channel);
    return nullptr;
  }
  return std::make_unique<ReaderSession>(channel);
}

}  // namespace bm::data::source_reader
