// RPC requests: sp_executesql, the prepare family and plain procedure calls. Each call answers
// with its results, a RETURNSTATUS, its output parameters and a DONEPROC.
#include <cstdio>

#include "data/ascii_case.h"
#include "server/tds_params.h"
#include "server/tds_session.h"

namespace bm::server {

using data::DbError;
using data::Value;

namespace {

// A parameter beyond the list reads as an empty string, so sp_executesql without a declaration
// list declares no names. A non-string value raises DbError.
std::string text_of(const std::vector<RpcParam>& p, size_t i) {
  if (i >= p.size()) return {};
  if (auto s = std::get_if<std::string>(&p[i].value)) return *s;
  throw DbError("Procedure expects parameter " + std::to_string(i + 1) + " of type 'ntext/nchar/nvarchar'.");
}

// The handle must arrive as an integer value and is narrowed to int32_t; anything else reports the
// value as text.
int32_t handle_of(const std::vector<RpcParam>& p, size_t i) {
  if (i < p.size())
    if (auto n = std::get_if<int64_t>(&p[i].value)) return static_cast<int32_t>(*n);
  throw DbError("Could not find prepared statement with handle " +
                (i < p.size() ? data::to_text(p[i].value) : std::string("(none)")) + ".");
}

bool named(const RpcCall& c, const char* name) { return data::iequals(c.name, name); }

std::string lower(std::string s) {
  for (char& c : s) c = data::ascii_lower(c);
  return s;
}

}  // namespace

// flush_full after each call sends its finished packets while the reply goes on. gone_ stops the
// remaining calls once the client has left.
void TdsSession::rpc(const std::string& payload) {
  std::vector<RpcCall> calls = parse_rpc(payload, version_);
  for (size_t i = 0; i < calls.size() && !gone_; ++i) {
    rpc_call(calls[i], i + 1 == calls.size());
    if (cancelled_ && i + 1 < calls.size()) {
      // The calls after a cancel are not run; the reply still ends properly.
      done(kDoneProc, kDoneFinal);
      break;
    }
    if (!reply_.flush_full()) gone_ = true;
  }
}

// Answer order per call: its results, RETURNSTATUS, the @handle output when one is pending, then
// DONEPROC. pending_handle_ is cleared first so an earlier call's handle is not repeated. A
// DbError is written as an error with status 1 and kDoneError, and the next call in the request
// still runs.
void TdsSession::rpc_call(const RpcCall& call, bool last) {
  if (options_.trace) {
    std::fprintf(stderr, "tds %s: rpc %s (%zu parameters)", conn_.peer().c_str(), call.name.c_str(), call.params.size());
    if (!call.params.empty()) std::fprintf(stderr, " %s", data::to_text(call.params[0].value).substr(0, 200).c_str());
    std::fprintf(stderr, "\n");
  }
  pending_handle_.reset();
  bool ok = true;
  try {
    // Dispatch by id or by case-insensitive name. Any other nonzero id raises DbError. A call by
    // name tries catalog_procedure first, which sets ok itself, and otherwise runs as EXEC through
    // procedure.
    if (call.proc_id == kSpExecuteSql || named(call, "sp_executesql")) ok = execute_sql(call);
    else if (call.proc_id == kSpPrepare || named(call, "sp_prepare")) ok = prepare(call, false);
    else if (call.proc_id == kSpPrepExec || named(call, "sp_prepexec")) ok = prepare(call, true);
    else if (call.proc_id == kSpExecute || named(call, "sp_execute")) ok = execute_prepared(call);
    else if (call.proc_id == kSpUnprepare || named(call, "sp_unprepare")) ok = unprepare(call);
    else if (call.proc_id != 0) throw DbError("This server does not take the procedure " + call.name + " (cursors).");
    else if (!catalog_procedure(call, ok)) ok = procedure(call);
  } catch (const DbError& e) {
    write_error(e);
    ok = false;
  }
  write_return_status(reply_.out(), ok ? 0 : 1);
  if (pending_handle_) return_handle(pending_handle_->first, pending_handle_->second);
  done(kDoneProc, static_cast<uint16_t>((last ? kDoneFinal : kDoneMore) | (ok ? 0 : kDoneError)));
}

// Unnamed values take the next declared position, and named ones are looked up case-insensitively.
// position advances for named values too. The values are then laid out per '?', so a repeated name
// repeats its value: with names {@p1, @p2}, order {1, 0, 1}, and values "@p2"=5, "@p1"=7, the
// result is {5, 7, 5}. A declared name never sent keeps a default-constructed Value.
std::vector<Value> TdsSession::arguments(const std::vector<RpcParam>& given, size_t first,
                                         const std::vector<std::string>& names, const std::vector<size_t>& order) {
  std::vector<Value> declared(names.size());
  size_t position = 0;
  for (size_t i = first; i < given.size(); ++i, ++position) {
    size_t k = position;
    if (!given[i].name.empty()) {
      std::string n = lower(given[i].name);
      k = 0;
      while (k < names.size() && names[k] != n) ++k;
    }
    if (k >= names.size())
      throw DbError("'" + given[i].name + "' is not a parameter for this statement.");
    declared[k] = given[i].value;
  }
  std::vector<Value> values;
  values.reserve(order.size());
  for (size_t k : order) values.push_back(declared[k]);
  return values;
}

// Parameters: 0 is the statement, 1 the declaration list, and the values start at 2.
bool TdsSession::execute_sql(const RpcCall& call) {
  std::string sql = text_of(call.params, 0);
  std::vector<std::string> names = declared_names(text_of(call.params, 1));
  Positional p = to_positional(sql, names);
  return run_batch(p.sql, arguments(call.params, 2, names, p.order), true);
}

// Parameters: 0 is the @handle output, 1 the declarations, 2 the statement, and values start at 3.
// db_->prepare runs before a handle is taken, so a statement that fails to prepare uses no handle
// number. The new handle reaches the client through pending_handle_ after RETURNSTATUS.
bool TdsSession::prepare(const RpcCall& call, bool execute) {
  if (call.params.size() < 3) throw DbError("Procedure expects parameters @handle, @params and @stmt.");
  Prepared prep;
  prep.names = declared_names(text_of(call.params, 1));
  Positional p = to_positional(text_of(call.params, 2), prep.names);
  prep.sql = p.sql;
  prep.order = p.order;
  prep.stmt = db_->prepare(prep.sql);
  int32_t handle = next_handle_++;
  auto& kept = prepared_[handle] = std::move(prep);
  pending_handle_ = std::make_pair(call.params[0], handle);
  if (!execute) return true;
  return run_statement(kept.sql, arguments(call.params, 3, kept.names, kept.order), true, kept.stmt.get());
}

bool TdsSession::execute_prepared(const RpcCall& call) {
  int32_t handle = handle_of(call.params, 0);
  auto it = prepared_.find(handle);
  if (it == prepared_.end()) throw DbError("Could not find prepared statement with handle " + std::to_string(handle) + ".");
  Prepared& p = it->second;
  return run_statement(p.sql, arguments(call.params, 1, p.names, p.order), true, p.stmt.get());
}

// Erasing a handle that is not in prepared_ still reports success.
bool TdsSession::unprepare(const RpcCall& call) {
  prepared_.erase(handle_of(call.params, 0));
  return true;
}

// Rebuilds the call as EXEC text with '?' placeholders and keeps names as "@x = ?". For example,
// dbo.p with @a=1 and an unnamed 2 gives "EXEC dbo.p @a = ?, ?".
bool TdsSession::procedure(const RpcCall& call) {
  std::string sql = "EXEC " + call.name;
  std::vector<Value> values;
  for (size_t i = 0; i < call.params.size(); ++i) {
    sql += i ? ", " : " ";
    if (!call.params[i].name.empty()) sql += call.params[i].name + " = ";
    sql += "?";
    values.push_back(call.params[i].value);
  }
  return run_batch(sql, values, true);
}

// RETURNVALUE token for @handle: ordinal 0, the name as sent, status 0x01, user type (four bytes
// from 7.2, else two), flags, INTN of length 4, then the value.
void TdsSession::return_handle(const RpcParam& param, int32_t handle) {
  Writer& w = reply_.out();
  w.u8(kReturnValue);
  w.u16(0);  // ordinal of @handle
  w.b_varchar(param.name);
  w.u8(0x01);  // an output parameter
  if (version_ >= 0x72000000) {
    w.u32(0);
  } else {
    w.u16(0);
  }
  w.u16(0x01);  // nullable
  WireColumn c;
  c.type = kIntN;
  c.length = 4;
  write_type_info(w, c);
  write_value(w, c, Value{int64_t{handle}});
}

}  // namespace bm::server
