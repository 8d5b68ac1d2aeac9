// Rows a copy job left out: a log file of their keys that the technician can open, and the text
// of the box that tells how many and why.
#pragma once
#include <filesystem>
#include <string>

#include "data/batch_move.h"

namespace bm::data {

// "<dir>/<name>-<time><ext>" (time as 20261212-153000), the folder made when missing; `dir` and
// `name` in UTF-8, the working folder when `dir` is empty. The reject logs and the reconciliation
// reports are named so, side by side.
std::filesystem::path stamped_path(const std::string& dir, const std::string& name, const std::string& ext);

// Writes "<dir>/<job>-<table>-<time>.log" (UTF-8, one line per row left out: reason, source row,
// key, detail) and returns its path; the working folder when `dir` is empty. Empty text when the
// file cannot be written (the box then says so); `why` then receives the path and the system's
// reason.
std::string write_reject_log(const std::string& dir, const std::string& job, const std::string& table,
                             const BatchStats& stats, std::string* why = nullptr);

// Writes "<dir>/<job>-<table>-<time>.tsv": the rows themselves, to be fixed and loaded again. UTF-8,
// a header line of the destination columns, then one row a line, values tab-separated; NULL is
// \N and a backslash, tab, line feed or carriage return inside a value is \\, \t, \n, \r (the
// text form of PostgreSQL's COPY, which spreadsheet programs also open). Empty text when the file
// cannot be written (`why` then says why, as above) or the job left nothing out.
std::string write_reject_rows(const std::string& dir, const std::string& job, const std::string& table,
                              const BatchStats& stats, std::string* why = nullptr);

// Writes a file made by this program and returns its path as UTF-8; empty text when it cannot
// be written, and then `why` (when given) receives "<path>：<the system's reason>".
std::string write_program_file(const std::filesystem::path& path, const std::string& bytes, std::string* why);

// "BAS_CLIENT：有 3 行没有导入（键重复 2 行，数值不符 1 行），明细见 <log>"
// Without a log: "，明细日志无法写入。" and why (write_reject_log's `why`).
std::string left_out_summary(const std::string& table, const BatchStats& stats, const std::string& log_path,
                             const std::string& why = {});

}  // namespace bm::data
