/*
 * Keeps one driver per DriverKind in a mutex-guarded registry and builds connection parameter
 * lists as "KEY=VALUE" lines. A Connection holds such lines and opens lazily: session() calls
 * open(), which finds the registered driver and connects, wrapping a bare engine error with a
 * headline naming the database. close() first tells every attached client, then commits any open
 * transaction and drops the session. Rebuilding a profile or adopting a session closes first, so
 * the next use connects with the new state.
 */
#include "data/connection.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace bm::data {

// Any kind other than INTRBASE is named MSSQL.
const char* driver_kind_name(DriverKind kind) {
  return kind == DriverKind::INTRBASE ? "INTRBASE" : "MSSQL";
}

namespace {
// The map is a function-local static created on first use. Every access goes through g_drivers_mu.
std::mutex g_drivers_mu;
std::map<DriverKind, std::shared_ptr<Driver>>& drivers() {
  static std::map<DriverKind, std::shared_ptr<Driver>> d;
  return d;
}
}  // namespace

// Replaces an earlier driver of the same kind. A null driver is stored as is, and open() then
// reports no driver.
void set_driver(DriverKind kind, std::shared_ptr<Driver> driver) {
  std::lock_guard lock(g_drivers_mu);
  drivers()[kind] = std::move(driver);
}

// Returns the shared_ptr by value, so a caller keeps its driver alive even if set_driver later
// replaces it.
std::shared_ptr<Driver> driver_for(DriverKind kind) {
  std::lock_guard lock(g_drivers_mu);
  auto it = drivers().find(kind);
  return it == drivers().end() ? nullptr : it->second;
}

namespace profiles {

// The file lists carry the path under SERVER NAME. The server lists carry the database under
// DATABASE NAME and fix SERVER NAME to (local).
std::vector<std::string> short_file_list(const std::string& path) {
  return {"SERVER NAME=" + path, "USER NAME=sysdba", "PASSWORD=415903"};
}

std::vector<std::string> full_file_list(const std::string& path) {
  return {"SERVER NAME=" + path,
          "USER NAME=sysdba",
          "OPEN MODE=READ/WRITE",
          "SCHEMA CACHE SIZE=8",
          "LANGDRIVER=",
          "SQLQRYMODE=",
          "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
          "SCHEMA CACHE TIME=-1",
          "MAX ROWS=-1",
          "BATCH COUNT=200",
          "ENABLE SCHEMA CACHE=FALSE",
          "SCHEMA CACHE DIR=",
          "ENABLE BCD=FALSE",
          "BLOBS TO CACHE=64",
          "BLOB SIZE=32",
          "WAIT ON LOCKS=FALSE",
          "COMMIT RETAIN=FALSE",
          "ROLE NAME=",
          "PASSWORD=415903"};
}

std::vector<std::string> full_server_list(const std::string& database) {
  return {"DATABASE NAME=" + database,
          "SERVER NAME=(local)",
          "USER NAME=sysdba",
          "OPEN MODE=READ/WRITE",
          "SCHEMA CACHE SIZE=8",
          "BLOB EDIT LOGGING=",
          "LANGDRIVER=",
          "SQLQRYMODE=",
          "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
          "DATE MODE=0",
          "SCHEMA CACHE TIME=-1",
          "MAX QUERY TIME=300",
          "MAX ROWS=-1",
          "BATCH COUNT=200",
          "ENABLE SCHEMA CACHE=FALSE",
          "SCHEMA CACHE DIR=",
          "HOST NAME=",
          "APPLICATION NAME=",
          "NATIONAL LANG NAME=",
          "ENABLE BCD=FALSE",
          "TDS PACKET SIZE=4096",
          "BLOBS TO CACHE=64",
          "BLOB SIZE=32",
          "PASSWORD=415903"};
}

std::vector<std::string> file_profile(const std::string& path) {
  return {"SERVER NAME=" + path, "USER NAME=SYSDBA", "PASSWORD=415903",
          "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"};
}

std::vector<std::string> server_profile(const std::string& database) {
  return {"DATABASE NAME=" + database, "SERVER NAME=(local)", "USER NAME=SYSDBA",
          "PASSWORD=415903", "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"};
}

}  // namespace profiles

Connection::Connection(std::string name, DriverKind kind, std::vector<std::string> params)
    : name_(std::move(name)), kind_(kind), params_(std::move(params)) {}

// Destruction goes through close(), so a pending transaction is committed, not rolled back.
Connection::~Connection() { close(); }

// Old lines are discarded, not merged. Closing first makes the next session() connect with the new
// profile.
void Connection::rebuild_file_profile(const std::string& path) {
  close();
  params_.clear();
  for (auto& line : profiles::file_profile(path)) params_.push_back(line);
}

void Connection::rebuild_server_profile(const std::string& database) {
  close();
  params_.clear();
  for (auto& line : profiles::server_profile(database)) params_.push_back(line);
}

// Does nothing while a session exists, so parameter changes take effect only after close().
void Connection::open() {
  if (session_) return;
  auto driver = driver_for(kind_);
  if (!driver)
    throw DbError(std::string("No driver is installed for ") + driver_kind_name(kind_),
                  DbError::Kind::Connection);
  ConnectOptions options;
  options.copy_target = copy_target_;
  try {
    session_ = driver->connect(params_, options);
  } catch (const DbError& e) {
    // The engine's words alone ("I/O error during open ...", "Login failed") do not say which
    // database it was; a driver that says so itself keeps its own sentence.
    if (!e.headline().empty()) throw;
    if (kind_ == DriverKind::INTRBASE) throw with_headline("无法打开数据库文件 " + database(), e);
    throw with_headline("无法连接到" + database_label(*this), e);
  }
}

std::string Connection::database() const {
  // For MSSQL the database name, otherwise the SERVER NAME line, which holds the file path. The
  // connection's own name stands in when that line is empty.
  std::string name = param_value(params_, kind_ == DriverKind::MSSQL ? "DATABASE NAME" : "SERVER NAME");
  return name.empty() ? name_ : name;
}

std::string database_label(const Connection& c) {
  return (c.kind() == DriverKind::MSSQL ? "SQL Server 数据库 " : "数据库文件 ") + c.database();
}

DbError statement_failed(const Connection& c, const std::string& sql, const DbError& e) {
  if (!e.headline().empty()) return e;
  // The first words of the statement, on one line: a trigger's body would fill the box.
  constexpr size_t kShown = 60;
  std::string words;
  // Collapses line breaks, tabs and runs of spaces to single spaces and drops leading ones, so
  // "CREATE  VIEW\n  V" becomes "CREATE VIEW V".
  for (char ch : sql) {
    if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
    if (ch == ' ' && (words.empty() || words.back() == ' ')) continue;
    words += ch;
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  if (words.size() > kShown) {
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    words = words.substr(0, cut) + "……";
  }
  return with_headline("在" + database_label(c) + " 上执行语句出错（" + words + "）", e);
}

void Connection::close() {
  if (!session_) return;
  // Queries give up their results before the session goes.
  auto clients = clients_;
  for (auto* c : clients) c->connection_closing();
  // A failing commit is swallowed so close, also run from the destructor, never throws. The
  // session is dropped either way.
  if (session_->in_transaction()) {
    try {
      session_->commit();
    } catch (const DbError&) {
    }
  }
  session_.reset();
}

// Closing first notifies clients and commits the old session before the new one replaces it.
void Connection::adopt_session(std::unique_ptr<Session> session) {
  close();
  session_ = std::move(session);
}

// May throw the connection DbError from open().
Session& Connection::session() {
  open();
  return *session_;
}

// attach does not check for duplicates. detach removes every copy of the pointer.
void Connection::attach(Client* c) { clients_.push_back(c); }
void Connection::detach(Client* c) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
}

}  // namespace bm::data
