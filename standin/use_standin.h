// The start option that serves MSSQL connections from the stand-in instead of ODBC.
#pragma once
#include <string>

namespace bm::data {

// Serves MSSQL connections from the stand-in: each database name is one file in `folder`.
void use_sqlserver_standin(const std::string& folder);

}  // namespace bm::data
