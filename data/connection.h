// Named connections and their parameter-list profiles.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "data/driver.h"
#include "data/error.h"

namespace bm::data {

enum class DriverKind { INTRBASE, MSSQL };
const char* driver_kind_name(DriverKind kind);

// Which driver serves which driver kind. The program installs its drivers at start
// (drivers/install.h); tests and demos may put the SQL Server stand-in in place of ODBC.
void set_driver(DriverKind kind, std::shared_ptr<Driver> driver);
std::shared_ptr<Driver> driver_for(DriverKind kind);  // null when none is installed

// The three initial parameter-list shapes and the two connect-time profiles.
namespace profiles {
std::vector<std::string> short_file_list(const std::string& path);
std::vector<std::string> full_file_list(const std::string& path);
std::vector<std::string> full_server_list(const std::string& database);
std::vector<std::string> file_profile(const std::string& path);
std::vector<std::string> server_profile(const std::string& database);
}  // namespace profiles

class Connection {
 public:
  Connection(std::string name, DriverKind kind, std::vector<std::string> params = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& name() const { return name_; }
  // The database it names, as the person typed it: the file path, or the SQL Server database
  // name; the connection's own name when its parameters name none.
  std::string database() const;
  DriverKind kind() const { return kind_; }
  bool login_prompt() const { return false; }

  const std::vector<std::string>& params() const { return params_; }
  std::vector<std::string>& params() { return params_; }

  // The profile rebuild: disconnect, clear the list, add the profile's lines. Does not open.
  void rebuild_file_profile(const std::string& path);
  void rebuild_server_profile(const std::string& database);

  // Rows are copied into this database (a workflow's target): its driver may take them in through
  // files of its own. Takes effect at the next open.
  void set_copy_target(bool on) { copy_target_ = on; }
  bool copy_target() const { return copy_target_; }

  bool connected() const { return session_ != nullptr; }
  // Connects with the current parameter list; nothing when already connected.
  void open();
  // Disconnects; nothing when closed. Open queries on this connection are closed first.
  void close();

  // Uses `session`, opened elsewhere (a source reader, say), as this connection's session until
  // the connection closes; an open connection closes first. The next open after it connects
  // with the driver as usual.
  void adopt_session(std::unique_ptr<Session> session);

  // The open session, opening the connection first when it is closed (automatic open).
  Session& session();

  // Queries register themselves so that closing the connection closes them.
  class Client {
   public:
    virtual ~Client() = default;
    virtual void connection_closing() = 0;
  };
  void attach(Client* c);
  void detach(Client* c);

 private:
  std::string name_;
  DriverKind kind_;
  std::vector<std::string> params_;
  std::unique_ptr<Session> session_;
  std::vector<Client*> clients_;
  bool copy_target_ = false;
};

// How boxes name a connection's database: "数据库文件 D:\\shop.fdb", "SQL Server 数据库 qimbookep".
std::string database_label(const Connection& c);

// A statement's failure under the sentence that names the database and the statement's first
// words; an error that says what failed already (a connect) is returned as it is.
DbError statement_failed(const Connection& c, const std::string& sql, const DbError& e);

}  // namespace bm::data
