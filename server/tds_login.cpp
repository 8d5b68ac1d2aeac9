#include "server/tds_login.h"

#include <algorithm>

#include "server/tds_bytes.h"

namespace bm::server {

namespace {

constexpr uint8_t kOptVersion = 0, kOptEncryption = 1, kOptInstance = 2, kOptThread = 3, kOptMars = 4,
                  kOptTerminator = 0xFF;
constexpr uint8_t kEncryptNotSupported = 2;

// A login password's bytes: each byte XOR 0xA5, then its two halves swapped.
std::string decode_password(const std::string& b) {
  std::string out = b;
  for (char& c : out) {
    auto u = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ 0xA5);
    c = static_cast<char>(((u & 0x0F) << 4) | (u >> 4));
  }
  return out;
}

}  // namespace

std::string prelogin_reply(const std::string& request) {
  // The request must be a well-formed option list (each option inside the message).
  Reader r(request);
  for (int n = 0;; ++n) {
    if (n > 64) throw ProtocolError("too many PRELOGIN options");
    uint8_t token = r.u8();
    if (token == kOptTerminator) break;
    size_t offset = r.u16_be(), length = r.u16_be();
    if (offset + length > request.size()) throw ProtocolError("a PRELOGIN option runs past the message");
  }
  struct Option {
    uint8_t token;
    std::string data;
  };
  const Option options[] = {
      {kOptVersion, std::string("\x0F\x00\x07\xD0\x00\x00", 6)},  // 15.0.2000
      {kOptEncryption, std::string(1, static_cast<char>(kEncryptNotSupported))},
      {kOptInstance, std::string(1, '\0')},
      {kOptThread, std::string()},
      {kOptMars, std::string(1, '\0')},
  };
  Writer w;
  size_t offset = std::size(options) * 5 + 1;
  for (const auto& o : options) {
    w.u8(o.token);
    w.u16_be(static_cast<unsigned>(offset));
    w.u16_be(static_cast<unsigned>(o.data.size()));
    offset += o.data.size();
  }
  w.u8(kOptTerminator);
  for (const auto& o : options) w.bytes(o.data);
  return w.data();
}

Login parse_login(const std::string& payload) {
  Reader r(payload);
  uint32_t length = r.u32();
  if (length > payload.size() || length < 94) throw ProtocolError("a LOGIN7 length that does not fit");
  Login l;
  l.tds_version = r.u32();
  l.packet_size = r.u32();
  r.skip(4 + 4 + 4);  // client program version, process id, connection id
  r.skip(1);          // option flags 1
  l.option_flags2 = r.u8();
  r.skip(1 + 1 + 4 + 4);  // type flags, option flags 3, time zone, LCID
  auto field = [&](std::string* out, bool password = false) {
    size_t offset = r.u16(), chars = r.u16();
    if (offset + chars * 2 > length) throw ProtocolError("a LOGIN7 field lies outside the login");
    if (!out) return;
    std::string raw = payload.substr(offset, chars * 2);
    *out = utf16le_to_utf8(password ? decode_password(raw) : raw);
  };
  field(&l.host);
  field(&l.user);
  field(&l.password, true);
  field(&l.app);
  field(&l.server);
  r.skip(4);  // extension (its offset and length are not checked: unused)
  field(&l.library);
  field(&l.language);
  field(&l.database);
  return l;
}

uint32_t agreed_version(uint32_t requested) {
  // The version arrives little-endian as written above for 7.1 and later; 7.0 and older clients
  // send other forms, which the caller refuses.
  if (requested >= kTds74) return kTds74;
  return requested;
}

}  // namespace bm::server
