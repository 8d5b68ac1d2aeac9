// The YH importer's data module: the columns and views step 1 adds to the YH copy, the clearing of
// the target's categories, the copy jobs with their mapping lines, the order of "执  行" and the
// value fixing.
#pragma once
#include "converters/definition.h"

namespace bm::converters {

void add_yh_data(ConverterDefinition& d);

}  // namespace bm::converters
