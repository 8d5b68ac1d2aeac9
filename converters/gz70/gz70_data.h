// The GZ70 importer's data module: the columns and views step 1 adds to the GZ70 database, the
// target clearing, the copy jobs with their mapping lines, the order of "执  行", the value fixing,
// and the steps that need code of their own (counter repair, line renumbering).
#pragma once
#include "converters/definition.h"

namespace bm::converters {

void add_gz70_data(ConverterDefinition& d);

// The member lines of both GZ importers, member_id to build_time, then the importer's own line
// for allowuse.
std::vector<std::string> gz_member_mappings(const std::string& allowuse_line);

}  // namespace bm::converters
