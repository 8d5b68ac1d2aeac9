// The GZ80 importer's data module: the columns step 1 adds to the GZ80 database and removes again
// in step 6, the target clearing, the copy jobs with their mapping lines, the order of "执  行",
// the value fixing and the counter repair it shares with GZ70.
#pragma once
#include "converters/definition.h"

namespace bm::converters {

void add_gz80_data(ConverterDefinition& d);

}  // namespace bm::converters
