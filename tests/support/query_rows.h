// What a query returns, as text a test can compare: one string per row, its fields joined with
// '|' (NULL as empty text).
#pragma once
#include <string>
#include <vector>

#include "data/connection.h"

namespace bm::test {

std::vector<std::string> query_rows(data::Connection& connection, const std::string& sql);

}  // namespace bm::test
