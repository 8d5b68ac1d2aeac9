// A minimal TDS client that builds its packets by hand: for requests no driver would send
// (malformed headers, lengths past the packet) and for leaving in the middle of a batch.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/tcp.h"

namespace bm::test {

class RawTdsClient {
 public:
  explicit RawTdsClient(int port);
  bool connected() const { return conn_ != nullptr; }
  // Sends bytes as they are.
  bool send(const std::string& bytes);
  // One packet: header (with `length` when given, else the true length) and payload.
  bool send_packet(uint8_t type, const std::string& payload, uint8_t status = 1, int length = -1);
  // The payload of the next reply message; empty when the server closed the connection or did
  // not answer within `timeout_ms`.
  std::string reply(int timeout_ms = 5000);
  // PRELOGIN and LOGIN7 (TDS 7.4); true when the server acknowledged the login.
  bool log_in(const std::string& user, const std::string& password, const std::string& database);
  // A SQL batch; the reply's payload.
  std::string batch(const std::string& sql, int timeout_ms = 5000);
  void close() { conn_.reset(); }

  static std::string prelogin_payload();
  static std::string login_payload(const std::string& user, const std::string& password, const std::string& database);
  static std::string batch_payload(const std::string& sql);
  // Whether a login reply acknowledges the login.
  static bool acknowledged(const std::string& reply);
  // Whether a reply (TDS 7.4) ends with a final DONE token without the error bit.
  static bool ends_well(const std::string& reply);

 private:
  std::unique_ptr<platform::TcpConnection> conn_;
};

}  // namespace bm::test
