// "script": runs a database script against a named database, creating it when asked. A Firebird
// database (a file path) takes an isql-style script; a SQL Server database (a name) takes T-SQL
// batches separated by GO lines.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/console_port.h"
#include "cli/exit_codes.h"
#include "cli/standard_commands.h"
#include "data/connection.h"
#include "data/drivers/firebird/fb_driver.h"
#include "data/drivers/install.h"
#include "standin/use_standin.h"
#include "data/query.h"
#include "data/script.h"
#include "platform/utf8.h"

namespace bm::cli {

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(platform::utf8_path(path), std::ios::binary);
  if (!in) throw UsageError("读不到脚本文件: " + path);
  std::ostringstream text;
  text << in.rdbuf();
  // UTF-8 with or without its mark, or UTF-16 by its mark; anything else is refused here,
  // before a database is made or a statement runs.
  return data::script_text(text.str());
}

// A database named by a path (a folder part or an extension) is a Firebird file.
data::DriverKind kind_of(const Options& o, const std::string& database) {
  std::string kind = o.get("--kind");
  if (kind == "firebird") return data::DriverKind::INTRBASE;
  if (kind == "sqlserver") return data::DriverKind::MSSQL;
  if (!kind.empty()) throw UsageError("--kind 取 firebird 或 sqlserver，不是 \"" + kind + "\"");
  if (o.has("--sqlserver-standin") || o.has("--sqlserver")) return data::DriverKind::MSSQL;
  bool path = database.find_first_of("/\\:") != std::string::npos || database.find('.') != std::string::npos;
  return path ? data::DriverKind::INTRBASE : data::DriverKind::MSSQL;
}

void create_sqlserver_database(const std::string& name) {
  data::Connection master("master", data::DriverKind::MSSQL, data::profiles::server_profile("master"));
  data::Query q("create", master);
  q.set_param_check(false);
  std::string quoted;  // a name with a blank or Chinese is one name: [qc shop], "]" doubled
  for (char c : name) quoted += c == ']' ? std::string("]]") : std::string(1, c);
  q.set_sql("CREATE DATABASE [" + quoted + "]");
  q.exec_sql();
}

}  // namespace

int run_script_command(const std::vector<std::string>& args) {
  // The script file is the one argument that is neither an option nor an option's value.
  const std::vector<std::string> valued = {"--database", "--sqlserver-standin", "--sqlserver", "--kind", "--dialect"};
  std::vector<std::string> named;
  std::string file;
  for (size_t i = 0; i < args.size(); ++i) {
    if (std::find(valued.begin(), valued.end(), args[i]) != valued.end()) {
      named.push_back(args[i]);
      if (i + 1 < args.size()) named.push_back(args[++i]);
    } else if (args[i].rfind("--", 0) == 0) {
      named.push_back(args[i]);
    } else if (file.empty()) {
      file = args[i];
    } else {
      throw UsageError("只能给一个脚本文件，多出: " + args[i]);
    }
  }
  Options o(named, valued, {"--create"});
  if (file.empty()) throw UsageError("需要脚本文件（命令行最后一项）");
  if (!o.has("--database")) throw UsageError("需要 --database（标准版的数据库文件，或 SQL Server 的数据库名）");
  std::string database = o.get("--database");
  int dialect = int_option(o, "--dialect", 1, 1, 3);
  if (dialect == 2) throw UsageError("--dialect 取 1 或 3");
  data::DriverKind kind = kind_of(o, database);
  choose_sqlserver(o);
  std::string text = read_file(file);

  ConsolePort port;
  bool ok = data::run_step(port, [&] {
    if (kind == data::DriverKind::INTRBASE) {
      if (o.has("--create")) data::firebird::create_database(database, dialect, "GBK");
      data::Connection c("script", kind, data::profiles::file_profile(database));
      port.info("脚本已执行：" + std::to_string(data::run_script(c, text)) + " 条语句");
    } else {
      if (o.has("--create")) create_sqlserver_database(database);
      data::Connection c("script", kind, data::profiles::server_profile(database));
      port.info("脚本已执行：" + std::to_string(data::run_tsql_script(c, text)) + " 个批");
    }
  });
  return ok ? kExitDone : kExitStopped;
}

}  // namespace bm::cli
