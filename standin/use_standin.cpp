#include "standin/use_standin.h"

#include "data/connection.h"
#include "data/same_database.h"
#include "standin/standin_driver.h"

namespace bm::data {

void use_sqlserver_standin(const std::string& folder) {
  set_driver(DriverKind::MSSQL, standin::make_driver(folder));
  // The stand-in keeps each database as a file of its folder and finds it by that file.
  set_server_database_files([folder](const std::string& name) { return standin::database_file(folder, name); });
}

}  // namespace bm::data
