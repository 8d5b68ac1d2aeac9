// "serve": the SQL Server stand-in's databases served over TDS, so that ODBC drivers (FreeTDS,
// Windows' SQL Server driver) and other SQL Server clients reach them as a real server.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/exit_codes.h"
#include "cli/standard_commands.h"
#include "data/stop_request.h"
#include "standin/standin_driver.h"
#include "platform/environment.h"
#include "platform/tcp.h"
#include "platform/utf8.h"
#include "server/tds_server.h"

namespace bm::cli {

int run_serve(const std::vector<std::string>& args) {
  Options o(args, {"--sqlserver-standin", "--port", "--user", "--password", "--listen", "--port-file"},
            {"--trace"});
  for (const char* needed : {"--sqlserver-standin", "--port", "--user", "--password"})
    if (!o.has(needed)) throw UsageError(std::string("需要 ") + needed);
  int port = int_option(o, "--port", 1433, 0, 65535);
  std::string address = o.get("--listen", "127.0.0.1");
  if (o.get("--user").empty()) throw UsageError("--user 不能为空");

  server::ServerOptions options;
  options.driver = data::standin::make_driver(o.get("--sqlserver-standin"));
  options.user = o.get("--user");
  options.password = o.get("--password");
  options.trace = o.has("--trace");

  std::string error;
  auto listener = platform::tcp_listen(address, port, error);
  if (!listener) {
    std::fprintf(stderr, "[错误] 无法监听: %s\n", error.c_str());
    return kExitStopped;
  }
  std::printf("[提示] SQL Server 替身（%s）在 %s 端口 %d 上等待 TDS 7.3/7.4 连接；Ctrl-C 停止\n",
              o.get("--sqlserver-standin").c_str(), address.c_str(), listener->port());
  std::fflush(stdout);
  if (o.has("--port-file")) {
    // Written whole under another name first, so that a reader never sees half a number.
    std::string file = o.get("--port-file"), part = file + ".part";
    {
      std::ofstream out(platform::utf8_path(part));
      out << listener->port() << "\n";
    }
    std::error_code ec;
    std::filesystem::rename(platform::utf8_path(part), platform::utf8_path(file), ec);
  }
  server::serve(*listener, options, [] { return data::stop_requested(); });
  std::printf("[提示] 服务已停止，数据库已关闭\n");
  return kExitDone;
}

}  // namespace bm::cli
