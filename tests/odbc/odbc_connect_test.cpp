// Connecting: the SQL Server connection string from a parameter list, and connects that fail
// quickly with a message that names the server and the database.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/odbc/silent_server.h"
#include "tests/odbc/sqlite_odbc.h"
#include "tests/support/temp_dir.h"

namespace bm::test {
namespace {

using data::DbError;
namespace odbc = data::odbc;

TEST(OdbcConnectionString, BuiltFromTheServerProfile) {
  struct Case {
    const char* server;
    const char* expected_server;
  } cases[] = {
#ifdef _WIN32
      // Windows' own SQL Server driver takes the server as the technician types it.
      {"(local)", "DRIVER={SQL Server};SERVER=(local);"},
      {"", "DRIVER={SQL Server};SERVER=(local);"},
      {"shopserver", "DRIVER={SQL Server};SERVER=shopserver;"},
      {"10.0.0.5,1500", "DRIVER={SQL Server};SERVER=10.0.0.5,1500;"},
      {"(local)\\SQLEXPRESS", "DRIVER={SQL Server};SERVER=(local)\\SQLEXPRESS;"},
#else
      {"(local)", ";SERVER=127.0.0.1;PORT=1433;"},
      {"", ";SERVER=127.0.0.1;PORT=1433;"},
      {"shopserver", ";SERVER=shopserver;PORT=1433;"},
      {"10.0.0.5,1500", ";SERVER=10.0.0.5;PORT=1500;"},
      {"(local)\\SQLEXPRESS", ";SERVER=127.0.0.1\\SQLEXPRESS;"},
#endif
  };
  for (const auto& c : cases) {
    std::string cs = odbc::sqlserver_connection_string(
        {"DATABASE NAME=rorudazez", std::string("SERVER NAME=") + c.server, "USER NAME=sysdba",
         "PASSWORD=415903", "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"});
    // Substring checks, so the order of the other keys around the server part is left free.
    EXPECT_NE(cs.find(c.expected_server), std::string::npos) << cs;
#ifdef _WIN32
    EXPECT_NE(cs.find(";DATABASE=rorudazez;UID=sysdba;PWD=415903"), std::string::npos) << cs;
#else
    EXPECT_NE(cs.find(";TDS_Version=7.3;ClientCharset=GBK;DATABASE=rorudazez;UID=sysdba;PWD=415903"), std::string::npos) << cs;
#endif
    // The driver key must come first in the string.
    EXPECT_EQ(cs.find("DRIVER="), 0u) << cs;
  }
  // A value holding ';' or '}' is wrapped in braces and each '}' is doubled: "a;b}" becomes
  // "{a;b}}}". A plain value stays as it is.
  EXPECT_EQ(odbc::connection_string_value("a;b}"), "{a;b}}}");
  EXPECT_EQ(odbc::connection_string_value("plain"), "plain");
}

// Times a connect that is expected to throw. seconds is written only when it throws. If it does
// not throw, the test is marked failed and an empty DbError is returned, so the caller's checks
// still run.
DbError connect_error(const std::vector<std::string>& params, odbc::Options o, double& seconds) {
  auto start = std::chrono::steady_clock::now();
  try {
    odbc::make_driver(std::move(o))->connect(params);
  } catch (const DbError& e) {
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return e;
  }
  ADD_FAILURE() << "the connect did not fail";
  return DbError("");
}

TEST(OdbcConnect, ASqlServerThatDoesNotAnswerFailsQuicklyNamingServerAndDatabase) {
  SilentServer silent;
  // A closed port is refused at once; a port that takes the connection and stays silent
  // runs into the login timeout.
  int closed_port = 0;
  {
    // gone is destroyed at the end of this block, which leaves its port number with no listener.
    SilentServer gone;
    closed_port = gone.port();
  }
  for (int port : {closed_port, silent.port()}) {
    std::string server = "127.0.0.1," + std::to_string(port);
    odbc::Options o;
    // A 2-second login timeout. The 8-second bound below leaves room for slow machines while still
    // catching a connect that waits far longer.
    o.login_timeout_seconds = 2;
    double seconds = 0;
    DbError e = connect_error({"DATABASE NAME=rorudazez", "SERVER NAME=" + server, "USER NAME=sysdba",
                               "PASSWORD=415903"},
                              o, seconds);
    SCOPED_TRACE(e.what());
    EXPECT_EQ(e.kind(), DbError::Kind::Connection);
    EXPECT_LT(seconds, 8.0);
    std::string text = e.what();
    // The message must begin with the fixed prefix naming the server as typed (with its port) and
    // the database.
    EXPECT_EQ(text.find("无法连接到SQL Server \"" + server + "\" 上的数据库 \"rorudazez\"："), 0u);
    EXPECT_GT(text.size(), 70u) << "the driver's own reason follows";
    // The password given in the parameter list must not appear anywhere in the message.
    EXPECT_EQ(text.find("415903"), std::string::npos) << "no password in messages";
  }
}

TEST(OdbcConnect, OtherConnectFailuresAreConnectionErrors) {
  TempDir dir;
  double seconds = 0;
  // The driver path does not exist. The message may echo the connection string, but with PWD
  // masked as *** and without the real value.
  DbError no_driver = connect_error({"ODBC CONNECT=DRIVER=/nonexistent/libnothing.so;PWD=secret"},
                                    odbc::sqlite_options(), seconds);
  EXPECT_EQ(no_driver.kind(), DbError::Kind::Connection);
  EXPECT_NE(std::string(no_driver.what()).find("PWD=***"), std::string::npos) << no_driver.what();
  EXPECT_EQ(std::string(no_driver.what()).find("secret"), std::string::npos) << no_driver.what();

  // Parameters with no connection string and no server still fail as Connection errors, not as
  // some other kind.
  DbError no_string = connect_error({"DATABASE NAME=x"}, odbc::sqlite_options(), seconds);
  EXPECT_EQ(no_string.kind(), DbError::Kind::Connection);

  // SQLite cannot create a file in a folder that does not exist, so this connect fails too.
  DbError no_folder = connect_error(sqlite_params(dir.file("missing/folder/x.sqlite")),
                                    odbc::sqlite_options(), seconds);
  EXPECT_EQ(no_folder.kind(), DbError::Kind::Connection);
}

}  // namespace
}  // namespace bm::test
