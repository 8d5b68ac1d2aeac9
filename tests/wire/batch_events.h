// A batch run through FreeTDS's ODBC driver with the plain ODBC calls, every result and message
// written down in the order the driver hands them over: "rows: 1 | 2" for a result set (values
// of a row joined by ", ", rows by " | "), "count: N" for a row count, "info 0 01000: text" and
// "error 2627 23000: text" for messages (native number, SQLSTATE).
#pragma once
#include <string>
#include <vector>

namespace bm::test {

// `connection` is a FreeTDS connection string; texts are read as UTF-8.
std::vector<std::string> batch_events(const std::string& connection, const std::string& sql);

}  // namespace bm::test
