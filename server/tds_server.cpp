/*
 * Accepts connections in a loop and runs each one's TdsSession on its own thread; each accept
 * waits at most 200 ms, so `stop` is polled often. Each Client pairs a connection with its thread,
 * and the thread sets `finished` as its last step. Before each new connection is admitted, reap
 * joins finished clients, so the list holds only live sessions. On stop, every remaining
 * connection is shut down and joined before serve returns.
 */
#include "server/tds_server.h"

#include <atomic>
#include <cstdio>
#include <list>
#include <thread>

namespace bm::server {

namespace {

struct Client {
  std::unique_ptr<platform::TcpConnection> conn;
  std::thread thread;
  std::atomic<bool> finished{false};
};

// With `all` false only clients that set `finished` are joined, so join never waits on a live
// session; with `all` true each connection is shut down first and every thread is joined.
void reap(std::list<std::unique_ptr<Client>>& clients, bool all) {
  for (auto it = clients.begin(); it != clients.end();) {
    Client& c = **it;
    if (all) c.conn->shut_down();
    if (all || c.finished) {
      c.thread.join();
      it = clients.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void serve(platform::TcpListener& listener, const ServerOptions& options, const std::function<bool()>& stop) {
  std::list<std::unique_ptr<Client>> clients;
  while (!stop()) {
    std::unique_ptr<platform::TcpConnection> conn = listener.accept(200);
    reap(clients, false);
    if (!conn) continue;
    if (clients.size() >= kMaxConnections) {
      if (options.trace) std::fprintf(stderr, "tds %s: refused, too many connections\n", conn->peer().c_str());
      continue;  // closed as it goes out of scope
    }
    auto client = std::make_unique<Client>();
    client->conn = std::move(conn);
    // The raw pointer stays valid for the thread's whole life because a Client is erased only
    // after its thread is joined.
    Client* c = client.get();
    c->thread = std::thread([c, &options] {
      try {
        TdsSession session(*c->conn, options);
        session.run();
      } catch (const std::exception& e) {
        // Whatever one connection meets ends that connection only.
        if (options.trace) std::fprintf(stderr, "tds %s: ended: %s\n", c->conn->peer().c_str(), e.what());
      }
      c->conn->shut_down();
      c->finished = true;
    });
    clients.push_back(std::move(client));
  }
  reap(clients, true);
}

}  // namespace bm::server
