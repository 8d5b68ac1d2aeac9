#include "converters/gz70/gz70_counters.h"

#include <string>
#include <utility>
#include <vector>

#include "converters/converter_dm.h"
#include "data/error.h"
#include "data/helpers.h"

namespace bm::converters {

namespace {

const char* const kQuery = "btQryGZ";

// Each pair: a query giving one value, and the statement that the value completes.
struct CounterPair {
  std::string query;
  std::string column;
  std::string statement;
};

const std::vector<CounterPair> kOtherCounters = {
    {"SELECT MAX(idenc) AS maxid FROM arp_recedetail", "maxid", "SET GENERATOR recedetailid TO "},
    {"SELECT MIN(idenc) AS minid FROM arp_recedetail", "minid", "UPDATE arp_recedetail SET idenc=1 WHERE idenc="},
    {"SELECT MAX(idenc) AS maxid FROM arp_paydetail", "maxid", "SET GENERATOR paydetailid TO "},
    {"SELECT MAX(idenc) AS maxid FROM inv_checkdetail", "maxid", "SET GENERATOR checkdetailid TO "},
    {"SELECT MAX(log_id) AS maxid FROM sys_lognew", "maxid", "SET GENERATOR GEN_SYSLOG TO "},
    {"SELECT MAX(tabid) AS maxid FROM sys_tablede", "maxid", "SET GENERATOR GEN_SYSTABLEDE TO "},
};

// What a SQL Server target says instead of setting generators it does not have.
const char* const kNoGenerators =
    "SQL Server 目标库没有生成器（SET GENERATOR 是标准版的语句），这几项在大客户版中不适用："
    "收款明细、付款明细、盘点明细和日志的编号由标识列接续。";

bool is_generator(const CounterPair& pair) { return pair.statement.rfind("SET GENERATOR", 0) == 0; }

// Numbering the first receipt line 1 when it is 1 already changes nothing, and a target whose
// `idenc` is an identity column (as installed) refuses any UPDATE of it: such a statement is not sent.
bool changes_nothing(const CounterPair& pair, const std::string& value) {
  return pair.column == "minid" && value == "1";
}

// True when the counter row was written.
bool repair_book_counter(ConverterDM& dm) {
  data::Query& q = dm.query(kQuery);
  data::ExecQuiet(q, "ALTER TRIGGER TRIG_BOOKID_BI InActive");
  data::ExecQuiet(q, "ALTER TRIGGER TRIG_INVLIB_BI InActive");
  data::OpenQuiet(q, "SELECT MAX(book_id) AS maxid FROM bas_bookinfo");
  std::string max_id = q.field_text("maxid");  // fails when the query did not open
  data::OpenQuiet(q, "SELECT * FROM pub_maxid WHERE ctype=\"BOOKINFO\"");
  if (max_id.empty()) return true;  // no title: nothing to count from
  if (q.eof())
    return data::ExecQuiet(q, "INSERT INTO pub_maxid(ctype,max_id) VALUES(\"BOOKINFO\",\"" + max_id + "\")");
  return data::ExecQuiet(q, "UPDATE pub_maxid SET max_id=\"" + max_id + "\" WHERE ctype=\"BOOKINFO\"");
}

// True when every statement ran. A SQL Server target has no generators: their statements are
// not sent there (they could only fail) and one box says why.
bool repair_other_counters(ConverterDM& dm) {
  data::Query& q = dm.query(kQuery);
  const bool server = dm.target.kind() == data::DriverKind::MSSQL;
  bool all = true;
  for (const auto& pair : kOtherCounters) {
    if (server && is_generator(pair)) continue;
    data::OpenQuiet(q, pair.query);
    std::string value = q.field_text(pair.column);
    if (value.empty()) continue;  // an empty table: nothing to continue after
    if (changes_nothing(pair, value)) continue;
    all = data::ExecShow(*dm.port, q, pair.statement + value) && all;
  }
  if (server) dm.port->notice(kNoGenerators);
  return all;
}

}  // namespace

void gz70_repair_counters(ConverterDM& dm) {
  try {
    dm.port->info(repair_book_counter(dm) ? "图书资料修复操作成功!" : "图书资料修复操作不成功!");
  } catch (const data::DbError&) {
    dm.port->info("图书资料修复操作不成功!");
  }
  try {
    dm.port->info(repair_other_counters(dm) ? "其它最大值操作成功！" : "其它最大值操作不成功！");
  } catch (const data::DbError&) {
    dm.port->info("其它最大值操作不成功！");
  }
}

}  // namespace bm::converters
