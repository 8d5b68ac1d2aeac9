// The GY (公元) importer's data module: the statements that rewrite the GY database in place and
// merge its stock rows, the function and the purchase triggers it creates, its copy jobs with
// their mapping lines, the order of "执  行", and what each step button does.
#pragma once
#include "converters/definition.h"

namespace bm::converters {

void add_gy_data(ConverterDefinition& d);

}  // namespace bm::converters
