// The console's message port: every box printed as the window would show it, a progress line
// during copy jobs, and the per-table figures of each copy job for the closing summary.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/message_port.h"

namespace bm::cli {

class ConsolePort : public data::MessagePort {
 public:
  explicit ConsolePort(std::FILE* out = stdout);
  void info(const std::string& text) override;
  void data_error(const std::string& statement) override;
  void notice(const std::string& text) override;
  void error(const std::string& text) override;
  void progress(const std::string& what, int64_t done, int64_t total) override;
  // Prints the question and the answer the command line gave (no unless told yes).
  bool question(const std::string& text) override;
  void log(const std::string& text) override;  // printed indented, under the box it explains
  // A line of the console's own (a step's heading): printed and flushed at once, so that a run
  // stopped half-way leaves every line it printed in a log file.
  void line(const std::string& text);
  void set_answer(bool yes, std::string how_to_say_yes) {
    answer_ = yes;
    yes_option_ = std::move(how_to_say_yes);
  }
  void report(const std::string& text, const std::string& file) override;
  void report_verdict(bool whole) override { last_verdict_ = whole ? 1 : 0; }
  // Whether the last reconciliation report said the copy is not whole.
  bool last_report_incomplete() const { return last_verdict_ == 0; }

  struct JobTiming {
    std::string table;
    int64_t rows = 0;
    double seconds = 0;
  };
  const std::vector<JobTiming>& jobs() const { return jobs_; }
  int errors() const { return errors_; }
  int data_errors() const { return data_errors_; }
  // Reconciliation reports are printed unless switched off (the demo prints only its last).
  bool print_reports = true;

 private:
  void end_progress_line();
  std::FILE* out_;
  bool tty_;
  bool progress_shown_ = false;
  bool answer_ = false;
  std::string yes_option_;
  int errors_ = 0, data_errors_ = 0;
  int last_verdict_ = -1;  // -1: no report yet
  std::chrono::steady_clock::time_point started_;
  std::vector<JobTiming> jobs_;
};

}  // namespace bm::cli
