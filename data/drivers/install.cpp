#include "data/drivers/install.h"

#include "data/connection.h"
#include "data/same_database.h"
#include "data/drivers/firebird/fb_driver.h"
#ifdef HAVE_BM_ODBC
#include "data/drivers/odbc/odbc_driver.h"
#endif

namespace bm::data {

void install_default_drivers() {
  set_driver(DriverKind::INTRBASE, firebird::make_driver());
#ifdef HAVE_BM_ODBC
  set_driver(DriverKind::MSSQL, odbc::make_driver());
  set_server_database_files(nullptr);
#endif
}

}  // namespace bm::data
