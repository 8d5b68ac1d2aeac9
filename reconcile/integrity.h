// The target as the bookstore product sees it after a copy: document lines without their header,
// lines and stock pointing at a title that does not exist, documents pointing at a customer or
// supplier that does not exist, the retail customer '1', and the counters (PUB_MAXID,
// PUB_ORDERMAXID, generators or identity columns) at or above the highest keys. The same checks
// serve both editions; a check whose tables the database lacks is passed over.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/connection.h"

namespace bm::reconcile {

struct Finding {
  enum class Kind { Orphan, RetailCustomer, Counter };
  Kind kind = Kind::Orphan;
  std::string what;   // "PUR_LOADDETAIL 的明细没有单据头 PUR_LOADMASTER"
  int64_t count = 0;  // rows in that state; for counters the distance below the highest key
  std::string detail;  // e.g. the counter's value and the highest key
  bool ok() const { return count == 0; }
};

std::vector<Finding> check_target(data::Connection& target);

}  // namespace bm::reconcile
