/*
 * Renders a Report as a text table and as CSV, writes both as files and hands the result to the
 * message port. The text and the CSV are built by the same row builders, so they carry the same
 * figures. The text lays those rows out in screen columns through columns() and pad().
 * write_report writes the text file before the CSV, and deliver passes the text, the path and then
 * the verdict to the port.
 */
#include "reconcile/report_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "data/reject_log.h"
#include "platform/utf8.h"

namespace bm::reconcile {

namespace {

// Screen columns of UTF-8 text, judged from each lead byte alone: a one- or two-byte character
// takes one column, a three- or four-byte one takes two, so "目标表" (nine bytes) takes six.
size_t columns(const std::string& text) {
  size_t cols = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cols += len >= 3 ? 2 : 1;
    i += len;
  }
  return cols;
}

// An absent figure shows as "-", which keeps a count that was not taken apart from a zero.
std::string num(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "-"; }

std::string secs(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", s);
  return buf;
}

using Row = std::vector<std::string>;

// Columns padded to their widest cell; numbers to the right. The last column is not padded.
std::string table(const std::vector<Row>& rows, const std::vector<bool>& right) {
  // `right` is indexed by column, so it needs an entry for every column of the widest row; widths
  // come from all rows, the header included.
  std::vector<size_t> width;
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size(); ++i) {
      if (width.size() <= i) width.push_back(0);
      width[i] = std::max(width[i], columns(r[i]));
    }
  std::string out;
  for (const auto& r : rows) {
    std::string line;
    for (size_t i = 0; i < r.size(); ++i) {
      bool last = i + 1 == r.size();
      // A last, left-aligned cell stays unpadded, cells are joined by two spaces, and trailing
      // spaces are trimmed below; e.g. "目标表" in a column eight wide gets two spaces after it.
      line += last && !right[i] ? r[i] : pad(r[i], width[i], right[i]);
      if (!last) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::vector<Row> target_rows(const Report& r) {
  std::vector<Row> rows = {{"目标表", "来源", "源行数", "读取", "新增", "更新", "键重复", "数值不符", "未读取",
                            "用时(秒)", "说明"}};
  for (const auto& t : r.targets)
    rows.push_back({t.table, t.sources, num(t.source_rows), std::to_string(t.read), std::to_string(t.inserted),
                    std::to_string(t.updated), std::to_string(t.left_out_key), std::to_string(t.left_out_value),
                    num(t.not_read), secs(t.seconds), t.note});
  return rows;
}

std::vector<Row> unread_rows(const Report& r) {
  std::vector<Row> rows = {{"源表", "行数", "说明"}};
  for (const auto& u : r.unread) rows.push_back({u.table, num(u.rows), u.note});
  return rows;
}

std::vector<Row> integrity_rows(const Report& r) {
  std::vector<Row> rows = {{"检查", "结果", "说明"}};
  for (const auto& f : r.integrity)
    rows.push_back({f.what, f.ok() ? "正常" : std::to_string(f.count), f.detail});
  return rows;
}

// Quoted only when it holds a comma, quote, CR or LF, with each quote doubled: a"b becomes "a""b".
std::string csv_cell(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Every row, the header included, starts with the section's name, so all sections share one sheet
// and stay apart; rows end with CRLF.
void csv_rows(std::string& out, const std::string& section, const std::vector<Row>& rows) {
  for (const auto& r : rows) {
    out += csv_cell(section);
    for (const auto& c : r) out += "," + csv_cell(c);
    out += "\r\n";
  }
}

}  // namespace

std::string pad(const std::string& text, size_t width, bool right) {
  size_t cols = columns(text);
  std::string fill(cols < width ? width - cols : 0, ' ');
  return right ? fill + text : text + fill;
}

std::string interim_note(const Report& r) {
  return "中间结果：这是复制之后的核对。目标库将在“" + r.checked_again_after +
         "”之后再核对一次，那份报告的结论才是本次导入的结论。";
}

std::string report_text(const Report& r) {
  std::string out = "核对报告：" + r.title + "（" + r.stamp + "）\n\n";
  if (r.interim()) out += interim_note(r) + "\n\n";
  out += table(target_rows(r), {false, false, true, true, true, true, true, true, true, true, false});
  out += "\n没有作业读取的源表：";
  out += r.unread.empty() ? "无\n" : "\n" + table(unread_rows(r), {false, true, false});
  out += "\n值有改动：";
  out += r.changed.empty() ? std::string(kNoValueChanged) + "\n"
                           : "\n" + table(changed_value_rows(r.changed), {false, false, false, true, false});
  // The integrity heading names the step after which the target was checked, when there was one;
  // an interim report's verdict is prefixed with 暂定.
  out += "\n目标库完整性" + (r.checked_after.empty() ? std::string() : "（" + r.checked_after + "之后）") + "：\n" +
         table(integrity_rows(r), {false, true, false});
  out += "\n" + std::string(r.interim() ? "暂定" : "") + r.verdict() + "\n";
  return out;
}

std::string report_csv(const Report& r) {
  std::string out;
  csv_rows(out, "目标表", target_rows(r));
  csv_rows(out, "未读取的源表", unread_rows(r));
  csv_rows(out, "值有改动", changed_value_rows(r.changed));
  csv_rows(out, "完整性", integrity_rows(r));
  std::string verdict = r.whole() ? "完整" : "不完整";
  if (r.interim()) verdict += "（暂定）";
  csv_rows(out, r.interim() ? "暂定结论" : "结论", std::vector<Row>{Row{verdict, r.verdict()}});
  return out;
}

std::string write_report(const std::string& dir, const std::string& name, const Report& report, std::string* why) {
  std::filesystem::path base = data::stamped_path(dir, "reconcile-" + name, "");
  // The text gets CRLF line ends here; the CSV already has them from csv_rows, so it is passed
  // with crlf false.
  auto content = [](const std::string& text, bool crlf) {
    std::string out = "\xEF\xBB\xBF";  // so that Notepad and spreadsheets read the Chinese text as UTF-8
    out.reserve(text.size() * 11 / 10 + 3);
    for (char c : text) {
      if (crlf && c == '\n') out += '\r';
      out += c;
    }
    return out;
  };
  std::filesystem::path txt = base;
  txt += ".txt";
  std::filesystem::path csv = base;
  csv += ".csv";
  // The CSV is written only after the text file is, and its failure is not reported: the returned
  // path and `why` speak for the text file alone.
  std::string written = data::write_program_file(txt, content(report_text(report), true), why);
  if (written.empty()) return {};
  data::write_program_file(csv, content(report_csv(report), false), nullptr);
  return written;
}

Report deliver_report(const ReportInput& input, const std::string& dir, const std::string& name,
                      data::MessagePort& port) {
  Report report = build_report(input);
  deliver(report, dir, name, port);
  return report;
}

void deliver(const Report& report, const std::string& dir, const std::string& name, data::MessagePort& port) {
  std::string why;
  std::string file = write_report(dir, name, report, &why);
  // The text goes to the port even when no file was written, with an empty path; the reason is
  // logged after it and the verdict comes last.
  port.report_with_figures(report_text(report), file, report);
  if (file.empty()) port.log("核对报告无法写入文件的原因：" + why);
  port.report_verdict(report.whole());
}

}  // namespace bm::reconcile
