// A transaction guard: it begins a transaction on a session, commits only when told to, and
// rolls back whatever is not committed when it goes out of scope (an error on the way out).
// Inside a transaction the caller already holds, the guard joins it: it neither commits nor rolls
// back, and the outer owner decides.
#pragma once
#include "data/driver.h"

namespace bm::data {

class Transaction {
 public:
  explicit Transaction(Session& session) : session_(session), owned_(!session.in_transaction()) {
    if (owned_) session_.begin();
  }
  ~Transaction() {
    if (!owned_ || !session_.in_transaction()) return;
    try {
      session_.rollback();
    } catch (const DbError&) {
      // Leaving the scope on an error already: the database undoes what was not committed.
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Commits what was written so far; with `go_on` a new transaction starts for what follows.
  void commit(bool go_on = false) {
    if (!owned_ || !session_.in_transaction()) return;
    session_.commit();
    if (go_on) session_.begin();
  }
  bool owned() const { return owned_; }

 private:
  Session& session_;
  bool owned_;
};

}  // namespace bm::data
