// What stands between a step and a shop it would destroy: a source and target that are one
// database are refused, and a target that already holds a shop's documents is cleared only when
// the technician says so.
#pragma once
#include <cstdint>
#include <string>

#include "data/connection.h"
#include "data/message_port.h"

namespace bm::migrate {

// The business documents a target holds (a freshly installed database holds none).
struct ShopContents {
  int64_t sales = 0;      // SAL_SELLMASTER
  int64_t purchases = 0;  // PUR_LOADMASTER
  int64_t members = 0;    // BAS_MEMBER
  bool empty() const { return sales == 0 && purchases == 0 && members == 0; }
};
// Counts them; a table the database does not have counts 0.
ShopContents shop_contents(data::Connection& target);
// "目标数据库已有 N 张销售单、M 张进货单、K 个会员，清除后无法恢复，确定继续吗？"
std::string clearing_question(const ShopContents& contents);

// Shows the standard error box and returns true when source and target are one database.
bool refuse_same_database(data::MessagePort& port, const data::Connection& source, const data::Connection& target);

// Before a step that clears the target: false when source and target are one database (error
// box), or when the target holds documents and the technician answers no.
bool may_clear_target(data::MessagePort& port, const data::Connection& source, data::Connection& target);

}  // namespace bm::migrate
