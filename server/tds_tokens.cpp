/*
 * Writes the tokens of a reply into a Writer: login acknowledgement, environment changes,
 * messages, DONE and return status. Tokens that carry a two-byte length go through with_length,
 * which fills in the length once the body is written. Fields whose width differs between protocol
 * versions are chosen from the version passed in.
 */
#include "server/tds_tokens.h"

#include "server/tds_login.h"

namespace bm::server {

const char* const kServerName = "BOOKMOVE";

std::string collation_bytes() {
  // LCID 0x0804 (Chinese, PRC) with "ignore case", "ignore kana type" and "ignore width"; sort
  // id 0 (a Windows collation).
  return std::string("\x04\x08\xD0\x00\x00", 5);
}

namespace {

// Writes a token whose two-byte length follows its type: `body` fills it.
template <typename F>
void with_length(Writer& w, Token token, F&& body) {
  // Reserves two zero bytes and later patches them with the body's size, which excludes the length
  // field itself; a body of 10 bytes gets 10.
  w.u8(token);
  size_t at = w.size();
  w.u16(0);
  body();
  w.patch_u16(at, static_cast<unsigned>(w.size() - at - 2));
}

}  // namespace

void write_login_ack(Writer& w, uint32_t tds_version) {
  with_length(w, kLoginAck, [&] {
    w.u8(1);  // T-SQL
    w.u32_be(tds_version);
    w.b_varchar("Microsoft SQL Server");
    w.u8(15);  // 15.0.2000
    w.u8(0);
    w.u8(0x07);
    w.u8(0xD0);
  });
}

void write_env_text(Writer& w, EnvChange type, const std::string& now, const std::string& before) {
  with_length(w, kEnvChange, [&] {
    w.u8(type);
    w.b_varchar(now);
    w.b_varchar(before);
  });
}

void write_env_bytes(Writer& w, EnvChange type, const std::string& now, const std::string& before) {
  with_length(w, kEnvChange, [&] {
    w.u8(type);
    w.u8(static_cast<unsigned>(now.size()));
    w.bytes(now);
    w.u8(static_cast<unsigned>(before.size()));
    w.bytes(before);
  });
}

void write_message(Writer& w, const ServerMessage& m, uint32_t tds_version) {
  // Severity above 10 is sent as an ERROR token, 10 and below as INFO; text beyond 8000 bytes is
  // cut.
  with_length(w, m.severity > 10 ? kError : kInfo, [&] {
    w.u32(static_cast<uint32_t>(m.number));
    w.u8(m.state);
    w.u8(m.severity);
    w.us_varchar(m.text.size() > 8000 ? m.text.substr(0, 8000) : m.text);
    w.b_varchar(kServerName);
    w.b_varchar(m.procedure);
    // From TDS 7.2 the line number takes four bytes, before that two.
    if (tds_version >= kTds72) {
      w.u32(static_cast<uint32_t>(m.line));
    } else {
      w.u16(static_cast<unsigned>(m.line));
    }
  });
}

void write_done(Writer& w, Token token, uint16_t status, uint16_t command, uint64_t rows,
                uint32_t tds_version) {
  w.u8(token);
  w.u16(status);
  w.u16(command);
  // From TDS 7.2 the row count takes eight bytes; older clients get four, so larger counts are
  // truncated for them.
  if (tds_version >= kTds72) {
    w.u64(rows);
  } else {
    w.u32(static_cast<uint32_t>(rows));
  }
}

void write_return_status(Writer& w, int32_t value) {
  w.u8(kReturnStatus);
  w.u32(static_cast<uint32_t>(value));
}

}  // namespace bm::server
