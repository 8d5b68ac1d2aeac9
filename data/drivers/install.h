// Installs the program's drivers: Firebird for INTRBASE, ODBC for MSSQL. The SQL Server stand-in
// takes ODBC's place only when asked for (standin/use_standin.h), never silently.
#pragma once
#include <string>

namespace bm::data {

void install_default_drivers();

// The program's SQL Server connections reach `server` ("host,port" or "host\\instance", as the
// ODBC drivers read it) instead of this machine's default instance "(local)", which their
// parameter lists name.
void use_sqlserver_at(const std::string& server);

}  // namespace bm::data
