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
    throw DbError("The Firebird client library cannot be loaded (" + why +
                      "). Install the Firebird client, or put fbclient.dll with its plugins beside the program.",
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
