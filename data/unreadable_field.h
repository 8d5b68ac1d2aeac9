// When a row of a source cannot be read (a value the connection's character set cannot carry, an
// expression that fails on that row), the database names neither the row nor the field. The row
// is known to the copy job; this finds the field by reading that row again one field at a time.
#pragma once
#include <cstdint>
#include <string>

#include "data/query.h"

namespace bm::data {

// The name of the first field of row `row` (1-based) of the query's result that cannot be read,
// or empty when it cannot be told (the database has no way to read a single row of a result
// again, or every field reads on its own). Never throws; runs on the query's own connection.
std::string unreadable_field(Query& source, int64_t row);

}  // namespace bm::data
