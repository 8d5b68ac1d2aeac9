// Customer '1' of the target is the product's retail customer: the till's sales and the vendor's
// walk-in sales go to it. A vendor's customer coded '1' would overwrite it on the copy (append-update) and take
// the walk-in sales as its own.
#pragma once
#include "converters/converter_dm.h"

namespace bm::converters {

// Gives a customer coded '1' another code in the prepared source database of QC's layout (kf, and
// the sales and sale returns that name it): the first of "<prefix>", "<prefix>-2", "<prefix>-3",
// ... that no customer has. Says so in a box naming the vendor ("晴川客户编号 1 与零售客户 1
// 相同，已改为 QC1-2……"); does nothing when no customer is coded '1'. Runs on btQry_Temp_S; a
// statement that fails shows its data-error box.
void keep_retail_customer_code(ConverterDM& dm, const std::string& vendor, const std::string& prefix);

}  // namespace bm::converters
