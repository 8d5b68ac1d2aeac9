/*
 * Keeps a two-column table in an INTRBASE-kind target that lists the index and table names a copy
 * touched, and uses it to repair the target after an interrupted run. record_add creates the table
 * on first use. record_remove deletes names and drops the table once it holds no rows. recorded
 * lists the distinct names of one kind. recover_interrupted_copy drops leftover work tables,
 * reactivates each recorded index, unrecords the indexes that came on or no longer exist, and
 * returns the recorded tables.
 */
#include "workflow/copy_record.h"

#include "data/error.h"
#include "data/query.h"

namespace bm::workflow {

namespace {

constexpr const char* kTable = "BM$COPY_RECORD";

// Any kind other than Index is written as TABLE, which is the text the KIND column holds.
const char* kind_text(Recorded k) { return k == Recorded::Index ? "INDEX" : "TABLE"; }

// Names come from the catalogue or from the program's own plan: a quote is doubled all the same.
std::string literal(const std::string& s) {
  std::string out = "'";
  // Each quote is doubled, so O'Neil becomes 'O''Neil'.
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

void exec(data::Connection& c, const std::string& sql) {
  data::Query q("btQryRecord", c);
  q.set_param_check(false);
  q.set_sql(sql);
  q.exec_sql();
}

bool record_exists(data::Connection& c) {
  data::Query q("btQryRecord", c);
  // The table is looked up in rdb$relations rather than queried directly, so a missing table gives
  // a count of 0 instead of an error.
  q.set_sql(std::string("select count(*) from rdb$relations where rdb$relation_name = '") + kTable + "'");
  q.open();
  bool yes = !q.eof() && q.field_text(q.fields().at(0).name) != "0";
  q.close();
  return yes;
}

void drop_if_empty(data::Connection& c) {
  // Any DbError, including one from the count, is swallowed, and the table then stays until a
  // later call.
  try {
    data::Query q("btQryRecord", c);
    q.set_sql(std::string("select count(*) from ") + kTable);
    q.open();
    bool empty = !q.eof() && q.field_text(q.fields().at(0).name) == "0";
    q.close();
    if (empty) exec(c, std::string("drop table ") + kTable);
  } catch (const data::DbError&) {
  }
}

std::string join(const std::vector<std::string>& names) {
  std::string out;
  // The names are joined with 、, so {"A", "B"} gives A、B.
  for (const auto& n : names) out += (out.empty() ? "" : "、") + n;
  return out;
}

}  // namespace

// recorded and recover_interrupted_copy return empty for any other kind, but record_add and
// record_remove do not check the kind.
bool can_record(data::Connection& target) { return target.kind() == data::DriverKind::INTRBASE; }

void record_add(data::Connection& target, Recorded kind, const std::string& name) {
  if (!record_exists(target))
    exec(target, std::string("create table ") + kTable + " (KIND VARCHAR(8) NOT NULL, NAME VARCHAR(63) NOT NULL)");
  exec(target, std::string("insert into ") + kTable + " (KIND, NAME) values (" + literal(kind_text(kind)) + ", " +
                   literal(name) + ")");
}

void record_remove(data::Connection& target, Recorded kind, const std::vector<std::string>& names) {
  if (names.empty()) return;
  try {
    if (!record_exists(target)) return;
    for (const auto& n : names)
      exec(target, std::string("delete from ") + kTable + " where KIND = " + literal(kind_text(kind)) +
                       " and NAME = " + literal(n));
  } catch (const data::DbError&) {
    // After a failed delete the table is not dropped.
    return;
  }
  // The table is dropped only when its count reads 0, so records of the other kind keep it.
  drop_if_empty(target);
}

std::vector<std::string> recorded(data::Connection& target, Recorded kind) {
  std::vector<std::string> out;
  if (!can_record(target) || !record_exists(target)) return out;
  data::Query q("btQryRecord", target);
  // distinct returns a name that was added twice only once.
  q.set_sql(std::string("select distinct NAME from ") + kTable + " where KIND = " + literal(kind_text(kind)) +
            " order by NAME");
  q.open();
  for (; !q.eof(); q.next()) out.push_back(q.field_text("NAME"));
  q.close();
  return out;
}

std::vector<std::string> recover_interrupted_copy(data::Connection& target, data::MessagePort& port) {
  if (!can_record(target)) return {};
  // Leftover work tables are dropped before the record is read, even when reading it later fails.
  std::vector<std::string> stages = target.session().drop_leftover_work_tables();
  if (!stages.empty()) port.log("上次复制中断时留下的暂存表已删除：" + join(stages));
  std::vector<std::string> indexes, tables;
  try {
    indexes = recorded(target, Recorded::Index);
    tables = recorded(target, Recorded::Table);
  } catch (const data::DbError& e) {
    port.log(std::string("读不到上次复制的记录：") + e.what());
    return {};
  }
  if (!indexes.empty()) {
    std::vector<std::string> on, failed;
    std::string reasons;
    for (const auto& name : indexes) {
      try {
        // The recorded name goes into the statement unquoted.
        exec(target, "alter index " + name + " active");
        on.push_back(name);
      } catch (const data::DbError& e) {
        // An index that no longer exists needs nothing; any other stays recorded.
        std::string text = e.what();
        // Errors are matched by their message text, and a failure of any other kind is reported
        // together with its reason.
        if (text.find("not found") != std::string::npos || text.find("does not exist") != std::string::npos) {
          on.push_back(name);
          continue;
        }
        failed.push_back(name);
        reasons += "；" + name + ": " + text;
      }
    }
    // Indexes that failed to come on stay recorded for the next connect.
    record_remove(target, Recorded::Index, on);
    if (!on.empty())
      port.info("目标库上次复制中断，当时停用的索引已重新启用：" + join(on));
    if (!failed.empty()) port.error("目标库上次复制中断时停用的索引没能重新启用（仍为停用）：" + join(failed) + reasons);
  }
  if (!tables.empty())
    port.log("目标库上次复制中断，这些表只写了一部分（第一步清除目标库时一并清空）：" + join(tables));
  // The table names stay recorded, because this function does not remove them.
  return tables;
}

}  // namespace bm::workflow
