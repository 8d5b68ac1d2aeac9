/*
 * TCP listening sockets and connections over Winsock or POSIX sockets, behind the TcpListener and
 * TcpConnection interfaces. tcp_listen and tcp_connect first start Winsock where it is needed.
 * They then resolve the address and use only the first result getaddrinfo returns. Both accept and
 * readable first wait on wait_readable with a timeout, so a server loop can check for a stop
 * between waits. Each connection turns off send coalescing, retries system calls that a signal
 * interrupts, and closes its socket when destroyed.
 */
#include "platform/tcp.h"

#include "platform/system_error.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socket_t = SOCKET;
const socket_t kNoSocket = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
using socket_t = int;
const socket_t kNoSocket = -1;
#endif

namespace bm::platform {

namespace {

#ifdef _WIN32
struct WinsockStart {
  WinsockStart() {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
  }
};
// A function-local static runs WSAStartup once, at the first listen or connect, even when threads
// get here together.
void start_sockets() { static WinsockStart once; }
void close_socket(socket_t s) { closesocket(s); }
int last_error() { return WSAGetLastError(); }
#else
void start_sockets() {}
void close_socket(socket_t s) { ::close(s); }
int last_error() { return errno; }
#endif

bool wait_readable(socket_t s, int timeout_ms) {
#ifdef _WIN32
  // select() rather than WSAPoll, which older Windows headers leave out.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // The timeout is split into seconds and microseconds: 1500 ms becomes {1, 500000}.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  // The first argument is ignored by Winsock. A result above zero means the socket is ready; both
  // a timeout (0) and an error (-1) give false.
  return ::select(0, &set, nullptr, nullptr, &tv) > 0;
#else
  pollfd p{};
  p.fd = s;
  p.events = POLLIN;
  int rc;
  // An interrupting signal restarts the wait with the full timeout. poll also reports a hangup or
  // error as ready, so the next read sees the close.
  do rc = ::poll(&p, 1, timeout_ms);
  while (rc < 0 && errno == EINTR);
  return rc > 0;
#endif
}

std::string address_text(const sockaddr* sa) {
  char host[NI_MAXHOST] = "", port[NI_MAXSERV] = "";
  // getnameinfo needs the exact length for the address family, so an IPv6 address is passed with
  // the larger structure's size.
  socklen_t len = sa->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  getnameinfo(sa, len, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
  return std::string(host) + ":" + port;
}

class SocketConnection : public TcpConnection {
 public:
  SocketConnection(socket_t s, std::string peer) : s_(s), peer_(std::move(peer)) {
    int one = 1;
    // TCP_NODELAY sends each small write at once instead of holding it back to merge with later
    // data.
    setsockopt(s_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  }
  ~SocketConnection() override { close_socket(s_); }
  long receive(void* buffer, size_t size) override {
    for (;;) {
      auto n = ::recv(s_, static_cast<char*>(buffer), static_cast<int>(size), 0);
#ifndef _WIN32
      if (n < 0 && errno == EINTR) continue;
#endif
      // A return of 0 means the peer closed the connection; every failure is reported as -1.
      return n < 0 ? -1 : static_cast<long>(n);
    }
  }
  bool send_all(const void* data, size_t size) override {
    const char* p = static_cast<const char*>(data);
    // send may take only part of the buffer, so the loop advances past what was sent until nothing
    // is left.
    while (size > 0) {
#ifdef _WIN32
      int n = ::send(s_, p, static_cast<int>(size), 0);
#else
      // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE.
      ssize_t n = ::send(s_, p, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
#endif
      // A return of 0 is also treated as a lost connection, so the loop cannot spin without making
      // progress.
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool readable(int timeout_ms) override { return wait_readable(s_, timeout_ms); }
  // Only ends traffic in both directions; the socket itself is still closed by the destructor.
  void shut_down() override {
#ifdef _WIN32
    ::shutdown(s_, SD_BOTH);
#else
    ::shutdown(s_, SHUT_RDWR);
#endif
  }
  std::string peer() const override { return peer_; }

 private:
  socket_t s_;
  std::string peer_;
};

class SocketListener : public TcpListener {
 public:
  SocketListener(socket_t s, int port) : s_(s), port_(port) {}
  ~SocketListener() override { close_socket(s_); }
  int port() const override { return port_; }
  std::unique_ptr<TcpConnection> accept(int timeout_ms) override {
    // Null comes back both on a timeout and when accept itself fails, so the caller simply tries
    // again.
    if (!wait_readable(s_, timeout_ms)) return nullptr;
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    socket_t c = ::accept(s_, reinterpret_cast<sockaddr*>(&from), &len);
    if (c == kNoSocket) return nullptr;
    return std::make_unique<SocketConnection>(c, address_text(reinterpret_cast<sockaddr*>(&from)));
  }

 private:
  socket_t s_;
  int port_;
};

// On success the caller owns the returned list and must free it with freeaddrinfo; on failure
// nothing is allocated.
addrinfo* resolve(const std::string& address, int port, bool passive, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || !found) {
    error = "cannot resolve address " + address;
    return nullptr;
  }
  return found;
}

}  // namespace

std::unique_ptr<TcpListener> tcp_listen(const std::string& address, int port, std::string& error) {
  start_sockets();
  addrinfo* found = resolve(address, port, true, error);
  if (!found) return nullptr;
  socket_t s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (s == kNoSocket) {
    error = "cannot create a socket: " + system_error_text(last_error());
    freeaddrinfo(found);
    return nullptr;
  }
  int one = 1;
#ifdef _WIN32
  // No other program may bind the same port beside ours (Windows lets it by default).
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
#else
  // Lets a restarted server bind its port again while connections from the previous run are still
  // in TIME_WAIT.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
  // Listening uses a backlog of 64 pending connections; a failure in either bind or listen closes
  // the socket and frees the list.
  if (::bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 || ::listen(s, 64) != 0) {
    error = "cannot listen on " + address + " port " + std::to_string(port) + ": " +
            system_error_text(last_error());
    freeaddrinfo(found);
    close_socket(s);
    return nullptr;
  }
  freeaddrinfo(found);
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  // The bound address is read back, so asking for port 0 yields the port the system actually
  // chose.
  getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
  int actual = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                           : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return std::make_unique<SocketListener>(s, actual);
}

std::unique_ptr<TcpConnection> tcp_connect(const std::string& address, int port, std::string& error) {
  start_sockets();
  addrinfo* found = resolve(address, port, false, error);
  if (!found) return nullptr;
  socket_t s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (s == kNoSocket || ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
    error = "cannot connect to " + address + " port " + std::to_string(port);
    if (s != kNoSocket) close_socket(s);
    freeaddrinfo(found);
    return nullptr;
  }
  // The peer text comes from the resolved address, before the list holding it is freed.
  std::string peer = address_text(found->ai_addr);
  freeaddrinfo(found);
  return std::make_unique<SocketConnection>(s, peer);
}

}  // namespace bm::platform
