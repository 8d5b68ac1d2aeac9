// A TDS server over a stand-in folder, run on a thread of the test on a free port of 127.0.0.1,
// and the ODBC (FreeTDS) connections that reach it.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "data/driver.h"
#include "platform/tcp.h"
#include "server/tds_server.h"

namespace bm::test {

class TestServer {
 public:
  static constexpr const char* kUser = "bookmove";
  static constexpr const char* kPassword = "Wire-Secret-1";

  explicit TestServer(const std::string& folder);
  ~TestServer();
  int port() const { return port_; }
  // A FreeTDS connection string for `database` ("7.3" or "7.4").
  std::string connection_string(const std::string& database, const std::string& version = "7.4",
                                const std::string& password = kPassword) const;
  std::unique_ptr<data::Session> connect(const std::string& database, const std::string& version = "7.4") const;
  data::Driver& standin() { return *options_.driver; }

 private:
  server::ServerOptions options_;
  std::unique_ptr<platform::TcpListener> listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  int port_ = 0;
};

// FreeTDS's ODBC driver, by path.
std::string freetds_driver_path();

}  // namespace bm::test
