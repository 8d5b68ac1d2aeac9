#include "platform/private_files.h"

#include <chrono>
#include <random>
#include <system_error>

#include "platform/utf8.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>

#include <io.h>
#include <fcntl.h>

#include <map>
#include <mutex>

#include "platform/system_error.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#endif

namespace bm::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = "owner.lock";

std::string random_tail() {
  static std::mt19937_64 gen{std::random_device{}() ^
                             static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count())};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 12; ++i) s += digits[gen() % 36];
  return s;
}

}  // namespace

#ifdef _WIN32

namespace {

// The owner this process gives what it creates, and the user it runs as.
struct TokenSids {
  std::string owner_buf, user_buf;
  PSID owner() { return owner_buf.empty() ? nullptr : reinterpret_cast<PSID>(owner_buf.data()); }
  PSID user() { return user_buf.empty() ? nullptr : reinterpret_cast<PSID>(user_buf.data()); }
};

TokenSids token_sids() {
  TokenSids t;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return t;
  auto read = [&](TOKEN_INFORMATION_CLASS what, std::string& into) {
    DWORD n = 0;
    GetTokenInformation(token, what, nullptr, 0, &n);
    std::string buf(n, '\0');
    if (n == 0 || !GetTokenInformation(token, what, buf.data(), n, &n)) return;
    PSID sid = what == TokenOwner ? reinterpret_cast<TOKEN_OWNER*>(buf.data())->Owner
                                  : reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
    into.assign(reinterpret_cast<const char*>(sid), GetLengthSid(sid));
  };
  read(TokenOwner, t.owner_buf);
  read(TokenUser, t.user_buf);
  CloseHandle(token);
  return t;
}

// Whether the folder's access list admits anyone but `me` and the system itself (which can read
// every file anyway, as root can elsewhere): an entry that allows someone else, or no list at all
// (everyone may enter).
bool others_may_enter(PACL dacl, TokenSids& me) {
  if (!dacl) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return true;
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for what is created inside: checked there
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
      return true;  // callback and object entries may admit others: not ours
    }
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    bool mine = (me.user() && EqualSid(sid, me.user())) || (me.owner() && EqualSid(sid, me.owner())) ||
                IsWellKnownSid(sid, WinLocalSystemSid);
    if (!mine) return true;
  }
  return false;
}

std::map<std::wstring, HANDLE>& held_locks() {
  static std::map<std::wstring, HANDLE> locks;
  return locks;
}
std::mutex locks_mutex;

}  // namespace

bool is_private_folder(const fs::path& dir, std::string& why) {
  DWORD attrs = GetFileAttributesW(dir.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    why = "找不到文件夹: " + path_utf8(dir);
    return false;
  }
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
    why = "是一个链接: " + path_utf8(dir);
    return false;
  }
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    why = "不是文件夹: " + path_utf8(dir);
    return false;
  }
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(dir.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    why = "读不到文件夹的所有者和权限: " + path_utf8(dir);
    return false;
  }
  TokenSids me = token_sids();
  bool ours = owner && ((me.owner() && EqualSid(owner, me.owner())) || (me.user() && EqualSid(owner, me.user())));
  bool open = ours && others_may_enter(dacl, me);
  LocalFree(sd);
  if (!ours) why = "不属于当前用户: " + path_utf8(dir);
  else if (open) why = "其他用户也能进入: " + path_utf8(dir);
  return ours && !open;
}

fs::path make_private_folder(const fs::path& base, const std::string& prefix, std::string& why) {
  TokenSids me = token_sids();
  LPWSTR sid_text = nullptr;
  if (!me.user() || !ConvertSidToStringSidW(me.user(), &sid_text)) {
    why = "读不到当前用户";
    return {};
  }
  // Full control for this user alone, nothing inherited from the folder above; what is created
  // inside inherits the same.
  std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid_text) + L")";
  LocalFree(sid_text);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
    why = "不能设置文件夹权限: " + last_error_text();
    return {};
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  fs::path dir;
  std::string failed;
  for (int attempt = 0; attempt < 20 && dir.empty(); ++attempt) {
    fs::path candidate = base / utf8_path(prefix + random_tail());
    if (CreateDirectoryW(candidate.c_str(), &sa)) dir = candidate;
    else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      failed = last_error_text();
      break;
    }
  }
  LocalFree(sd);
  if (dir.empty()) {
    why = "不能在 " + path_utf8(base) + " 中建立文件夹" + (failed.empty() ? "" : ": " + failed);
    return {};
  }
  if (!is_private_folder(dir, why)) {
    RemoveDirectoryW(dir.c_str());
    return {};
  }
  // The lock: held open without sharing until the folder is removed or the process ends, so a
  // later run sees the folder in use; a run that was killed leaves it, free to delete.
  HANDLE lock = CreateFileW((dir / kLockName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    why = "不能在 " + path_utf8(dir) + " 中建立锁文件: " + last_error_text();
    RemoveDirectoryW(dir.c_str());
    return {};
  }
  std::lock_guard<std::mutex> guard(locks_mutex);
  held_locks()[dir.wstring()] = lock;
  return dir;
}

void remove_private_folder(const fs::path& dir) {
  {
    std::lock_guard<std::mutex> guard(locks_mutex);
    auto it = held_locks().find(dir.wstring());
    if (it != held_locks().end()) {
      CloseHandle(it->second);
      held_locks().erase(it);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

std::FILE* create_private_file(const fs::path& file) {
  // CREATE_NEW fails on anything already there, a link too; the folder's permissions are inherited.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  return _fdopen(fd, "wb");
}

std::FILE* rewrite_private_file(const fs::path& file) {
  // Opened without following a link, and checked to be a plain file before it is emptied.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      !SetEndOfFile(h)) {
    CloseHandle(h);
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  return _fdopen(fd, "wb");
}

namespace {
bool abandoned(const fs::path& dir) {
  std::string why;
  if (!is_private_folder(dir, why)) return false;
  // A live run holds its lock open without sharing: the delete fails then.
  fs::path lock = dir / kLockName;
  if (DeleteFileW(lock.c_str())) return true;
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  // No lock yet: a run may be making it this moment; one that old has ended.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(dir.c_str(), GetFileExInfoStandard, &data)) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return ticks(data.ftCreationTime) + 60ull * 10000000ull < ticks(now);
}
}  // namespace

#else

namespace {
std::map<std::string, int>& held_locks() {
  static std::map<std::string, int> locks;
  return locks;
}
std::mutex locks_mutex;
}  // namespace

bool is_private_folder(const fs::path& dir, std::string& why) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    why = "找不到文件夹: " + path_utf8(dir);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    why = "是一个链接: " + path_utf8(dir);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = "不是文件夹: " + path_utf8(dir);
    return false;
  }
  if (st.st_uid != geteuid()) {
    why = "不属于当前用户: " + path_utf8(dir);
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    why = "其他用户也能进入: " + path_utf8(dir);
    return false;
  }
  return true;
}

fs::path make_private_folder(const fs::path& base, const std::string& prefix, std::string& why) {
  fs::path dir;
  for (int attempt = 0; attempt < 20 && dir.empty(); ++attempt) {
    fs::path candidate = base / (prefix + random_tail());
    if (mkdir(candidate.c_str(), 0700) == 0) dir = candidate;
    else if (errno != EEXIST) break;
  }
  if (dir.empty()) {
    why = "不能在 " + path_utf8(base) + " 中建立文件夹";
    return {};
  }
  if (!is_private_folder(dir, why)) return {};
  // The lock: held until the process ends, so a later run sees the folder in use.
  int lock = open((dir / kLockName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (lock >= 0) close(lock);
    why = "不能在 " + path_utf8(dir) + " 中建立锁文件";
    return {};
  }
  std::lock_guard<std::mutex> guard(locks_mutex);
  held_locks()[dir.native()] = lock;
  return dir;
}

void remove_private_folder(const fs::path& dir) {
  {
    std::lock_guard<std::mutex> guard(locks_mutex);
    auto it = held_locks().find(dir.native());
    if (it != held_locks().end()) {
      close(it->second);
      held_locks().erase(it);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

std::FILE* create_private_file(const fs::path& file) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

std::FILE* rewrite_private_file(const fs::path& file) {
  int fd = open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

namespace {
bool abandoned(const fs::path& dir) {
  std::string why;
  if (!is_private_folder(dir, why)) return false;
  int lock = open((dir / kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lock < 0) {
    // No lock yet: a run may be making it this moment; one that old has ended.
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && st.st_mtime + 60 < time(nullptr);
  }
  bool free = flock(lock, LOCK_EX | LOCK_NB) == 0;
  close(lock);
  return free;
}
}  // namespace

#endif

int remove_abandoned_folders(const fs::path& base, const std::string& prefix) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = path_utf8(it->path().filename());
    if (name.rfind(prefix, 0) != 0 || !abandoned(it->path())) continue;
    std::error_code rm;
    // Links inside are removed as links, never followed.
    fs::remove_all(it->path(), rm);
    if (!rm) ++removed;
  }
  return removed;
}

}  // namespace bm::platform
