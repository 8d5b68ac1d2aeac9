#include "workflow/copy_record.h"

#include "data/error.h"
#include "data/query.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace bm::workflow {

namespace {

// Each entry is a generator of its own, named after the entry and carrying it in its description:
// a generator is dropped again whatever else the run has open, where an engine keeps a table in
// use for as long as any attachment that touched it stays open.
constexpr const char* kPrefix = "BM$REC_";

const char* kind_text(Recorded k) { return k == Recorded::Index ? "INDEX" : "TABLE"; }

// Names come from the catalogue or from the program's own plan: a quote is doubled all the same.
std::string literal(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

void exec(data::Connection& c, const std::string& sql) {
  data::Query q("btQryRecord", c);
  q.set_param_check(false);
  q.set_sql(sql);
  q.exec_sql();
}

std::string entry(Recorded kind, const std::string& name) { return std::string(kind_text(kind)) + ":" + name; }

// The generator of an entry: the same entry, the same generator.
std::string generator(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(h));
  return kPrefix + std::string(buf);
}

std::string join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : "、") + n;
  return out;
}

}  // namespace

bool can_record(data::Connection& target) { return target.kind() == data::DriverKind::INTRBASE; }

void record_add(data::Connection& target, Recorded kind, const std::vector<std::string>& names) {
  std::vector<std::string> known = recorded(target, kind);
  for (const auto& n : names) {
    if (std::find(known.begin(), known.end(), n) != known.end()) continue;
    std::string text = entry(kind, n), gen = generator(text);
    exec(target, "create generator " + gen);
    exec(target, "comment on generator " + gen + " is " + literal(text));
    known.push_back(n);
  }
}

void record_remove(data::Connection& target, Recorded kind, const std::vector<std::string>& names) {
  if (!can_record(target)) return;
  for (const auto& n : names) {
    try {
      exec(target, "drop generator " + generator(entry(kind, n)));
    } catch (const data::DbError&) {
      // Not recorded, or not now: a record left over is only put right again later.
    }
  }
}

std::vector<std::string> recorded(data::Connection& target, Recorded kind) {
  std::vector<std::string> out;
  if (!can_record(target)) return out;
  const std::string head = std::string(kind_text(kind)) + ":";
  data::Query q("btQryRecord", target);
  q.set_sql(std::string("select rdb$description from rdb$generators where rdb$generator_name starting with '") +
            kPrefix + "'");
  q.open();
  for (; !q.eof(); q.next()) {
    std::string text = q.field_text(q.fields().at(0).name);
    if (text.rfind(head, 0) == 0) out.push_back(text.substr(head.size()));
  }
  q.close();
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> recover_interrupted_copy(data::Connection& target, data::MessagePort& port) {
  if (!can_record(target)) return {};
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
        exec(target, "alter index " + name + " active");
        on.push_back(name);
      } catch (const data::DbError& e) {
        // An index that no longer exists needs nothing; any other stays recorded.
        std::string text = e.what();
        if (text.find("not found") != std::string::npos || text.find("does not exist") != std::string::npos) {
          on.push_back(name);
          continue;
        }
        failed.push_back(name);
        reasons += "；" + name + ": " + text;
      }
    }
    record_remove(target, Recorded::Index, on);
    if (!on.empty())
      port.info("目标库上次复制中断，当时停用的索引已重新启用：" + join(on));
    if (!failed.empty()) port.error("目标库上次复制中断时停用的索引没能重新启用（仍为停用）：" + join(failed) + reasons);
  }
  if (!tables.empty())
    port.log("目标库上次复制中断，这些表只写了一部分（第一步清除目标库时一并清空）：" + join(tables));
  return tables;
}

}  // namespace bm::workflow
