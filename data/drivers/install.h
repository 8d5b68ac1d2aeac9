// Installs the program's drivers: Firebird for INTRBASE, ODBC for MSSQL. The SQL Server stand-in
// takes ODBC's place only when asked for (standin/use_standin.h), never silently.
#pragma once

namespace bm::data {

void install_default_drivers();

}  // namespace bm::data
