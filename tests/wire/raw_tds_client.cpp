/*
 * Speaks TDS over a plain TCP connection with packets built byte by byte. send_packet frames a
 * payload in an 8-byte header, and reply reassembles a message from its packets. The static
 * builders make PRELOGIN, LOGIN7 and SQL batch payloads. log_in sends the prelogin and then the
 * login, waiting for a reply to each; once logged in, batch sends a batch and returns its reply's
 * payload.
 */
#include "tests/wire/raw_tds_client.h"

#include "server/tds_bytes.h"

namespace bm::test {

using server::Writer;

RawTdsClient::RawTdsClient(int port) {
  std::string error;
  // The connect error text is not kept; on failure conn_ stays null, connected() is false, send
  // fails and reply returns empty.
  conn_ = platform::tcp_connect("127.0.0.1", port, error);
}

bool RawTdsClient::send(const std::string& bytes) { return conn_ && conn_->send_all(bytes.data(), bytes.size()); }

bool RawTdsClient::send_packet(uint8_t type, const std::string& payload, uint8_t status, int length) {
  Writer w;
  w.u8(type);
  w.u8(status);
  // The header's length counts the header itself, so a 10-byte payload gives 18 unless a length is
  // forced, as the malformed-packet tests do.
  w.u16_be(length >= 0 ? static_cast<unsigned>(length) : static_cast<unsigned>(payload.size() + 8));
  w.u16_be(0);
  w.u8(1);
  w.u8(0);
  w.bytes(payload);
  return send(w.data());
}

std::string RawTdsClient::reply(int timeout_ms) {
  std::string payload;
  for (;;) {
    std::string header;
    while (header.size() < 8) {
      if (!conn_ || !conn_->readable(timeout_ms)) return {};
      char buf[8];
      long n = conn_->receive(buf, 8 - header.size());
      if (n <= 0) return {};
      header.append(buf, static_cast<size_t>(n));
    }
    // The length is big-endian in header bytes 2 and 3 and includes the header, so a value below 8
    // ends the reply empty.
    size_t length = (static_cast<uint8_t>(header[2]) << 8 | static_cast<uint8_t>(header[3]));
    if (length < 8) return {};
    std::string body;
    while (body.size() < length - 8) {
      if (!conn_->readable(timeout_ms)) return {};
      char buf[4096];
      long n = conn_->receive(buf, std::min<size_t>(sizeof buf, length - 8 - body.size()));
      if (n <= 0) return {};
      body.append(buf, static_cast<size_t>(n));
    }
    payload += body;
    // Status bit 0x01 marks a message's last packet; until it arrives, each further packet's body
    // is appended.
    if (static_cast<uint8_t>(header[1]) & 0x01) return payload;
  }
}

std::string RawTdsClient::prelogin_payload() {
  Writer w;
  // VERSION and ENCRYPTION (off), then the terminator.
  w.u8(0);
  // Each option record is a type byte plus two 2-byte fields; two records and the terminator take
  // 11 bytes, so the 6 version bytes start at 11 and the encryption byte at 17.
  w.u16_be(11);
  w.u16_be(6);
  w.u8(1);
  w.u16_be(17);
  w.u16_be(1);
  w.u8(0xFF);
  w.bytes(std::string("\x0B\x00\x00\x00\x00\x00", 6));
  w.u8(0);
  return w.data();
}

std::string RawTdsClient::login_payload(const std::string& user, const std::string& password,
                                        const std::string& database) {
  std::string u = server::utf8_to_utf16le(user), d = server::utf8_to_utf16le(database),
              p = server::utf8_to_utf16le(password);
  for (char& c : p) {
    auto b = static_cast<uint8_t>(c);
    b = static_cast<uint8_t>(((b & 0x0F) << 4) | (b >> 4));
    // Each password byte has its nibbles swapped and is then XORed with 0xA5; for example, 0x41
    // becomes 0x14 and then 0xB1.
    c = static_cast<char>(b ^ 0xA5);
  }
  Writer w;
  // The bytes written before the variable data add up to 94, so the first text starts at offset
  // 94. User "sa" is 4 UTF-16 bytes at 94 with length 2, and the password follows at 98.
  const size_t fixed = 94;
  size_t total = fixed + u.size() + p.size() + d.size();
  w.u32(static_cast<uint32_t>(total));
  w.u32(0x74000004);
  w.u32(4096);
  w.u32(7);
  w.u32(1234);
  w.u32(0);
  w.u8(0xE0);
  w.u8(0x03);
  w.u8(0);
  w.u8(0);
  w.u32(0);
  w.u32(0x0409);
  size_t at = fixed;
  auto field = [&](const std::string& s) {
    // Offsets count bytes and lengths count UTF-16 characters; an empty field gets offset 0.
    w.u16(static_cast<unsigned>(s.empty() ? 0 : at));
    w.u16(static_cast<unsigned>(s.size() / 2));
    at += s.size();
  };
  field({});  // host
  field(u);
  field(p);
  field({});  // application
  field({});  // server
  field({});  // extension
  field({});  // library
  field({});  // language
  field(d);
  w.bytes(std::string(6, '\0'));  // client id
  field({});                      // SSPI
  field({});                      // attach file
  field({});                      // change password
  w.u32(0);                       // long SSPI
  w.bytes(u);
  w.bytes(p);
  w.bytes(d);
  return w.data();
}

std::string RawTdsClient::batch_payload(const std::string& sql) {
  Writer w;
  // ALL_HEADERS with the transaction descriptor header.
  w.u32(22);
  w.u32(18);
  w.u16(2);
  w.u64(0);
  w.u32(1);
  w.ucs2(sql);
  return w.data();
}

bool RawTdsClient::log_in(const std::string& user, const std::string& password, const std::string& database) {
  if (!send_packet(18, prelogin_payload()) || reply().empty()) return false;
  if (!send_packet(16, login_payload(user, password, database))) return false;
  return acknowledged(reply());
}

std::string RawTdsClient::batch(const std::string& sql, int timeout_ms) {
  if (!send_packet(1, batch_payload(sql))) return {};
  return reply(timeout_ms);
}

bool RawTdsClient::acknowledged(const std::string& reply) {
  // Only searches the payload for the server's name as UTF-16LE text, which a login
  // acknowledgement carries.
  return reply.find(server::utf8_to_utf16le("Microsoft SQL Server")) != std::string::npos;
}

bool RawTdsClient::ends_well(const std::string& reply) {
  if (reply.size() < 13) return false;
  // The last 13 bytes are taken as the final DONE token: token byte 0xFD, then a status whose two
  // low bits must both be clear.
  std::string done = reply.substr(reply.size() - 13);
  return static_cast<uint8_t>(done[0]) == 0xFD && (static_cast<uint8_t>(done[1]) & 0x03) == 0;
}

}  // namespace bm::test
