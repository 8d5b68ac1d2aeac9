// The databases the person-paced test works on, in one folder:
//   make_gui_shop FOLDER
// shop.fdb       a small shop (standard edition), the source of the main window's copy
// target.fdb     a freshly installed standard edition, its target
// qimbook.fdb    the same small shop again, the source of the edition converter
// sqlserver/     the SQL Server stand-in's folder holding "rorudazez", a freshly installed
//                big-customer edition, the converter's target
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "data/connection.h"
#include "data/drivers/install.h"
#include "standin/use_standin.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/standard_db.h"

namespace {

void make_shop(const std::string& path) {
  bm::fixtures::create_standard_database(path);
  bm::data::Connection c("shop", bm::data::DriverKind::INTRBASE, bm::data::profiles::file_profile(path));
  bm::fixtures::fill_shop(c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_gui_shop FOLDER\n");
    return 2;
  }
  try {
    std::filesystem::path dir = std::filesystem::absolute(argv[1]);
    std::filesystem::create_directories(dir / "sqlserver");
    bm::data::install_default_drivers();
    make_shop((dir / "shop.fdb").string());
    bm::fixtures::create_standard_database((dir / "target.fdb").string());
    make_shop((dir / "qimbook.fdb").string());
    bm::data::use_sqlserver_standin((dir / "sqlserver").string());
    bm::fixtures::create_bigcustomer_database("rorudazez");
    std::printf("databases ready in %s\n", dir.string().c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_gui_shop: %s\n", e.what());
    return 1;
  }
}
