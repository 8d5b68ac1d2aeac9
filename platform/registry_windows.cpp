// The registry of a Windows machine below HKEY_LOCAL_MACHINE.
#include <windows.h>

#include "platform/registry_store.h"
#include "platform/system_error.h"
#include "platform/utf8.h"

namespace bm::platform {

namespace {

// Prefixed to the path in every message, so an error names the whole key below HKEY_LOCAL_MACHINE.
const std::string kRoot = "HKEY_LOCAL_MACHINE\\";

// Owns one open registry handle and closes it when destroyed; name_ is the full key path and
// appears only in error messages.
class WindowsKey : public RegistryKey {
 public:
  WindowsKey(HKEY key, std::string name) : key_(key), name_(std::move(name)) {}
  ~WindowsKey() override { RegCloseKey(key_); }

  bool has_value(const std::string& name) override {
    // With every output pointer null, the call only tests whether the value exists, whatever its
    // type.
    return RegQueryValueExW(key_, to_wide(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }

  int32_t read_integer(const std::string& name) override {
    DWORD type = 0, value = 0, size = sizeof value;
    // The buffer holds exactly one DWORD; a larger value makes the call return ERROR_MORE_DATA,
    // with size set to the length it needs.
    LONG rc = RegQueryValueExW(key_, to_wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (rc == ERROR_FILE_NOT_FOUND)
      throw RegistryError("注册表键 " + name_ + " 中没有值 " + name);
    // A value that exists but is not a 4-byte REG_DWORD throws here, including one too large: a
    // REG_QWORD returns ERROR_MORE_DATA and size 8.
    if ((rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) && (type != REG_DWORD || size != sizeof value))
      throw RegistryError("注册表键 " + name_ + " 中的值 " + name + " 不是 32 位整数");
    if (rc != ERROR_SUCCESS)
      throw RegistryError("无法读取注册表键 " + name_ + " 中的值 " + name + "：" + system_error_text(rc));
    return static_cast<int32_t>(value);
  }

  void write_integer(const std::string& name, int32_t value) override {
    // The bits are stored unchanged, so -1 is written as 0xFFFFFFFF and read_integer's cast turns
    // it back into -1.
    DWORD v = static_cast<DWORD>(value);
    LONG rc = RegSetValueExW(key_, to_wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    if (rc != ERROR_SUCCESS) throw RegistryError("无法写入注册表键 " + name_ + "：" + system_error_text(rc));
  }

 private:
  HKEY key_;
  std::string name_;
};

class WindowsRegistry : public RegistryStore {
 public:
  // RegOpenKeyExW opens an existing key only; the 64-bit view is the one the service reads,
  // also for a 32-bit build of this program.
  std::unique_ptr<RegistryKey> open_key(const std::string& path) override {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, to_wide(path).c_str(), 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &key);
    if (rc != ERROR_SUCCESS)
      throw RegistryError("无法打开注册表键 " + kRoot + path + "：" + system_error_text(rc));
    // The key takes ownership of the handle, which now closes when the returned pointer is
    // released.
    return std::make_unique<WindowsKey>(key, kRoot + path);
  }
};

}  // namespace

std::unique_ptr<RegistryStore> windows_registry() { return std::make_unique<WindowsRegistry>(); }

}  // namespace bm::platform
