#include "data/drivers/firebird/fb_loader.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
