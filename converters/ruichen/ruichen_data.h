// The Ruichen importer's data module: the flag columns and views it adds to the Ruichen database,
// its copy jobs with their mapping lines, the order of "执  行", and what each step button does.
#pragma once
#include "converters/definition.h"

namespace bm::converters {

void add_ruichen_data(ConverterDefinition& d);

}  // namespace bm::converters
