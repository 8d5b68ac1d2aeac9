#include "converters/retail_customer.h"

#include "converters/converter_dm.h"
#include "data/helpers.h"

namespace bm::converters {

const char* const kRestoreRetailCustomer =
    "INSERT INTO bas_client (client_no, name, class, allowuse, sts, sts_time, store_no, trans_flag, "
    "trans_time, build_date) SELECT '1', '零售客户', '零售', 1, 0, CURRENT_TIMESTAMP, 'N1', '1', "
    "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM rdb$database "
    "WHERE NOT EXISTS (SELECT 1 FROM bas_client WHERE client_no='1')";

const char* const kRestoreRetailCustomerSqlServer =
    "INSERT INTO bas_client (client_no, name, class, allowuse, sts, sts_time, store_no, trans_flag, "
    "trans_time, build_date) SELECT '1', '零售客户', '零售', 1, 0, GETDATE(), 'N1', '1', "
    "GETDATE(), GETDATE() "
    "WHERE NOT EXISTS (SELECT 1 FROM bas_client WHERE client_no='1')";

void restore_retail_customer(ConverterDM& dm, const std::string& query) {
  data::Query& q = dm.query(query);
  data::OpenShow(*dm.port, q, "SELECT name FROM bas_client WHERE client_no='1'");
  if (q.active()) {
    bool taken = !q.eof();
    std::string name = taken ? q.field_text("name") : std::string();
    q.close();
    if (taken) {
      dm.port->info("客户编号 1 是导入的客户“" + name +
                    "”，零售客户没有恢复：门市零售将记在这个客户名下。请给这个客户改号后再补建零售客户 1。");
      return;
    }
  }
  bool sql_server = dm.definition.target.kind == data::DriverKind::MSSQL;
  data::ExecShow(*dm.port, q, sql_server ? kRestoreRetailCustomerSqlServer : kRestoreRetailCustomer);
}

}  // namespace bm::converters
