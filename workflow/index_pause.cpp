#include "workflow/index_pause.h"

#include "data/error.h"
#include "data/query.h"
#include "reconcile/census.h"
#include "workflow/copy_record.h"

#include <algorithm>

namespace bm::workflow {

namespace {

void exec(data::Connection& c, const std::string& sql) {
  data::Query q("btQryIndex", c);
  q.set_sql(sql);
  q.exec_sql();
}

std::vector<std::string> plain_indexes(data::Connection& c, const std::vector<std::string>& tables) {
  std::string in;
  for (const auto& t : tables) {
    if (t.find('\'') != std::string::npos) continue;
    in += (in.empty() ? "'" : ", '") + reconcile::upper(t) + "'";
  }
  if (in.empty()) return {};
  data::Query q("btQryIndex", c);
  q.set_sql(
      "select trim(i.rdb$index_name) from rdb$indices i where coalesce(i.rdb$system_flag, 0) = 0 and "
      "coalesce(i.rdb$index_inactive, 0) = 0 and coalesce(i.rdb$unique_flag, 0) = 0 and "
      "i.rdb$relation_name in (" + in + ") and not exists (select 1 from rdb$relation_constraints k "
      "where k.rdb$index_name = i.rdb$index_name) order by i.rdb$index_name");
  q.open();
  std::vector<std::string> out;
  for (; !q.eof(); q.next()) out.push_back(q.field_text(q.fields().at(0).name));
  return out;
}

}  // namespace

PlainIndexPause::PlainIndexPause(data::Connection& target, const std::vector<std::string>& tables)
    : target_(target) {
  if (target.kind() != data::DriverKind::INTRBASE) return;
  std::vector<std::string> names;
  try {
    names = plain_indexes(target, tables);
  } catch (const data::DbError&) {
    return;  // the catalogue cannot be read: the copy runs with its indexes on
  }
  for (const auto& name : names) {
    // Written down in the target first: a run killed while it is off leaves the record, and the
    // next connect switches it on again.
    try {
      record_add(target, Recorded::Index, name);
    } catch (const data::DbError&) {
      return;  // no record, no pause: the rest stay on
    }
    try {
      exec(target, "alter index " + name + " inactive");
      paused_.push_back(name);
    } catch (const data::DbError&) {
      // In use elsewhere: it stays on and the copy only runs slower.
      record_remove(target, Recorded::Index, {name});
    }
  }
}

PlainIndexPause::~PlainIndexPause() {
  try {
    resume();
  } catch (...) {
  }
}

void PlainIndexPause::resume() {
  std::string failed;
  std::vector<std::string> still_off;
  for (const auto& name : paused_) {
    try {
      exec(target_, "alter index " + name + " active");
    } catch (const data::DbError& e) {
      still_off.push_back(name);
      failed += (failed.empty() ? "" : "; ") + name + ": " + e.what();
    }
  }
  std::vector<std::string> on;
  for (const auto& name : paused_)
    if (std::find(still_off.begin(), still_off.end(), name) == still_off.end()) on.push_back(name);
  record_remove(target_, Recorded::Index, on);
  paused_ = still_off;
  if (!failed.empty()) throw data::DbError("索引没有重建（仍为停用）: " + failed);
}

}  // namespace bm::workflow
