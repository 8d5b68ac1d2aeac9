// The TDS server: accepts connections and serves each on a thread of its own.
#pragma once
#include <functional>

#include "platform/tcp.h"
#include "server/tds_session.h"

namespace bm::server {

// Connections served at once; one more is closed as soon as it arrives.
constexpr size_t kMaxConnections = 200;

// Serves until `stop` returns true (asked a few times a second); then closes every connection,
// which rolls back what their open transactions changed, and returns.
void serve(platform::TcpListener& listener, const ServerOptions& options, const std::function<bool()>& stop);

}  // namespace bm::server
