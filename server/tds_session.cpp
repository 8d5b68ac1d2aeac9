/*
 * Serves one client connection from login to exit. log_in reads an optional PRELOGIN and then
 * LOGIN7, checks the one configured login, opens the requested database through the driver, and
 * answers with environment changes and a login acknowledgement. run then reads messages one by
 * one, and serve dispatches each by packet type. The handlers append tokens to reply_, and serve's
 * finish sends them; a failed send sets gone_, which ends the loop. cancelled_ is cleared for each
 * request and set when an attention arrives mid-work, while descriptor_ and transactions_ track
 * the open transaction for both SQL batches and transaction-manager requests.
 */
#include "server/tds_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "data/ascii_case.h"
#include "standin/standin_session.h"
#include "standin/standin_statement.h"
#include "server/tds_errors.h"
#include "server/tds_login.h"

namespace bm::server {

using data::DbError;
using data::Value;

namespace {

// A client that connects and says nothing is dropped after this long.
constexpr int kLoginWaitMs = 30000;
// Rows between two looks for a cancel from the client.
constexpr int64_t kRowsPerCheck = 64;

// Strips blanks and semicolons at both ends; a string made only of those gives an empty one.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n;"), e = s.find_last_not_of(" \t\r\n;");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "USE [shop]" or "use shop": the database name; empty for any other batch.
std::string use_target(const std::string& batch) {
  std::string t = trim(batch);
  // Needs "use", a whitespace character and at least one more character, so neither "user…" nor a
  // bare "use" is taken for USE.
  if (t.size() < 5 || !data::istarts_with(t, "use") || !std::isspace(static_cast<unsigned char>(t[3]))) return {};
  std::string name = trim(t.substr(4));
  // Example: "[a]]b]" yields "a]b". A lone "]" inside the brackets, or a "]]" that would swallow
  // the closing bracket, makes the batch not a USE.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    // [qc 书店]: blanks belong to the name, "]]" is one "]".
    std::string inner;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
      if (name[i] == ']') {
        if (name[i + 1] != ']' || i + 2 >= name.size()) return {};
        ++i;
      }
      inner += name[i];
    }
    return inner;
  }
  // An unbracketed name holding a blank, semicolon or bracket gives empty, so sql_batch runs the
  // text as an ordinary batch.
  if (name.find_first_of(" \t\r\n;[]") != std::string::npos) return {};
  return name;
}

}  // namespace

// Scans every eight-character window without regard to case, so the word also counts inside
// identifiers, strings or comments; text shorter than eight characters never matches.
bool mentions_rollback(const std::string& sql) {
  for (size_t i = 0; i + 8 <= sql.size(); ++i)
    if (data::iequals(std::string_view(sql).substr(i, 8), "rollback")) return true;
  return false;
}

TdsSession::TdsSession(platform::TcpConnection& conn, const ServerOptions& options)
    : conn_(conn), options_(options), channel_(conn), reply_(channel_) {}

// Exceptions are swallowed because a destructor must not throw; prepared statements are dropped
// while db_ still exists.
TdsSession::~TdsSession() {
  // A transaction the client left open (it went away mid-batch) is undone, never kept.
  try {
    if (db_ && db_->in_transaction()) db_->rollback();
  } catch (const std::exception&) {
  }
  prepared_.clear();
}

// Only ProtocolError ends quietly here; other exceptions leave run and reach the catch on the
// server thread. A false log_in means the login was refused or the client stayed silent.
void TdsSession::run() {
  try {
    if (!log_in()) return;
    Message m;
    while (!gone_ && channel_.read_message(m)) serve(m);
  } catch (const ProtocolError& e) {
    if (options_.trace) std::fprintf(stderr, "tds %s: closed: %s\n", conn_.peer().c_str(), e.what());
  }
}

bool TdsSession::log_in() {
  Message m;
  // Each of the two reads waits at most kLoginWaitMs for data; a PRELOGIN is optional and is
  // answered before the LOGIN7 is awaited.
  if (!conn_.readable(kLoginWaitMs) || !channel_.read_message(m)) return false;
  if (m.type == kPrelogin) {
    if (!channel_.send_message(kReply, prelogin_reply(m.payload))) return false;
    if (!conn_.readable(kLoginWaitMs) || !channel_.read_message(m)) return false;
  }
  if (m.type != kLogin7) throw ProtocolError("the first request is not a login");
  Login login = parse_login(m.payload);
  version_ = agreed_version(login.tds_version);
  Writer& w = reply_.out();
  auto refuse = [&](const ServerMessage& why) {
    // Refusals use at least the 7.1 layout, so a client that offered an older version still gets
    // tokens it can read.
    uint32_t v = version_ >= kTds71 ? version_ : kTds71;
    write_message(w, why, v);
    write_done(w, kDone, kDoneError, 0, 0, v);
    reply_.finish();
    return false;
  };
  if (version_ < kTds71) {
    version_ = kTds71;
    return refuse(ServerMessage{18452, 1, 14, "This server speaks TDS 7.1 to 7.4 only.", "", 1});
  }
  // Integrated security is always refused; the user name is compared without regard to case, the
  // password exactly.
  if (login.integrated_security() || !data::iequals(login.user, options_.user) ||
      login.password != options_.password) {
    if (options_.trace) std::fprintf(stderr, "tds %s: login refused for '%s'\n", conn_.peer().c_str(), login.user.c_str());
    return refuse(login_failed(login.user));
  }
  // An empty database name in the login means master.
  std::string database = login.database.empty() ? "master" : login.database;
  try {
    db_ = options_.driver->connect({"DATABASE NAME=" + database});
  } catch (const DbError& e) {
    // The driver's error goes out first, renumbered 4060 with severity 11 so it is sent as an
    // ERROR token, followed by the general login-failed message.
    ServerMessage open = message_for(e);
    open.number = 4060;
    open.severity = 11;
    write_message(w, open, version_);
    return refuse(login_failed(login.user));
  }
  database_ = database;
  // A packet size of zero asks for 4096; the result is clamped to the channel's limits.
  size_t packet = login.packet_size == 0 ? 4096 : login.packet_size;
  packet = std::clamp<size_t>(packet, kMinPacketSize, kMaxPacketSize);
  write_env_text(w, kEnvDatabase, database_, "master");
  write_message(w, ServerMessage{5701, 2, 0, "Changed database context to '" + database_ + "'.", "", 1}, version_);
  write_env_bytes(w, kEnvCollation, collation_bytes(), "");
  write_env_text(w, kEnvLanguage, "us_english", "");
  write_message(w, ServerMessage{5703, 1, 0, "Changed language setting to us_english.", "", 1}, version_);
  write_login_ack(w, version_);
  // Reports the agreed size against the one still in use; the channel switches only after the
  // whole reply has gone out at the old size.
  write_env_text(w, kEnvPacketSize, std::to_string(packet), std::to_string(channel_.packet_size()));
  write_done(w, kDone, kDoneFinal, 0, 0, version_);
  if (!reply_.finish()) return false;
  channel_.set_packet_size(packet);
  if (options_.trace)
    std::fprintf(stderr, "tds %s: login '%s' database '%s' version %08x packet %zu\n", conn_.peer().c_str(),
                 login.user.c_str(), database_.c_str(), version_, packet);
  return true;
}

// Each request starts uncancelled. An attention returns before finish because attention() sends
// its own reply directly.
void TdsSession::serve(const Message& m) {
  cancelled_ = false;
  try {
    switch (m.type) {
      case kSqlBatch: sql_batch(batch_text(m.payload, version_)); break;
      case kRpc: rpc(m.payload); break;
      case kTransactionManager: transaction_request(m.payload); break;
      case kAttention: attention(); return;
      default: {
        ServerMessage e{16, 1, 16, "This server does not take requests of this kind (packet type " +
                                        std::to_string(m.type) + ").", "", 1};
        write_message(reply_.out(), e, version_);
        done(kDone, kDoneError);
      }
    }
  } catch (const DbError& e) {
    // A request that could not be read whole (a parameter of a type not taken).
    reply_.out().data().clear();
    write_error(e);
    done(kDone, kDoneError);
  }
  // A failed send marks the client gone, which stops run's loop.
  if (!reply_.finish()) gone_ = true;
}

void TdsSession::attention() {
  // Writes into its own Writer and sends it at once instead of going through reply_.
  Writer w;
  write_done(w, kDone, kDoneAttention, 0, 0, version_);
  if (!channel_.send_message(kReply, w.data())) gone_ = true;
}

void TdsSession::done(Token token, uint16_t status, uint64_t rows) {
  write_done(reply_.out(), token, status, 0xC1 /* SELECT */, rows, version_);
}

void TdsSession::write_error(const DbError& e) {
  // After errors that ends_the_statement picks, message 3621 follows the error itself.
  ServerMessage m = message_for(e);
  write_message(reply_.out(), m, version_);
  if (ends_the_statement(m.number))
    write_message(reply_.out(), ServerMessage{3621, 0, 0, "The statement has been terminated.", "", m.line}, version_);
}

void TdsSession::write_warnings() {
  auto* standin = dynamic_cast<data::standin::StandinSession*>(db_.get());
  if (!standin) return;
  for (const std::string& text : standin->warnings()) {
    ServerMessage m{0, 1, 0, text, "", 1};
    if (text == "Duplicate key was ignored.") {
      m.number = 3604;
      m.severity = 10;
    }
    write_message(reply_.out(), m, version_);
  }
}

// The descriptor is the running transaction count written as eight bytes, so the first transaction
// gets 1. descriptor_ holds eight zero bytes while no transaction is open.
std::string TdsSession::new_descriptor() {
  ++transactions_;
  Writer w;
  w.u64(transactions_);
  return w.data();
}

// Only a change in db_'s transaction state is reported. A begin gets a fresh descriptor; an end
// reports the old one and then clears it. Example: a batch "BEGIN TRAN" turns false into true and
// sends one begin change, while a batch that neither opens nor ends a transaction writes nothing.
void TdsSession::write_transaction_change(bool before, bool rolled_back) {
  bool after = db_->in_transaction();
  if (before == after) return;
  if (after) {
    descriptor_ = new_descriptor();
    write_env_bytes(reply_.out(), kEnvBeginTransaction, descriptor_, "");
  } else {
    write_env_bytes(reply_.out(), rolled_back ? kEnvRollbackTransaction : kEnvCommitTransaction, "", descriptor_);
    descriptor_ = std::string(8, '\0');
  }
}

// USE, WAITFOR and the accepted SET options are handled here, in that order, before anything
// reaches run_batch. The trace shows at most the first 300 characters of the batch.
void TdsSession::sql_batch(const std::string& text) {
  if (options_.trace) std::fprintf(stderr, "tds %s: batch %s\n", conn_.peer().c_str(), text.substr(0, 300).c_str());
  if (std::string target = use_target(text); !target.empty()) {
    use_database(target);
    return;
  }
  if (waitfor(text)) return;
  if (session_option(text)) return;
  run_batch(text, {}, false);
}

// The ANSI options an ODBC driver sets for the old client's behaviour (ANSI_NULLS OFF,
// CONCAT_NULL_YIELDS_NULL OFF, ANSI_WARNINGS OFF) are not emulated by the stand-in, which keeps
// SQL Server's defaults in-process too. Refusing them would refuse every ODBC connection, so the
// server takes them with an informational message that says they have no effect.
bool TdsSession::session_option(const std::string& text) {
  std::string t = trim(text);
  if (!data::istarts_with(t, "set ")) return false;
  static const char* kAnsiOptions[] = {"ANSI_NULLS", "CONCAT_NULL_YIELDS_NULL", "ANSI_WARNINGS"};
  std::string rest = trim(t.substr(4));
  for (const char* option : kAnsiOptions) {
    std::string o = option;
    if (!data::istarts_with(rest, o)) continue;
    std::string value = trim(rest.substr(o.size()));
    if (!data::iequals(value, "on") && !data::iequals(value, "off")) return false;
    try {
      db_->prepare(t)->execute({});
    } catch (const DbError&) {
      ServerMessage m{0, 1, 0, "SET " + o + " " + value + " is accepted without effect: the stand-in keeps " + o +
                                   (data::iequals(value, "on") ? " OFF." : " ON."),
                      "", 1};
      write_message(reply_.out(), m, version_);
    }
    done(kDone, kDoneFinal);
    return true;
  }
  return false;
}

bool TdsSession::use_database(const std::string& name) {
  try {
    // USE inside a transaction is refused. The new database is opened before anything changes, so
    // a failed open keeps the old session, its prepared statements and database_.
    if (db_->in_transaction())
      throw DbError("USE cannot change the database inside a transaction on this server.");
    auto next = options_.driver->connect({"DATABASE NAME=" + name});
    // Prepared statements belong to the old session, so their handles are dropped.
    prepared_.clear();
    db_ = std::move(next);
    std::string before = database_;
    database_ = name;
    write_env_text(reply_.out(), kEnvDatabase, database_, before);
    write_message(reply_.out(), ServerMessage{5701, 1, 0, "Changed database context to '" + name + "'.", "", 1},
                  version_);
    done(kDone, kDoneFinal);
    return true;
  } catch (const DbError& e) {
    ServerMessage m = message_for(e);
    // A message numbered 50000 is sent as 911 instead.
    if (m.number == 50000) m.number = 911;
    write_message(reply_.out(), m, version_);
    done(kDone, kDoneError);
    return false;
  }
}

// WAITFOR DELAY 'hh:mm:ss[.mmm]' alone in a batch waits here, where a cancel can end it.
bool TdsSession::waitfor(const std::string& text) {
  // Takes "WAITFOR DELAY" with a quoted time; other forms, or a time parse_time rejects, return
  // false and run as a batch. The wait polls every 20 ms for an attention, stops early when one
  // arrives, and still ends with a DONE. Example: 1 second with fraction 5000 waits 1000 + 5000/10
  // = 1500 ms.
  std::string t = trim(text);
  if (!data::istarts_with(t, "waitfor")) return false;
  size_t q1 = t.find('\''), q2 = q1 == std::string::npos ? q1 : t.find('\'', q1 + 1);
  std::string rest = trim(t.substr(7));
  if (!data::istarts_with(rest, "delay") || q2 == std::string::npos) return false;
  auto time = data::parse_time(t.substr(q1 + 1, q2 - q1 - 1));
  if (!time) return false;
  auto wait = std::chrono::milliseconds((time->hour * 3600 + time->minute * 60 + time->second) * 1000LL +
                                        time->fraction / 10);
  auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (channel_.attention_arrived()) {
      cancelled_ = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  done(kDone, kDoneFinal);
  return true;
}

bool TdsSession::run_statement(const std::string& sql, const std::vector<Value>& params, bool in_proc,
                               data::Statement* prepared) {
  // The transaction state before the statement lets write_transaction_change report a begin or end
  // the statement caused.
  bool before = db_->in_transaction();
  const Token token = in_proc ? kDoneInProc : kDone;
  const uint16_t more = in_proc ? kDoneMore : kDoneFinal;
  std::unique_ptr<data::Statement> own;
  data::Statement* st = prepared;
  try {
    // Without a prepared statement, a one-off one is prepared here, owned by `own` and freed on
    // return.
    if (!st) {
      own = db_->prepare(sql);
      st = own.get();
    }
    st->execute(params);
    write_warnings();
    int64_t rows = st->rows_affected();
    std::vector<data::ColumnInfo> cols = st->result_columns();
    if (!cols.empty()) {
      auto* standin = dynamic_cast<data::standin::StandinStatement*>(st);
      rows = send_rows(cols, standin ? &standin->result_types() : nullptr,
                       [st](std::vector<Value>& row) { return st->fetch(row); });
      st->close_cursor();
    }
    // A transaction the statement ended is reported as rolled back when the SQL mentions ROLLBACK,
    // and as committed otherwise.
    write_transaction_change(before, mentions_rollback(sql));
    // A negative count means no count is known: the DONE count flag stays clear and zero rows are
    // sent.
    done(token, static_cast<uint16_t>(more | (rows >= 0 ? kDoneCount : 0)), rows >= 0 ? static_cast<uint64_t>(rows) : 0);
    return true;
  } catch (const DbError& e) {
    // On failure the cursor is closed, any transaction that ended is reported as rolled back, and
    // the DONE carries the error flag.
    if (st) st->close_cursor();
    write_error(e);
    write_transaction_change(before, true);
    done(token, static_cast<uint16_t>(more | kDoneError));
    return false;
  }
}

int64_t TdsSession::send_rows(const std::vector<data::ColumnInfo>& cols,
                              const std::vector<data::standin::SqlType>* types,
                              const std::function<bool(std::vector<Value>&)>& next) {
  std::vector<Value> row;
  // The first row is fetched before the metadata so wire_column can size a column from its first
  // value, such as a decimal's scale.
  bool have = next(row);
  std::vector<WireColumn> wire;
  for (size_t i = 0; i < cols.size(); ++i) {
    const Value* first = have ? &row[i] : nullptr;
    if (types && i < types->size()) wire.push_back(declared_wire_column((*types)[i].name, (*types)[i].length, cols[i], first));
    else wire.push_back(wire_column(cols[i], first));
  }
  write_colmetadata(reply_.out(), wire, version_);
  int64_t rows = 0;
  Writer one;
  while (have) {
    // Each row is built in `one` and only then appended, so a value that throws on conversion
    // leaves no half row in the reply; the exception reaches run_statement's catch.
    one.data().clear();
    write_row(one, wire, row);  // whole, or not at all when a value does not convert
    reply_.out().bytes(one.data());
    // Every 64 rows reply_.flush_full is called and the client checked. A failed flush marks the
    // client gone and an attention marks the request cancelled; either stops fetching, and the
    // count returned is the rows written so far.
    if (++rows % kRowsPerCheck == 0) {
      if (!reply_.flush_full()) {
        gone_ = true;
        break;
      }
      if (channel_.attention_arrived()) {
        cancelled_ = true;
        break;
      }
    }
    have = next(row);
  }
  return rows;
}

void TdsSession::transaction_request(const std::string& payload) {
  // BEGIN creates a descriptor. COMMIT and ROLLBACK report the current descriptor and clear it,
  // and with begin_after they start the next transaction at once. A savepoint runs as a SAVE
  // TRANSACTION statement. Any DbError, including the refusal of distributed transactions, becomes
  // an error message and an error DONE.
  TransactionRequest t = parse_transaction_request(payload, version_);
  if (options_.trace) std::fprintf(stderr, "tds %s: transaction request %d\n", conn_.peer().c_str(), t.kind);
  Writer& w = reply_.out();
  try {
    switch (t.kind) {
      case TransactionRequest::Begin:
        db_->begin();
        descriptor_ = new_descriptor();
        write_env_bytes(w, kEnvBeginTransaction, descriptor_, "");
        break;
      case TransactionRequest::Commit:
      case TransactionRequest::Rollback: {
        bool commit = t.kind == TransactionRequest::Commit;
        if (commit) db_->commit();
        else db_->rollback();
        write_env_bytes(w, commit ? kEnvCommitTransaction : kEnvRollbackTransaction, "", descriptor_);
        descriptor_ = std::string(8, '\0');
        if (t.begin_after) {
          db_->begin();
          descriptor_ = new_descriptor();
          write_env_bytes(w, kEnvBeginTransaction, descriptor_, "");
        }
        break;
      }
      case TransactionRequest::Save:
        db_->prepare("SAVE TRANSACTION [" + t.name + "]")->execute({});
        break;
      case TransactionRequest::Other:
        throw DbError("This server takes no distributed transactions.");
    }
    done(kDone, kDoneFinal);
  } catch (const DbError& e) {
    write_error(e);
    done(kDone, kDoneError);
  }
}

}  // namespace bm::server
