// What stands between a step and a shop it would destroy: a source and target that are one
// database are refused, and a target that already holds a shop's documents is cleared only when
// the technician says so.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
// "目标数据库 qimbookep 已有 N 张销售单、M 张进货单、K 个会员，清除后无法恢复，确定继续吗？"
std::string clearing_question(const ShopContents& contents, const std::string& database);

// The database a connection names (a file path or a database name), as the person typed it.
std::string database_name(const data::Connection& c);

// Rows of one table.
struct HeldRows {
  std::string table;
  std::string caption;  // "图书资料"; empty for a table shown by its name
  int64_t rows = 0;
};
// Counts the rows of `table` that `condition` selects ("" for every row); 0 when the table is
// missing.
int64_t count_where(data::Connection& c, const std::string& table, const std::string& condition);
// "目标数据库 D:\shop.fdb 已有图书资料 300 行、客户资料 21 行，清除后无法恢复，确定继续吗？"
std::string clearing_question(const std::vector<HeldRows>& rows, const std::string& database);
// "目标库不是新装的空库：BAS_PROVIDE 有 120 行、SAL_SELLMASTER 有 3 行；..."
std::string not_fresh_message(const std::vector<HeldRows>& rows);

// Shows the standard error box and returns true when source and target are one database.
bool refuse_same_database(data::MessagePort& port, const data::Connection& source, const data::Connection& target);

// Before a step that clears the target: false when source and target are one database (error
// box), or when the target holds documents and the technician answers no.
bool may_clear_target(data::MessagePort& port, const data::Connection& source, data::Connection& target);

}  // namespace bm::migrate
