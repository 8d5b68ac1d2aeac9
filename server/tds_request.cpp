/*
 * Decodes the payloads of SQL batch, RPC and transaction-manager messages. Each first calls
 * skip_headers, which for 7.2 and later checks the ALL_HEADERS block and returns its length; the
 * rest is read with a Reader from that offset. parse_rpc reads calls one after another, each with
 * a name or well-known id and then parameters, until a separator byte or the end of the payload.
 * Each parameter is a name, a status byte and a value read by read_typed_value.
 */
#include "server/tds_request.h"

#include "server/tds_bytes.h"
#include "server/tds_login.h"
#include "server/tds_types.h"

namespace bm::server {

namespace {

// Bytes that end one call's parameters; 0x80 is taken as a separator only before 7.2.
constexpr uint8_t kBatchFlag72 = 0xFF, kBatchFlag = 0x80, kNoExecFlag = 0xFE;

// The ALL_HEADERS block that 7.2 and later put before a request.
size_t skip_headers(const std::string& payload, uint32_t tds_version) {
  // total counts its own four bytes, so a block holding nothing but that length is 4.
  if (tds_version < kTds72) return 0;
  Reader r(payload);
  uint32_t total = r.u32();
  if (total < 4 || total > payload.size()) throw ProtocolError("request headers longer than the request");
  // Each header must lie inside the block.
  Reader h(payload, 4, total);
  while (!h.at_end()) {
    uint32_t len = h.u32();
    // Each header's length covers its own four-byte length and a two-byte type, hence at least 6.
    if (len < 6) throw ProtocolError("a request header shorter than its own fields");
    h.skip(len - 4);
  }
  return total;
}

// A well-known id outside this list gets an empty name; rpc_call then refuses it because its
// proc_id is not 0.
const char* well_known(uint16_t id) {
  switch (id) {
    case 1: return "sp_cursor";
    case 2: return "sp_cursoropen";
    case 3: return "sp_cursorprepare";
    case 4: return "sp_cursorexecute";
    case 5: return "sp_cursorprepexec";
    case 6: return "sp_cursorunprepare";
    case 7: return "sp_cursorfetch";
    case 8: return "sp_cursoroption";
    case 9: return "sp_cursorclose";
    case kSpExecuteSql: return "sp_executesql";
    case kSpPrepare: return "sp_prepare";
    case kSpExecute: return "sp_execute";
    case kSpPrepExec: return "sp_prepexec";
    case kSpPrepExecRpc: return "sp_prepexecrpc";
    case kSpUnprepare: return "sp_unprepare";
    default: return "";
  }
}

}  // namespace

std::string batch_text(const std::string& payload, uint32_t tds_version) {
  size_t start = skip_headers(payload, tds_version);
  // UTF-16LE uses two bytes per code unit, so an odd byte count cannot be decoded.
  if ((payload.size() - start) % 2) throw ProtocolError("a SQL batch with half a character");
  return utf16le_to_utf8(payload.substr(start));
}

std::vector<RpcCall> parse_rpc(const std::string& payload, uint32_t tds_version) {
  Reader r(payload, skip_headers(payload, tds_version));
  std::vector<RpcCall> calls;
  while (!r.at_end()) {
    if (calls.size() > 100000) throw ProtocolError("too many calls in one request");
    RpcCall call;
    uint16_t len = r.u16();
    // 0xFFFF in place of a name length means a two-byte well-known procedure id follows.
    if (len == 0xFFFF) {
      call.proc_id = r.u16();
      call.name = well_known(call.proc_id);
    } else {
      call.name = r.ucs2(len);
    }
    r.u16();  // option flags
    while (!r.at_end()) {
      // Peeks without consuming; only a separator byte is taken, ending this call's parameters.
      uint8_t next = static_cast<uint8_t>(payload[r.pos()]);
      if (next == kBatchFlag72 || next == kNoExecFlag || (tds_version < kTds72 && next == kBatchFlag)) {
        r.u8();
        break;
      }
      RpcParam p;
      p.name = r.b_varchar();
      uint8_t status = r.u8();
      p.output = status & 0x01;
      p.value = read_typed_value(r, tds_version);
      call.params.push_back(std::move(p));
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

// Only types 5, 7, 8 and 9 read further fields; any other type returns Other with just the type
// consumed.
TransactionRequest parse_transaction_request(const std::string& payload, uint32_t tds_version) {
  Reader r(payload, skip_headers(payload, tds_version));
  TransactionRequest t;
  uint16_t type = r.u16();
  switch (type) {
    case 5:
      t.kind = TransactionRequest::Begin;
      r.u8();  // isolation level
      t.name = r.b_varchar();
      break;
    case 7:
    case 8: {
      t.kind = type == 7 ? TransactionRequest::Commit : TransactionRequest::Rollback;
      t.name = r.b_varchar();
      uint8_t flags = r.u8();
      t.begin_after = flags & 0x01;
      break;
    }
    case 9:
      t.kind = TransactionRequest::Save;
      t.name = r.b_varchar();
      break;
    default: t.kind = TransactionRequest::Other; break;
  }
  return t;
}

}  // namespace bm::server
