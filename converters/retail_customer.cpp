#include "converters/retail_customer.h"

namespace bm::converters {

const char* const kRestoreRetailCustomer =
    "INSERT INTO bas_client (client_no, name, class, allowuse, sts, sts_time, store_no, trans_flag, "
    "trans_time, build_date) SELECT '1', '零售客户', '零售', 1, 0, CURRENT_TIMESTAMP, 'N1', '1', "
    "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM rdb$database "
    "WHERE NOT EXISTS (SELECT 1 FROM bas_client WHERE client_no='1')";

}  // namespace bm::converters
