// The tokens of a reply: login acknowledgement, environment changes, messages, DONE and its
// kin, return status and output parameters. Result sets are written by tds_types.h.
#pragma once
#include <cstdint>
#include <string>

#include "server/tds_bytes.h"

namespace bm::server {

enum Token : uint8_t {
  kReturnStatus = 0x79,
  kColMetadata = 0x81,
  kError = 0xAA,
  kInfo = 0xAB,
  kReturnValue = 0xAC,
  kLoginAck = 0xAD,
  kRow = 0xD1,
  kEnvChange = 0xE3,
  kDone = 0xFD,
  kDoneProc = 0xFE,
  kDoneInProc = 0xFF,
};

enum DoneStatus : uint16_t {
  kDoneFinal = 0x00,
  kDoneMore = 0x01,
  kDoneError = 0x02,
  kDoneInTransaction = 0x04,
  kDoneCount = 0x10,
  kDoneAttention = 0x20,
  kDoneServerError = 0x100,
};

enum EnvChange : uint8_t {
  kEnvDatabase = 1,
  kEnvLanguage = 2,
  kEnvPacketSize = 4,
  kEnvCollation = 7,
  kEnvBeginTransaction = 8,
  kEnvCommitTransaction = 9,
  kEnvRollbackTransaction = 10,
};

// The server's name in messages, and the collation of its databases (Chinese_PRC_CI_AS: code
// page 936, case-insensitive, accent-sensitive).
extern const char* const kServerName;
std::string collation_bytes();

struct ServerMessage {
  int32_t number = 0;
  uint8_t state = 1;
  uint8_t severity = 16;  // "class": 10 and below informational, 11 and above errors
  std::string text;
  std::string procedure;
  int32_t line = 1;
};

void write_login_ack(Writer& w, uint32_t tds_version);
void write_env_text(Writer& w, EnvChange type, const std::string& now, const std::string& before);
void write_env_bytes(Writer& w, EnvChange type, const std::string& now, const std::string& before);
void write_message(Writer& w, const ServerMessage& m, uint32_t tds_version);
void write_done(Writer& w, Token token, uint16_t status, uint16_t command, uint64_t rows,
                uint32_t tds_version);
void write_return_status(Writer& w, int32_t value);

}  // namespace bm::server
