// TDS packets: the eight-byte header, messages put together from their packets, and responses
// cut into packets of the size agreed at login.
#pragma once
#include <cstdint>
#include <string>

#include "platform/tcp.h"
#include "server/tds_bytes.h"

namespace bm::server {

enum PacketType : uint8_t {
  kSqlBatch = 1,
  kRpc = 3,
  kReply = 4,
  kAttention = 6,
  kBulkLoad = 7,
  kTransactionManager = 14,
  kLogin7 = 16,
  kSspi = 17,
  kPrelogin = 18,
};

constexpr uint8_t kEndOfMessage = 0x01;
constexpr uint8_t kResetConnection = 0x08;
constexpr uint8_t kResetConnectionKeepTransaction = 0x10;

constexpr size_t kHeaderSize = 8;
constexpr size_t kMinPacketSize = 512;
constexpr size_t kMaxPacketSize = 32767;
// A request longer than this is refused (a batch of some thousand rows stays far below it).
constexpr size_t kMaxMessageSize = 64u << 20;

struct Message {
  uint8_t type = 0;
  uint8_t status = 0;  // of its first packet (the reset flags)
  std::string payload;
};

class PacketChannel {
 public:
  explicit PacketChannel(platform::TcpConnection& conn) : conn_(conn) {}
  // The next whole message; false when the client closed the connection. A malformed header
  // or a message over the limits raises ProtocolError. An attention that arrives between
  // requests comes back as a message of its own.
  bool read_message(Message& m);
  // True when the client has sent an attention (cancel) since the request being answered.
  // Anything else it sends meanwhile is a ProtocolError.
  bool attention_arrived();
  // Sends `payload` as a message of `type`, cut into packets; false when the client is gone.
  bool send_message(uint8_t type, const std::string& payload);
  // Sends one packet of a longer reply; `last` ends the message.
  bool send_packet(uint8_t type, const char* data, size_t size, bool last);
  void set_packet_size(size_t size) { packet_size_ = size; }
  size_t packet_size() const { return packet_size_; }
  uint8_t next_packet_id() { return ++packet_id_; }

 private:
  bool fill(size_t need);
  platform::TcpConnection& conn_;
  std::string in_;  // received, not yet taken
  size_t packet_size_ = 4096;
  uint8_t packet_id_ = 0;
  bool attention_ = false;
};

// Collects a reply's tokens and sends them a packet at a time, so a long result never sits
// whole in memory.
class ReplyStream {
 public:
  explicit ReplyStream(PacketChannel& ch) : ch_(ch) {}
  Writer& out() { return w_; }
  // Sends the full packets collected so far; false when the client is gone.
  bool flush_full();
  // Sends what is left as the last packet of the reply.
  bool finish();

 private:
  PacketChannel& ch_;
  Writer w_;
  bool ok_ = true;
};

}  // namespace bm::server
