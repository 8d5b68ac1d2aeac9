// Measurements of insert paths a copy job could take, outside the copy job.
#pragma once
#include <string>

namespace bm::data {
class Connection;
}

namespace bm::bench {

// Reads `select` from `source` on this thread and inserts its rows into `table` of the Firebird
// database at `target_path` through `writers` attachments on threads of their own, each committing
// chunks of `chunk_rows` rows. No checks, no statistics. Returns the seconds taken.
double parallel_inserts(data::Connection& source, const std::string& select, const std::string& target_path,
                        const std::string& table, int writers, size_t chunk_rows = 2000);

}  // namespace bm::bench
