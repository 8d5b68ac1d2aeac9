/*
 * Reassembles client messages from TDS packets and cuts replies into packets. PacketChannel keeps
 * received bytes in in_, which fill tops up from the connection; read_message and
 * attention_arrived consume from it. attention_ carries a cancel seen by attention_arrived so that
 * the next read_message hands it back once. Sending numbers packets through packet_id_ and resets
 * it after the last packet of a message. ReplyStream gathers tokens in a Writer and passes whole
 * packet bodies to send_packet, and finish sends the remainder with the end-of-message flag.
 */
#include "server/tds_packet.h"

namespace bm::server {

namespace {

// kReply is not listed, so a client packet of type 4 raises ProtocolError.
bool known_type(uint8_t t) {
  switch (t) {
    case kSqlBatch:
    case kRpc:
    case kAttention:
    case kBulkLoad:
    case kTransactionManager:
    case kLogin7:
    case kSspi:
    case kPrelogin: return true;
    default: return false;
  }
}

}  // namespace

// May read past `need`; the extra bytes stay in in_ for the next packet. A closed or failed
// receive returns false and leaves any partial bytes buffered.
bool PacketChannel::fill(size_t need) {
  char buf[16384];
  while (in_.size() < need) {
    long n = conn_.receive(buf, sizeof buf);
    if (n <= 0) return false;
    in_.append(buf, static_cast<size_t>(n));
  }
  return true;
}

bool PacketChannel::read_message(Message& m) {
  m = Message{};
  // A cancel already taken off the wire by attention_arrived comes back here as an empty attention
  // message.
  if (attention_) {
    attention_ = false;
    m.type = kAttention;
    m.status = kEndOfMessage;
    return true;
  }
  bool first = true;
  for (;;) {
    if (!fill(kHeaderSize)) {
      // A clean close only counts when no byte of a new message has arrived; anything else is a
      // truncated packet.
      if (first && in_.empty()) return false;
      throw ProtocolError("the connection ended inside a packet");
    }
    Reader h(in_, 0, kHeaderSize);
    uint8_t type = h.u8();
    uint8_t status = h.u8();
    size_t length = h.u16_be();
    if (!known_type(type)) throw ProtocolError("unknown packet type " + std::to_string(type));
    // The length includes the header. The cap is the larger of the agreed size and 32767, so a
    // 4096-byte agreement still accepts a 32767-byte packet.
    if (length < kHeaderSize || length > std::max(packet_size_, kMaxPacketSize))
      throw ProtocolError("packet length " + std::to_string(length) + " out of range");
    if (!first && type != m.type) throw ProtocolError("a message changes its packet type");
    if (!fill(length)) throw ProtocolError("the connection ended inside a packet");
    if (first) {
      m.type = type;
      m.status = status;
    }
    // Checked before appending, so the buffered payload never exceeds kMaxMessageSize; status is
    // taken from the first packet only.
    if (m.payload.size() + length - kHeaderSize > kMaxMessageSize)
      throw ProtocolError("a request longer than " + std::to_string(kMaxMessageSize) + " bytes");
    m.payload.append(in_, kHeaderSize, length - kHeaderSize);
    in_.erase(0, length);
    first = false;
    if (status & kEndOfMessage) return true;
  }
}

bool PacketChannel::attention_arrived() {
  if (attention_) return true;
  // Only touches the socket when nothing is buffered, so it returns at once when no cancel is
  // pending.
  if (in_.empty() && !conn_.readable(0)) return false;
  if (!fill(kHeaderSize)) throw ProtocolError("the connection ended while a reply was sent");
  // While a reply is being sent, an attention is the only thing the client may send.
  if (static_cast<uint8_t>(in_[0]) != kAttention)
    throw ProtocolError("a request arrived before the previous reply was read");
  Message m;
  if (!read_message(m)) throw ProtocolError("the connection ended while a reply was sent");
  attention_ = true;
  return true;
}

// Header: type, status, big-endian total length, two zero SPID bytes, the packet id, then a zero
// window byte. The id wraps as a uint8_t and restarts at 1 for the next message.
bool PacketChannel::send_packet(uint8_t type, const char* data, size_t size, bool last) {
  std::string p;
  p.reserve(size + kHeaderSize);
  size_t length = size + kHeaderSize;
  p += static_cast<char>(type);
  p += static_cast<char>(last ? kEndOfMessage : 0);
  p += static_cast<char>((length >> 8) & 0xFF);
  p += static_cast<char>(length & 0xFF);
  p += '\0';  // SPID
  p += '\0';
  p += static_cast<char>(next_packet_id());
  p += '\0';
  p.append(data, size);
  if (last) packet_id_ = 0;
  return conn_.send_all(p.data(), p.size());
}

bool PacketChannel::send_message(uint8_t type, const std::string& payload) {
  // With a packet size of 4096 the body is 4088 bytes, so a 9000-byte payload goes out as 4088,
  // 4088 and then a last packet of 824. The do-while sends a single empty last packet for an empty
  // payload.
  const size_t body = packet_size_ - kHeaderSize;
  size_t pos = 0;
  do {
    size_t n = std::min(body, payload.size() - pos);
    bool last = pos + n >= payload.size();
    if (!send_packet(type, payload.data() + pos, n, last)) return false;
    pos += n;
  } while (pos < payload.size());
  return true;
}

// Sends whole bodies only while more than one body remains, so finish always has the tail to send.
// For example, 10000 bytes with a 4088-byte body sends two packets and keeps 1824. ok_ sticks at
// false once a send fails.
bool ReplyStream::flush_full() {
  const size_t body = ch_.packet_size() - kHeaderSize;
  std::string& d = w_.data();
  if (d.size() <= body) return ok_;
  size_t pos = 0;
  while (ok_ && d.size() - pos > body) {
    ok_ = ch_.send_packet(kReply, d.data() + pos, body, false);
    pos += body;
  }
  d.erase(0, pos);
  return ok_;
}

bool ReplyStream::finish() {
  if (!flush_full()) return false;
  std::string& d = w_.data();
  ok_ = ch_.send_packet(kReply, d.data(), d.size(), true);
  d.clear();
  return ok_;
}

}  // namespace bm::server
