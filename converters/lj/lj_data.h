// The LJ (力嘉) importer's data module: the discounts it rewrites in the LJ database, the temporary
// insert triggers it installs in the standard-edition target, its three copy jobs with their
// mapping lines, and what each step button does.
#pragma once
#include "converters/definition.h"

namespace bm::converters {

void add_lj_data(ConverterDefinition& d);

}  // namespace bm::converters
