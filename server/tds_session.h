// One client connection: the login, then requests answered one after the other until the
// client leaves. Statements run on a session of the database driver the server serves.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "data/driver.h"
#include "platform/tcp.h"
#include "server/tds_packet.h"
#include "server/tds_request.h"
#include "server/tds_tokens.h"
#include "server/tds_types.h"
#include "standin/tsql_types.h"

namespace bm::server {

struct ServerOptions {
  std::shared_ptr<data::Driver> driver;  // opens a database from "DATABASE NAME=<name>"
  std::string user, password;            // the one SQL login
  bool trace = false;                    // each request on standard error
};

// Whether a batch's text names ROLLBACK: a transaction it ends is then reported rolled back.
bool mentions_rollback(const std::string& sql);

class TdsSession {
 public:
  TdsSession(platform::TcpConnection& conn, const ServerOptions& options);
  ~TdsSession();
  // Serves the connection until the client leaves or breaks the protocol.
  void run();

 private:
  class BatchReply;
  struct Prepared {
    std::string sql;                  // with '?' markers
    std::vector<std::string> names;   // declared parameter names
    std::vector<size_t> order;        // declared index of each marker
    std::unique_ptr<data::Statement> stmt;
  };

  bool log_in();
  void serve(const Message& m);
  void sql_batch(const std::string& text);
  void rpc(const std::string& payload);
  void transaction_request(const std::string& payload);
  void attention();

  // Runs one statement and writes its result set and DONE token (DONEINPROC inside an RPC).
  // False when the statement failed (its error is written).
  bool run_statement(const std::string& sql, const std::vector<data::Value>& params, bool in_proc,
                     data::Statement* prepared = nullptr);
  // Writes COLMETADATA and the rows `next` gives; returns how many were sent (fewer when the
  // client cancels or leaves).
  // `types`: the stand-in's declared type of each column, when known.
  int64_t send_rows(const std::vector<data::ColumnInfo>& cols, const std::vector<data::standin::SqlType>* types,
                    const std::function<bool(std::vector<data::Value>&)>& next);
  // Runs a batch of statements on the stand-in and writes, as they come, each statement's rows,
  // messages and DONE (DONEINPROC inside an RPC) (tds_batch.cpp). False when a statement
  // failed (its error is written; the statements before it stay done).
  bool run_batch(const std::string& sql, const std::vector<data::Value>& params, bool in_proc);
  void write_result_set(const std::vector<WireColumn>& cols, const std::vector<std::vector<data::Value>>& rows,
                        bool in_proc);
  void write_error(const data::DbError& e);
  void write_warnings();
  void write_transaction_change(bool before, bool rolled_back = false);
  void done(Token token, uint16_t status, uint64_t rows = 0);

  // RPC calls (tds_rpc_calls.cpp)
  void rpc_call(const RpcCall& call, bool last);
  bool execute_sql(const RpcCall& call);
  bool prepare(const RpcCall& call, bool execute);
  bool execute_prepared(const RpcCall& call);
  bool unprepare(const RpcCall& call);
  bool procedure(const RpcCall& call);
  std::vector<data::Value> arguments(const std::vector<RpcParam>& given, size_t first,
                                     const std::vector<std::string>& names, const std::vector<size_t>& order);
  void return_handle(const RpcParam& param, int32_t handle);

  // Catalog procedures the ODBC drivers call (tds_catalog.cpp)
  // True when `call` is one of them; `ok` tells whether it succeeded.
  bool catalog_procedure(const RpcCall& call, bool& ok);
  void sp_columns(const RpcCall& call);
  void sp_pkeys(const RpcCall& call);

  bool use_database(const std::string& name);
  bool waitfor(const std::string& text);
  bool session_option(const std::string& text);
  std::string new_descriptor();

  platform::TcpConnection& conn_;
  const ServerOptions& options_;
  PacketChannel channel_;
  ReplyStream reply_;
  uint32_t version_ = 0;
  std::string database_;
  std::unique_ptr<data::Session> db_;
  std::map<int32_t, Prepared> prepared_;
  int32_t next_handle_ = 1;
  std::optional<std::pair<RpcParam, int32_t>> pending_handle_;  // @handle of sp_prepare
  std::string descriptor_ = std::string(8, '\0');
  uint64_t transactions_ = 0;
  bool cancelled_ = false;  // the client sent an attention during this request
  bool gone_ = false;
};

}  // namespace bm::server
