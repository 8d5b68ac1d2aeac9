/*
 * Counts rows in a target database and words the messages that guard a step which would clear it.
 * count_rows serves both shop_contents, which counts three document tables, and count_where. Any
 * database error becomes a count of 0. may_clear_target first refuses a target that is the source
 * database, then asks the technician only when a document table holds rows.
 */
#include "migrate/target_guard.h"

#include "data/error.h"
#include "data/same_database.h"

namespace bm::migrate {

namespace {

int64_t count_rows(data::Connection& c, const std::string& table, const std::string& condition = {}) {
  try {
    auto st = c.session().prepare("select count(*) from " + table + (condition.empty() ? "" : " where " + condition));
    st->execute({});
    std::vector<data::Value> row;
    int64_t n = 0;
    // The count is taken as an integer, a decimal or a double. Any other type, or no row at all,
    // leaves 0.
    if (st->fetch(row) && !row.empty()) {
      if (auto* i = std::get_if<int64_t>(&row[0])) n = *i;
      else if (auto* d = std::get_if<data::Decimal>(&row[0])) n = static_cast<int64_t>(data::to_double(*d));
      else if (auto* f = std::get_if<double>(&row[0])) n = static_cast<int64_t>(*f);
    }
    st->close_cursor();
    return n;
  } catch (const data::DbError&) {
    return 0;  // no such table: nothing of a shop there
  }
}

}  // namespace

ShopContents shop_contents(data::Connection& target) {
  ShopContents c;
  c.sales = count_rows(target, "SAL_SELLMASTER");
  c.purchases = count_rows(target, "PUR_LOADMASTER");
  c.members = count_rows(target, "BAS_MEMBER");
  return c;
}

int64_t count_where(data::Connection& c, const std::string& table, const std::string& condition) {
  return count_rows(c, table, condition);
}

std::string database_name(const data::Connection& c) { return c.database(); }

std::string clearing_question(const std::vector<HeldRows>& rows, const std::string& database) {
  std::string held;
  // A caption, when present, is shown instead of the table name. {BAS_PROVIDE, "", 120} and {T,
  // "图书资料", 300} give "BAS_PROVIDE 120 行、图书资料 300 行".
  for (const auto& r : rows)
    held += (held.empty() ? "" : "、") + (r.caption.empty() ? r.table + " " : r.caption + " ") + std::to_string(r.rows) + " 行";
  return "目标数据库 " + database + " 已有" + held + "，清除后无法恢复，确定继续吗？";
}

std::string not_fresh_message(const std::vector<HeldRows>& rows) {
  std::string held;
  for (const auto& r : rows) held += (held.empty() ? "" : "、") + r.table + " 有 " + std::to_string(r.rows) + " 行";
  return "目标库不是新装的空库：" + held +
         "。清除目标库不会删除这些行，复制会与它们混在一起或在第一个重复的键处停下；请用新装的空库作为目标库。";
}

std::string clearing_question(const ShopContents& c, const std::string& database) {
  std::string held;
  auto add = [&](int64_t n, const char* unit, const char* what) {
    // Zero counts are left out of the question, so 3 sales and nothing else give just "3 张销售单".
    if (n == 0) return;
    if (!held.empty()) held += "、";
    held += std::to_string(n) + unit + what;
  };
  add(c.sales, " 张", "销售单");
  add(c.purchases, " 张", "进货单");
  add(c.members, " 个", "会员");
  return "目标数据库 " + database + " 已有 " + held + "，清除后无法恢复，确定继续吗？";
}

bool refuse_same_database(data::MessagePort& port, const data::Connection& source, const data::Connection& target) {
  if (!data::same_database(source, target)) return false;
  port.error(data::kSameDatabaseMessage);
  return true;
}

bool may_clear_target(data::MessagePort& port, const data::Connection& source, data::Connection& target) {
  if (refuse_same_database(port, source, target)) return false;
  ShopContents contents;
  try {
    contents = shop_contents(target);
  } catch (const data::DbError&) {
    return true;  // a target that cannot be opened: the step shows why
  }
  // A target with no documents is cleared without a question.
  if (contents.empty()) return true;
  return port.question(clearing_question(contents, database_name(target)));
}

}  // namespace bm::migrate
