// The tables a copy job reads, found in its source query and in the views the converter's own
// step creates: what the reconciliation report must know of, so that a loss in any of them is
// seen and none is called unread.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "converters/definition.h"

namespace bm::converters {

// The objects named after FROM and JOIN in a statement (subqueries included, FROM lists split at
// their commas), upper-cased, without schema or brackets: "dbo.[spzlk]" is "SPZLK".
std::set<std::string> objects_read(const std::string& sql);

// The tables job `job` reads: the objects of its source query, a view that a command object of
// the definition creates replaced by the objects that view reads, and so on.
std::set<std::string> tables_read(const ConverterDefinition& d, const JobDef& job);

// One sentence per table a job reads that its feed neither counts, nor lists as joined, nor
// declares as a view of the source database.
std::vector<std::string> unlisted_reads(const ConverterDefinition& d);

}  // namespace bm::converters
