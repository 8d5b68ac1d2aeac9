/*
 * Creates a fresh, uniquely named folder under the system temporary directory for each TempDir,
 * and removes it with everything in it when the TempDir is destroyed, ignoring errors there.
 */
#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>

#include "platform/utf8.h"

namespace bm::test {

TempDir::TempDir() {
  namespace fs = std::filesystem;
  // One generator serves all instances and is seeded once from random_device mixed with the clock;
  // the mutex serialises draws from it across constructors.
  static std::mt19937_64 random{std::random_device{}() ^
                                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  static std::mutex mu;
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t n;
    {
      std::lock_guard lock(mu);
      n = random();
    }
    char name[32];
    // Uses the low 48 bits as 12 hex digits, so n = 0xABC gives bookmove-000000000abc; after 100
    // names that exist or fail, the constructor throws.
    std::snprintf(name, sizeof name, "bookmove-%012llx", static_cast<unsigned long long>(n & 0xFFFFFFFFFFFFull));
    std::error_code ec;
    // create_directory reports false for a folder that is there already: never share one.
    if (fs::create_directory(base / name, ec)) {
      path_ = platform::path_utf8(base / name);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(platform::utf8_path(path_), ec);
}

}  // namespace bm::test
