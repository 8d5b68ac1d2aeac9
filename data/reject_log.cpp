/*
 * Writes the files a copy job leaves behind for rows it did not load, and the message that points
 * to them. stamped_path gives each file a local-time stamp and makes its folder; write_reject_rows
 * and write_reject_log build their text in memory and hand it to write_program_file, whose empty
 * result tells the caller the write failed. left_out_summary turns the counts and the log path, or
 * the failure reason, into the text shown to the user.
 */
#include "data/reject_log.h"

#include <ctime>
#include <filesystem>
#include <sstream>

#include "platform/local_time.h"
#include "platform/text_file.h"
#include "platform/utf8.h"

namespace bm::data {

// Two calls within the same second give the same path. A folder that cannot be made is not
// reported here; it shows up later as a failed write.
std::filesystem::path stamped_path(const std::string& dir, const std::string& name, const std::string& ext) {
  std::time_t now = std::time(nullptr);
  std::tm tm = platform::local_time(now);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::filesystem::path folder = dir.empty() ? std::filesystem::current_path() : platform::utf8_path(dir);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder / platform::utf8_path(name + "-" + stamp + ext);
}

namespace {

// A value in the text form of COPY: \N for NULL, the four special bytes escaped.
std::string copy_text(const Value& v) {
  // Example: a value holding a, tab, b is written as a, backslash, t, b, so each row stays on one
  // line with its columns split only by real tabs.
  if (is_null(v)) return "\\N";
  std::string out;
  for (char c : to_text(v)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string write_program_file(const std::filesystem::path& path, const std::string& bytes, std::string* why) {
  std::string reason = platform::write_file(path, bytes);
  if (reason.empty()) return platform::path_utf8(path);
  if (why) *why = platform::path_utf8(path) + "：" + reason;
  return {};
}

std::string write_reject_rows(const std::string& dir, const std::string& job, const std::string& table,
                              const BatchStats& stats, std::string* why) {
  if (stats.rejected.empty()) return {};
  std::filesystem::path path = stamped_path(dir, job + "-" + table, ".tsv");
  std::ostringstream out;
  // The header holds the destination column names; each rejected row then follows with its own
  // values, tab-separated.
  for (size_t i = 0; i < stats.columns.size(); ++i) out << (i ? "\t" : "") << stats.columns[i];
  out << "\n";
  for (const auto& r : stats.rejected) {
    for (size_t i = 0; i < r.values.size(); ++i) out << (i ? "\t" : "") << copy_text(r.values[i]);
    out << "\n";
  }
  return write_program_file(path, out.str(), why);
}

std::string write_reject_log(const std::string& dir, const std::string& job, const std::string& table,
                             const BatchStats& stats, std::string* why) {
  std::filesystem::path path = stamped_path(dir, job + "-" + table, ".log");
  std::ostringstream out;
  // The log starts with the UTF-8 byte order mark and ends its lines with CR LF.
  out << "\xEF\xBB\xBF";  // so that Notepad reads the Chinese text as UTF-8
  out << "表 " << table << "（" << job << "）：读入 " << stats.read << " 行，新增 " << stats.inserted << " 行，更新 "
      << stats.updated << " 行，没有导入 " << stats.left_out() << " 行\r\n";
  out << "原因\t源行号\t键\t说明\r\n";
  for (const auto& r : stats.rejected)
    out << (r.reason == RejectedRow::Reason::Key ? "键重复" : "数值不符") << '\t' << r.source_row << '\t' << r.key
        << '\t' << r.detail << "\r\n";
  return write_program_file(path, out.str(), why);
}

std::string left_out_summary(const std::string& table, const BatchStats& stats, const std::string& log_path,
                             const std::string& why) {
  // The total comes from left_out(), the two parts from their own fields.
  std::string text = table + "：有 " + std::to_string(stats.left_out()) + " 行没有导入（键重复 " +
                     std::to_string(stats.left_out_key) + " 行，数值不符 " + std::to_string(stats.left_out_value) +
                     " 行）";
  // An empty log_path means the log could not be written; the reason is added only when one was
  // given.
  if (!log_path.empty()) return text + "，明细见 " + log_path;
  text += "，明细日志无法写入。";
  if (!why.empty()) text += "（" + why + "）";
  return text;
}

}  // namespace bm::data
