// The registry below HKEY_LOCAL_MACHINE and the remote-desktop port operations on it: the
// folder stand-in everywhere, and on Windows the real registry, which must fail the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/rdp_port.h"
#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <aclapi.h>
#include <windows.h>

#include "platform/utf8.h"
#endif

namespace bm::platform {
namespace {

namespace fs = std::filesystem;

// What a test needs to arrange in a registry besides the operations under test.
class Backend {
 public:
  // Each backend owns the storage that its store() works on, and cleans it up when it is
  // destroyed.
  virtual ~Backend() = default;
  virtual std::unique_ptr<RegistryStore> store() = 0;
  virtual std::string key(const std::string& name) = 0;  // a path below HKEY_LOCAL_MACHINE
  virtual void make_key(const std::string& path) = 0;
  virtual bool key_exists(const std::string& path) = 0;
  virtual void put_text_value(const std::string& path, const std::string& name, const std::string& text) = 0;
  // A key that exists but cannot be opened for reading and writing.
  virtual void make_unopenable_key(const std::string& path) = 0;
};

// Keys are folders below a temporary directory, so each test starts with an empty registry of its
// own.
class FolderBackend : public Backend {
 public:
  std::unique_ptr<RegistryStore> store() override { return folder_registry(dir_.path()); }
  std::string key(const std::string& name) override { return "SOFTWARE\\bookmove tests\\" + name; }
  void make_key(const std::string& path) override { fs::create_directories(folder(path)); }
  bool key_exists(const std::string& path) override { return fs::exists(folder(path)); }
  void put_text_value(const std::string& path, const std::string& name, const std::string& text) override {
    // Writes the value as a name=text line appended to the key folder's "values" file, the form
    // this test expects folder_registry to read.
    std::ofstream(folder(path) / "values", std::ios::app) << name << '=' << text << '\n';
  }
  // The place of the key is taken by a file.
  void make_unopenable_key(const std::string& path) override {
    // Only the parent folders are made; the key's own name is then taken by a plain file.
    fs::create_directories(folder(path).parent_path());
    std::ofstream(folder(path)) << "not a key\n";
  }

 private:
  fs::path folder(const std::string& path) {
    fs::path p = fs::path(dir_.path()) / "HKEY_LOCAL_MACHINE";
    // Each piece between backslashes becomes one folder level. For example, "SOFTWARE\\bookmove
    // tests\\tcp" becomes HKEY_LOCAL_MACHINE/SOFTWARE/bookmove tests/tcp. Using <= makes the loop
    // also take the piece after the last backslash.
    for (size_t start = 0, end; start <= path.size(); start = end + 1) {
      end = path.find('\\', start);
      if (end == std::string::npos) end = path.size();
      p /= path.substr(start, end - start);
    }
    return p;
  }
  test::TempDir dir_;
};

#ifdef _WIN32
// Keys below a key of its own, removed with everything in it at the end.
class WindowsBackend : public Backend {
 public:
  // The process id in the root keeps test programs that run at the same time out of each other's
  // keys.
  WindowsBackend() : root_("SOFTWARE\\bookmove tests " + std::to_string(GetCurrentProcessId())) {}
  // Removes the root with every key and value below it, so nothing outlives the test.
  ~WindowsBackend() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, to_wide(root_).c_str()); }
  std::unique_ptr<RegistryStore> store() override { return windows_registry(); }
  std::string key(const std::string& name) override { return root_ + "\\" + name; }
  // The key is created and closed at once; only its existence matters.
  void make_key(const std::string& path) override { RegCloseKey(create(path)); }
  bool key_exists(const std::string& path) override {
    HKEY k = nullptr;
    // The key is opened for reading only, so checking never creates it.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, to_wide(path).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
  void put_text_value(const std::string& path, const std::string& name, const std::string& text) override {
    HKEY k = create(path);
    std::wstring w = to_wide(text);
    // The size is in bytes and includes the terminating null wide character.
    RegSetValueExW(k, to_wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                   static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  // An empty access list: nobody may read or write the key.
  void make_unopenable_key(const std::string& path) override {
    HKEY k = create(path);
    ACL empty;
    // An ACL with only its header and no entries, so no one is granted any access.
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    // PROTECTED stops inherited entries from the parent key from granting access again.
    SetSecurityInfo(k, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                    nullptr, &empty, nullptr);
    RegCloseKey(k);
  }
  // The stored kind of a value: REG_DWORD is the 32-bit integer.
  DWORD value_type(const std::string& path, const std::string& name) {
    DWORD type = REG_NONE;
    // RRF_RT_ANY accepts any stored kind; only the kind is fetched. If the call fails, type stays
    // REG_NONE.
    RegGetValueW(HKEY_LOCAL_MACHINE, to_wide(path).c_str(), to_wide(name).c_str(), RRF_RT_ANY, &type, nullptr,
                 nullptr);
    return type;
  }

 private:
  HKEY create(const std::string& path) {
    HKEY k = nullptr;
    // RegCreateKeyExW also opens a key that already exists. WRITE_DAC lets make_unopenable_key
    // replace the access list through this handle.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, to_wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | WRITE_DAC,
                        nullptr, &k, nullptr) != ERROR_SUCCESS)
      throw std::runtime_error("cannot create the test key " + path);
    return k;
  }
  std::string root_;
};
#endif

using MakeBackend = std::unique_ptr<Backend> (*)();

// Each test runs once for each backend factory instantiated below, with a fresh backend for every
// test.
class Registry : public ::testing::TestWithParam<MakeBackend> {
 protected:
  std::unique_ptr<Backend> backend = GetParam()();
  // Declared after backend, so it is built from it and destroyed before the backend removes its
  // storage.
  std::unique_ptr<RegistryStore> registry = backend->store();
};

// Opening, reading and writing a missing key must all throw, and none of them may leave the key
// behind.
TEST_P(Registry, AMissingKeyIsNeverCreated) {
  std::string path = backend->key("missing\\tcp");
  EXPECT_THROW(registry->open_key(path), RegistryError);
  EXPECT_THROW(read_port(*registry, path.c_str()), RegistryError);
  EXPECT_THROW(write_port(*registry, path.c_str(), "6111"), RegistryError);
  EXPECT_FALSE(backend->key_exists(path));
}

TEST_P(Registry, AMissingValueAndAValueOfAnotherKind) {
  std::string path = backend->key("tcp");
  backend->make_key(path);
  auto key = registry->open_key(path);
  EXPECT_FALSE(key->has_value("PortNumber"));
  EXPECT_THROW(key->read_integer("PortNumber"), RegistryError);
  // Written after the key was opened; the open key must see the new value.
  backend->put_text_value(path, "PortNumber", "abc");
  EXPECT_TRUE(key->has_value("PortNumber"));
  try {
    key->read_integer("PortNumber");
    ADD_FAILURE() << "a text value read as an integer";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("PortNumber"), std::string::npos) << e.what();
  }
}

// Covers the usual port, zero, and both ends of int32, each written and read back through the same
// open key.
TEST_P(Registry, ValuesWrittenAreReadBack) {
  std::string path = backend->key("RDP-Tcp");
  backend->make_key(path);
  {
    auto key = registry->open_key(path);
    for (int32_t v : {3389, 0, -1, INT32_MIN, INT32_MAX}) {
      key->write_integer("PortNumber", v);
      EXPECT_EQ(key->read_integer("PortNumber"), v);
    }
    key->write_integer("PortNumber", 6111);
  }
  // The key is reopened to show that the value was stored, not just held by the closed key object.
  EXPECT_EQ(registry->open_key(path)->read_integer("PortNumber"), 6111) << "kept after the key is closed";
#ifdef _WIN32
  // The stored kind can only be checked on the real registry.
  if (auto* windows = dynamic_cast<WindowsBackend*>(backend.get()))
    EXPECT_EQ(windows->value_type(path, "PortNumber"), DWORD(REG_DWORD));
#endif
}

// As this test shows, "70000" is rejected before anything is written, and a key without PortNumber
// reads as "3389" before and after write_port.
TEST_P(Registry, TheRemoteDesktopPortOperations) {
  std::string with = backend->key("with"), without = backend->key("without");
  backend->make_key(with);
  backend->make_key(without);
  registry->open_key(with)->write_integer("PortNumber", 3389);

  EXPECT_THROW(write_port(*registry, with.c_str(), "70000"), std::invalid_argument);
  EXPECT_EQ(read_port(*registry, with.c_str()), "3389") << "nothing written";
  write_port(*registry, with.c_str(), "6111");
  write_port(*registry, without.c_str(), "abc");  // no value there: the text is not looked at
  EXPECT_EQ(read_port(*registry, with.c_str()), "6111");
  EXPECT_EQ(read_port(*registry, without.c_str()), "3389");
}

// Each backend makes a key that exists but cannot be opened, so the failure comes from opening it
// rather than from its absence.
TEST_P(Registry, AKeyThatCannotBeOpened) {
  std::string path = backend->key("locked");
  backend->make_unopenable_key(path);
  EXPECT_THROW(registry->open_key(path), RegistryError);
  EXPECT_THROW(write_port(*registry, path.c_str(), "6111"), RegistryError);
}

// The folder backend runs on every platform. On Windows, the same tests also run against the real
// registry.
INSTANTIATE_TEST_SUITE_P(Folder, Registry,
                         ::testing::Values<MakeBackend>([]() -> std::unique_ptr<Backend> {
                           return std::make_unique<FolderBackend>();
                         }));
#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Windows, Registry,
                         ::testing::Values<MakeBackend>([]() -> std::unique_ptr<Backend> {
                           return std::make_unique<WindowsBackend>();
                         }));
#endif

}  // namespace
}  // namespace bm::platform
