// The requests a logged-in client sends: SQL batches, RPC calls (several may come in one
// request) and transaction-manager requests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/value.h"

namespace bm::server {

// The text of a SQL batch (its headers skipped).
std::string batch_text(const std::string& payload, uint32_t tds_version);

struct RpcParam {
  std::string name;  // with its '@', as sent; empty for a positional parameter
  bool output = false;
  data::Value value;
};

struct RpcCall {
  std::string name;   // the procedure's name; for the well-known ones their usual name
  uint16_t proc_id = 0;  // 0 when called by name
  std::vector<RpcParam> params;
};

enum ProcId : uint16_t {
  kSpExecuteSql = 10,
  kSpPrepare = 11,
  kSpExecute = 12,
  kSpPrepExec = 13,
  kSpPrepExecRpc = 14,
  kSpUnprepare = 15,
};

// The calls of an RPC request, in order. A parameter of a type that is not taken raises
// data::DbError (after which the request is answered with that error); a malformed request
// raises ProtocolError.
std::vector<RpcCall> parse_rpc(const std::string& payload, uint32_t tds_version);

struct TransactionRequest {
  enum Kind { Begin, Commit, Rollback, Save, Other } kind = Other;
  std::string name;
  bool begin_after = false;  // commit or rollback that starts a new transaction at once
};

TransactionRequest parse_transaction_request(const std::string& payload, uint32_t tds_version);

}  // namespace bm::server
