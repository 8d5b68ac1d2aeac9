// The first two requests of a connection: PRELOGIN (versions and encryption) and LOGIN7 (who
// logs in, to which database, with which protocol version and packet size).
#pragma once
#include <cstdint>
#include <string>

namespace bm::server {

// TDS versions as LOGIN7 and LOGINACK carry them.
constexpr uint32_t kTds71 = 0x71000001;
constexpr uint32_t kTds72 = 0x72090002;
constexpr uint32_t kTds73A = 0x730A0003;
constexpr uint32_t kTds73B = 0x730B0003;
constexpr uint32_t kTds74 = 0x74000004;

// The PRELOGIN answer of a server without encryption: clients then log in in the clear (a
// client that insists on encryption gets the refusal from the server's answer and stops).
// Raises ProtocolError for a malformed request.
std::string prelogin_reply(const std::string& request);

struct Login {
  uint32_t tds_version = 0;
  uint32_t packet_size = 4096;
  std::string host, user, password, app, server, library, language, database;
  uint8_t option_flags2 = 0;
  bool integrated_security() const { return option_flags2 & 0x80; }
};

// Reads a LOGIN7 request; ProtocolError when a field lies outside it.
Login parse_login(const std::string& payload);

// The version the server speaks with a client that asked for `requested`: 7.4 at most, and
// never below 7.1 (older clients get a refusal).
uint32_t agreed_version(uint32_t requested);

}  // namespace bm::server
