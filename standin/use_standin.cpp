#include "standin/use_standin.h"

#include "data/connection.h"
#include "standin/standin_driver.h"

namespace bm::data {

void use_sqlserver_standin(const std::string& folder) {
  set_driver(DriverKind::MSSQL, standin::make_driver(folder));
}

}  // namespace bm::data
