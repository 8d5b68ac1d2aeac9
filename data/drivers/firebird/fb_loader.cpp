#include "data/drivers/firebird/fb_loader.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ibase.h>

#include "data/error.h"
#include "platform/environment.h"
#include "platform/shared_library.h"

namespace bm::data::firebird {

namespace {

std::vector<std::string> candidates() {
  if (std::string file = platform::environment_variable("BOOKMOVE_FBCLIENT").value_or(""); !file.empty()) return {file};
#ifdef _WIN32
  return {"fbclient.dll"};
#else
  return {"libfbclient.so.2", "libfbclient.so"};
#endif
}

// The client library shuts every attachment down on Ctrl-C or a termination request. The program
// handles those itself and stops at its safe points, where what it switched off is put back: the
// engine is told to leave its connections alone.
int keep_connections_on_signal(const int reason, const int /*mask*/, void* /*arg*/) {
  return reason == fb_shutrsn_signal ? 1 : 0;
}

void refuse_shutdown_on_signals(platform::SharedLibrary& lib) {
  using Register = ISC_STATUS (*)(ISC_STATUS*, FB_SHUTDOWN_CALLBACK, const int, void*);
  auto reg = reinterpret_cast<Register>(lib.symbol("fb_shutdown_callback"));
  if (!reg) return;
  ISC_STATUS status[20] = {};
  reg(status, keep_connections_on_signal, fb_shut_confirmation, nullptr);
}

}  // namespace

Firebird::IMaster* load_master() {
  static std::mutex mu;
  static std::unique_ptr<platform::SharedLibrary> library;  // kept loaded for the program's life
  static Firebird::IMaster* master = nullptr;
  std::lock_guard lock(mu);
  if (master) return master;
  std::string why;
  auto lib = platform::SharedLibrary::open(candidates(), why);
  if (!lib)
    throw DbError("无法载入 Firebird 客户端库（" + why +
                      "），打不开标准版数据库。请安装 Firebird 客户端，或把 fbclient.dll 及其插件放在程序旁边。",
                  DbError::Kind::Connection);
  using GetMaster = Firebird::IMaster* (*)();
  auto get = reinterpret_cast<GetMaster>(lib->symbol("fb_get_master_interface"));
  if (!get)
    throw DbError("The library " + lib->name() + " is not a Firebird 3 client (it has no fb_get_master_interface).",
                  DbError::Kind::Connection);
  master = get();
  refuse_shutdown_on_signals(*lib);
  library = std::move(lib);
  return master;
}

std::string client_problem() {
  try {
    load_master();
    return "";
  } catch (const DbError& e) {
    return e.what();
  }
}

}  // namespace bm::data::firebird
