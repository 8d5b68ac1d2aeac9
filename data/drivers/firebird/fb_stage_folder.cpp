#include "data/drivers/firebird/fb_stage_folder.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "platform/environment.h"
#include "platform/private_files.h"
#include "platform/utf8.h"

namespace bm::data::firebird {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "bookmove-stage-";

// The engine reads its configuration and an external file's name as plain bytes.
bool plain_ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80 || c == ';' || c == '\'' || c == '"' || c < 0x20) return false;
  return true;
}

struct RunFolder {
  fs::path dir;      // private to this run
  fs::path files;    // dir/files: exists while a stage is in use
  std::string text;  // files as UTF-8
  std::string problem;

  RunFolder() {
    // The system's temporary folder (on Windows the user's own); where its name is not plain
    // ASCII (a Windows user name in Chinese), the machine's program data folder, in a folder
    // whose permissions admit this user alone.
    std::vector<fs::path> bases;
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (!ec) bases.push_back(temp);
#ifdef _WIN32
    if (auto v = platform::environment_variable("ProgramData"); v && !v->empty()) bases.push_back(platform::utf8_path(*v));
#endif
    std::string why;
    for (const auto& base : bases) {
      if (!plain_ascii(platform::path_utf8(base))) {
        why = "临时文件夹的名称不是纯 ASCII: " + platform::path_utf8(base);
        continue;
      }
      platform::remove_abandoned_folders(base, kPrefix);
      dir = platform::make_private_folder(base, kPrefix, why);
      if (!dir.empty()) break;
    }
    if (dir.empty()) {
      problem = why.empty() ? "没有临时文件夹" : why;
      return;
    }
    files = dir / "files";
    text = platform::path_utf8(files);
  }

  ~RunFolder() {
    // The run ends: nothing of it stays on disk.
    if (!dir.empty()) platform::remove_private_folder(dir);
  }
};

RunFolder& run_folder() {
  static RunFolder folder;
  return folder;
}

std::mutex mutex;
int holders = 0;
std::set<std::string> live_tables;
std::atomic<bool> notice_given{false};

}  // namespace

const std::string& stage_files_folder() { return run_folder().text; }

const std::string& stage_folder_problem() { return run_folder().problem; }

std::string stage_config() {
  const std::string& files = stage_files_folder();
  if (files.empty()) return {};
  return "ExternalFileAccess = Restrict " + files;
}

StageFilesInUse::StageFilesInUse() {
  RunFolder& f = run_folder();
  if (f.text.empty()) return;
  std::lock_guard<std::mutex> lock(mutex);
  if (holders == 0) {
    // Made inside our own private folder: nobody else can have put anything there.
    std::error_code ec;
    fs::create_directory(f.files, ec);
    std::string why;
    if (ec || !platform::is_private_folder(f.dir, why)) return;
  }
  ++holders;
  ready_ = true;
}

StageFilesInUse::~StageFilesInUse() {
  if (!ready_) return;
  std::lock_guard<std::mutex> lock(mutex);
  if (--holders > 0) return;
  // A file the engine still holds open stays until the run's folder goes.
  std::error_code ec;
  fs::remove_all(run_folder().files, ec);
}

void stage_table_made(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  live_tables.insert(name);
}

void stage_table_gone(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  live_tables.erase(name);
}

bool stage_table_live(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  return live_tables.count(name) > 0;
}

std::string take_stage_folder_notice() {
  const std::string& problem = stage_folder_problem();
  if (problem.empty() || notice_given.exchange(true)) return {};
  return "没有只供本用户使用的暂存文件夹（" + problem + "），各表逐行写入，速度较慢。";
}

}  // namespace bm::data::firebird
