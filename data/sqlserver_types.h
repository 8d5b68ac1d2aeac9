// What SQL Server's own type names say beyond the ODBC type: the range and the precision of its
// date-time types, which both SQL Server drivers (ODBC and the stand-in) describe alike.
#pragma once
#include <string>

#include "data/driver.h"

namespace bm::data {

// "datetime": from 1753-01-01, in steps of 1/300 second. Other names leave the column as it is.
void apply_sqlserver_type_limits(const std::string& type_name, ColumnInfo& column);

}  // namespace bm::data
