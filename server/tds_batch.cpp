// A batch answered as SQL Server answers it: every statement's result set, its messages and a
// DONE of its own, all but the last with DONE_MORE, written while the batch runs.
#include "server/tds_session.h"
#include "standin/standin_session.h"

namespace bm::server {

using data::DbError;
using data::Value;
namespace standin = data::standin;

// Holds each statement's DONE back until the next output shows whether more follows.
class TdsSession::BatchReply : public standin::BatchOutput {
 public:
  BatchReply(TdsSession& s, bool in_proc, bool rollback_in_text)
      : s_(s), token_(in_proc ? kDoneInProc : kDone), in_proc_(in_proc), rollback_(rollback_in_text),
        in_transaction_(s.db_->in_transaction()) {}

  int64_t rows(standin::StandinSession& db, standin::ResultSet& result) override {
    write_pending();
    int64_t n = s_.send_rows(result.columns, &result.types, [&](std::vector<Value>& row) { return db.fetch(result, row); });
    if (s_.cancelled_ || s_.gone_) {
      stopped_rows_ = n;
      throw standin::BatchStopped{};
    }
    return n;
  }

  void done(int64_t rows) override {
    write_pending();
    transaction_change();
    pending_ = true;
    pending_rows_ = rows;
    if (!s_.reply_.flush_full()) s_.gone_ = true;
    else if (s_.channel_.attention_arrived()) s_.cancelled_ = true;
    if (s_.gone_ || s_.cancelled_) throw standin::BatchStopped{};
  }

  void notice(const standin::Notice& n) override {
    write_pending();
    write_message(s_.reply_.out(), ServerMessage{n.number, n.state, n.severity, n.text, "", n.line}, s_.version_);
  }

  // The batch ran to its end.
  void finish() {
    transaction_change();
    if (pending_) write_done(pending_rows_, in_proc_ ? kDoneMore : kDoneFinal);
    else s_.done(token_, in_proc_ ? kDoneMore : kDoneFinal);
  }

  // A statement failed with `e`: what came before stays sent, then the error and its DONE.
  void fail(const DbError& e) {
    write_pending();
    s_.write_error(e);
    transaction_change(true);
    s_.done(token_, static_cast<uint16_t>((in_proc_ ? kDoneMore : kDoneFinal) | kDoneError));
  }

  // The client cancelled or left: the reply ends where the batch stopped.
  void stopped() {
    if (stopped_rows_ >= 0) {
      write_pending();
      pending_ = true;
      pending_rows_ = stopped_rows_;
    }
    finish();
  }

 private:
  void write_done(int64_t rows, uint16_t status) {
    if (rows >= 0) status |= kDoneCount;
    s_.done(token_, status, rows >= 0 ? static_cast<uint64_t>(rows) : 0);
  }
  void write_pending() {
    if (!pending_) return;
    pending_ = false;
    write_done(pending_rows_, kDoneMore);
  }
  void transaction_change(bool failed = false) {
    bool now = s_.db_->in_transaction();
    if (now == in_transaction_) return;
    s_.write_transaction_change(in_transaction_, failed || rollback_);
    in_transaction_ = now;
  }

  TdsSession& s_;
  const Token token_;
  const bool in_proc_, rollback_;
  bool in_transaction_;
  bool pending_ = false;
  int64_t pending_rows_ = -1;
  int64_t stopped_rows_ = -1;
};

bool TdsSession::run_batch(const std::string& sql, const std::vector<Value>& params, bool in_proc) {
  auto* standin = dynamic_cast<standin::StandinSession*>(db_.get());
  if (!standin) return run_statement(sql, params, in_proc);
  BatchReply reply(*this, in_proc, mentions_rollback(sql));
  try {
    standin->run_batch(sql, params, reply);
    reply.finish();
    return true;
  } catch (const standin::BatchStopped&) {
    reply.stopped();
    return true;
  } catch (const DbError& e) {
    reply.fail(e);
    return false;
  }
}

}  // namespace bm::server
