// Customer '1' of the target is the product's retail customer: the till's sales and QC's walk-in
// sales go to it. A QC customer coded '1' would overwrite it on the copy (append-update) and take
// the walk-in sales as its own.
#pragma once
#include "converters/converter_dm.h"

namespace bm::converters {

// Gives a QC customer coded '1' another code in the prepared QC database (kf, and the sales and
// sale returns that name it): the first of "QC1", "QC1-2", "QC1-3", ... that no QC customer has.
// Says so in a box; does nothing when no QC customer is coded '1'. Runs on btQry_Temp_S; a
// statement that fails shows its data-error box.
void keep_retail_customer_code(ConverterDM& dm);

}  // namespace bm::converters
