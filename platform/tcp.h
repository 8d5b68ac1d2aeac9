// TCP for the console's server: a listening socket and the connections it accepts. The calls
// differ between Winsock and POSIX sockets; both live in tcp.cpp.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace bm::platform {

class TcpConnection {
 public:
  virtual ~TcpConnection() = default;
  // Reads up to `size` bytes; 0 when the peer closed the connection, -1 on an error.
  virtual long receive(void* buffer, size_t size) = 0;
  // Sends everything; false when the connection is gone.
  virtual bool send_all(const void* data, size_t size) = 0;
  // True when a read would not block (data, a close or an error) within `timeout_ms`.
  virtual bool readable(int timeout_ms) = 0;
  // Ends both directions: a thread blocked in receive() or send_all() returns.
  virtual void shut_down() = 0;
  virtual std::string peer() const = 0;
};

class TcpListener {
 public:
  virtual ~TcpListener() = default;
  // The port it listens on (the one the system chose when 0 was asked for).
  virtual int port() const = 0;
  // The next connection, or null when none came within `timeout_ms`.
  virtual std::unique_ptr<TcpConnection> accept(int timeout_ms) = 0;
};

// Listens on `address` (an IPv4 or IPv6 literal, or "localhost") and `port` (0: any free port).
// Null with `error` filled when the address cannot be used.
std::unique_ptr<TcpListener> tcp_listen(const std::string& address, int port, std::string& error);

// Connects to `address`:`port` (tests); null with `error` filled when it cannot.
std::unique_ptr<TcpConnection> tcp_connect(const std::string& address, int port, std::string& error);

}  // namespace bm::platform
