// A TCP port on this machine that takes connections and never answers: a server that hangs.
#pragma once
#include <cstdint>

namespace bm::test {

class SilentServer {
 public:
  SilentServer();  // throws std::runtime_error when no port can be opened
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  intptr_t socket_ = -1;
  int port_ = 0;
};

}  // namespace bm::test
