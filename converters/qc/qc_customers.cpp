#include "converters/qc/qc_customers.h"

#include "data/helpers.h"

namespace bm::converters {

namespace {

// How many QC customers carry `code`; -1 when the count could not be read (its box was shown).
int customers_with_code(ConverterDM& dm, data::Query& q, const std::string& code) {
  data::OpenShow(*dm.port, q, "SELECT COUNT(*) AS n FROM kf WHERE kf_code='" + code + "'");
  if (!q.active()) return -1;
  int n = q.eof() ? 0 : std::stoi(q.field_text("n"));
  q.close();
  return n;
}

}  // namespace

void keep_retail_customer_code(ConverterDM& dm, const std::string& vendor, const std::string& prefix) {
  data::Query& q = dm.query("btQry_Temp_S");
  if (customers_with_code(dm, q, "1") <= 0) return;
  std::string code = prefix;
  for (int i = 2;; ++i) {
    int taken = customers_with_code(dm, q, code);
    if (taken < 0) return;
    if (taken == 0) break;
    code = prefix + "-" + std::to_string(i);
  }
  // The customer first: when its code cannot change, its documents keep theirs too.
  for (const char* table : {"kf", "sale_title", "th_from_title"})
    if (!data::ExecShow(*dm.port, q, std::string("UPDATE ") + table + " SET kf_code='" + code + "' WHERE kf_code='1'") &&
        std::string(table) == "kf")
      return;
  dm.port->info(vendor + "客户编号 1 与零售客户 1 相同，已改为 " + code + "（它的销售单和销退单随之改过）。");
}

}  // namespace bm::converters
