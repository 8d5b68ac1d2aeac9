/*
 * Keeps a registry on disk. Each key path is a folder under folder/HKEY_LOCAL_MACHINE, and its
 * values are name=value lines in that folder's "values" file. FolderRegistry::open_key maps a path
 * to its folder and checks that the folder exists. FolderKey rereads the file on every call and
 * rewrites it whole on each write. machine_registry picks this store outside Windows.
 */
#include "platform/registry_store.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/environment.h"
#include "platform/rdp_port.h"
#include "platform/utf8.h"

namespace bm::platform {

namespace fs = std::filesystem;

namespace {

const char* kRoot = "HKEY_LOCAL_MACHINE";

class FolderKey : public RegistryKey {
 public:
  FolderKey(fs::path file, std::string name) : file_(std::move(file)), name_(std::move(name)) {}

  // The file is read afresh, so a missing file reads as a key with no values.
  bool has_value(const std::string& name) override { return load().count(name) != 0; }

  int32_t read_integer(const std::string& name) override {
    auto values = load();
    auto it = values.find(name);
    if (it == values.end())
      throw RegistryError("注册表键 " + name_ + " 中没有值 " + name);
    try {
      // Any parse failure, overflow included, becomes a RegistryError that names the key and the
      // value.
      return to_whole_number(it->second);
    } catch (const std::exception&) {
      throw RegistryError("注册表键 " + name_ + " 中的值 " + name + " 不是 32 位整数");
    }
  }

  void write_integer(const std::string& name, int32_t value) override {
    auto values = load();
    // The whole map is written back in name order, since std::map keeps it sorted; other values
    // keep their text.
    values[name] = std::to_string(value);
    fs::path tmp = file_;
    tmp += ".new";
    {
      std::ofstream out(tmp, std::ios::trunc);
      for (const auto& [n, v] : values) out << n << '=' << v << '\n';
      // Checked before the block closes the stream, so a failed write throws and the rename is
      // skipped.
      if (!out) throw RegistryError("无法写入注册表键 " + name_);
    }
    fs::rename(tmp, file_);  // a key is never left half written
  }

 private:
  std::map<std::string, std::string> load() const {
    std::map<std::string, std::string> values;
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto eq = line.find('=');
      // Splits at the first '=', so a value may contain '='. Lines without one are skipped, and a
      // repeated name keeps its last value.
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
  }

  fs::path file_;
  std::string name_;
};

class FolderRegistry : public RegistryStore {
 public:
  explicit FolderRegistry(std::string folder) : folder_(std::move(folder)) {}

  std::unique_ptr<RegistryKey> open_key(const std::string& path) override {
    fs::path dir = utf8_path(folder_) / kRoot;
    std::stringstream parts(path);
    std::string part;
    // Backslash-separated parts become nested folders; empty parts, such as those from a doubled
    // or leading backslash, are skipped.
    while (std::getline(parts, part, '\\'))
      if (!part.empty()) dir /= utf8_path(part);
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
      throw RegistryError(std::string("无法打开注册表键 ") + kRoot + "\\" + path);
    return std::make_unique<FolderKey>(dir / "values", std::string(kRoot) + "\\" + path);
  }

 private:
  std::string folder_;
};

}  // namespace

std::unique_ptr<RegistryStore> folder_registry(const std::string& folder) {
  return std::make_unique<FolderRegistry>(folder);
}

std::string default_registry_folder() {
  auto set = [](const char* name) { return environment_variable(name).value_or(""); };
  // BOOKMOVE_REGISTRY_DIR comes first, then XDG_CONFIG_HOME/bookmove/registry, then
  // HOME/.config/bookmove/registry. The current folder stands in for HOME when HOME is unset or
  // empty.
  if (std::string dir = set("BOOKMOVE_REGISTRY_DIR"); !dir.empty()) return dir;
  if (std::string config = set("XDG_CONFIG_HOME"); !config.empty())
    return path_utf8(utf8_path(config) / "bookmove" / "registry");
  std::string home = set("HOME");
  return path_utf8(utf8_path(home.empty() ? "." : home) / ".config" / "bookmove" / "registry");
}

std::unique_ptr<RegistryStore> machine_registry() {
#ifdef _WIN32
  return windows_registry();
#else
  return folder_registry(default_registry_folder());
#endif
}

}  // namespace bm::platform
