// Named parameters of sp_executesql and sp_prepare ("@P1 int, @P2 varchar(20)") turned into
// the positional '?' markers that the database layer prepares.
#pragma once
#include <string>
#include <vector>

namespace bm::server {

// The parameter names a declaration list declares, in order, lower case, with their '@'.
std::vector<std::string> declared_names(const std::string& declarations);

struct Positional {
  std::string sql;                 // the text with each parameter replaced by '?'
  std::vector<size_t> order;       // for each '?', the index of its name in the declared list
};

// Replaces every use of a declared parameter outside quotes, brackets and comments.
Positional to_positional(const std::string& sql, const std::vector<std::string>& names);

}  // namespace bm::server
