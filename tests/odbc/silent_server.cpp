/*
 * Opens a TCP socket on the loopback address, lets the system pick a free port for it, and listens
 * without ever accepting, so a client's connection is queued by the system and then never gets a
 * reply. The constructor fills socket_ and port_, and on any failure it closes what it opened and
 * throws. The destructor closes the socket. On Windows, the socket library is started once per
 * process before the first socket is made.
 */
#include "tests/odbc/silent_server.h"

#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace bm::test {

#ifdef _WIN32
using Length = int;
void close_socket(intptr_t s) { closesocket(static_cast<SOCKET>(s)); }
#else
using Length = socklen_t;
void close_socket(intptr_t s) { close(static_cast<int>(s)); }
#endif

SilentServer::SilentServer() {
#ifdef _WIN32
  // The static lambda runs once per process; later constructors reuse its result.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("cannot start Windows sockets");
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  // INVALID_SOCKET is mapped to -1 so that the shared socket_ < 0 check below covers both
  // platforms.
  socket_ = s == INVALID_SOCKET ? -1 : static_cast<intptr_t>(s);
#else
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
#endif
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is left at 0, so bind chooses a free port, and getsockname then reads that port back
  // into a.
  Length len = sizeof a;
  auto fd = static_cast<decltype(socket(0, 0, 0))>(socket_);
  if (socket_ < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (socket_ >= 0) close_socket(socket_);
    throw std::runtime_error("cannot open a local port");
  }
  port_ = ntohs(a.sin_port);
}

SilentServer::~SilentServer() { close_socket(socket_); }

}  // namespace bm::test
