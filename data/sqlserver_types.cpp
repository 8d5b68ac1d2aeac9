/*
 * Sets the earliest year and time steps of SQL Server datetime columns; other type names change
 * nothing.
 */
#include "data/sqlserver_types.h"

#include "data/ascii_case.h"

namespace bm::data {

void apply_sqlserver_type_limits(const std::string& type_name, ColumnInfo& column) {
  if (iequals(type_name, "datetime")) {
    column.earliest_year = 1753;
    column.time_ticks = 300;
  }
}

}  // namespace bm::data
