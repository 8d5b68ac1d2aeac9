#include "tests/wire/tds_test_server.h"

#include <filesystem>
#include <stdexcept>

#include "data/drivers/odbc/odbc_driver.h"
#include "standin/standin_driver.h"

namespace bm::test {

std::string freetds_driver_path() {
  // The paths are tried in order, and the first one that exists is returned.
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
                        "/usr/lib64/libtdsodbc.so", "/usr/lib/libtdsodbc.so", "/usr/local/lib/libtdsodbc.so"})
    if (std::filesystem::exists(p)) return p;
  throw std::runtime_error("FreeTDS's ODBC driver (tdsodbc) is not installed");
}

TestServer::TestServer(const std::string& folder) {
  options_.driver = data::standin::make_driver(folder);
  options_.user = kUser;
  options_.password = kPassword;
  std::string error;
  // Port 0 lets the system pick a free port, and the actual port is read back from the listener.
  listener_ = platform::tcp_listen("127.0.0.1", 0, error);
  if (!listener_) throw std::runtime_error(error);
  port_ = listener_->port();
  // The thread is started last because it reads options_ and listener_ through this.
  thread_ = std::thread([this] { server::serve(*listener_, options_, [this] { return stop_.load(); }); });
}

TestServer::~TestServer() {
  // The flag is set before the join so that the stop callback returns true and serve can end.
  stop_ = true;
  thread_.join();
}

std::string TestServer::connection_string(const std::string& database, const std::string& version,
                                          const std::string& password) const {
  // The driver path is looked up on every call, so a missing driver throws here rather than in the
  // constructor.
  return "DRIVER=" + freetds_driver_path() + ";SERVER=127.0.0.1;PORT=" + std::to_string(port_) +
         ";TDS_Version=" + version + ";ClientCharset=GBK;DATABASE=" + database + ";UID=" + kUser +
         ";PWD=" + password;
}

std::unique_ptr<data::Session> TestServer::connect(const std::string& database, const std::string& version) const {
  return data::odbc::make_driver()->connect({"ODBC CONNECT=" + connection_string(database, version)});
}

}  // namespace bm::test
