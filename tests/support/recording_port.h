// A message port that records every box instead of showing it.
#pragma once
#include <string>
#include <vector>

#include "data/message_port.h"

namespace bm::test {

class RecordingPort : public data::MessagePort {
 public:
  struct Box {
    enum class Kind { Info, DataError, Notice, Error } kind;
    std::string text;  // the text as the box shows it
    bool operator==(const Box&) const = default;
  };
  void info(const std::string& text) override;
  void data_error(const std::string& statement) override;
  void notice(const std::string& text) override;
  void error(const std::string& text) override;
  void progress(const std::string& what, int64_t done, int64_t total) override;
  // Records the question and gives `answer`.
  bool question(const std::string& text) override;
  void report(const std::string& text, const std::string& file) override;
  void log(const std::string& text) override { log_lines.push_back(text); }

  struct Progress {
    std::string what;
    int64_t done, total;
    bool operator==(const Progress&) const = default;
  };

  std::vector<Box> boxes;
  int64_t progress_calls = 0;
  std::vector<Progress> progress_reports;  // every progress report, in order
  std::vector<std::string> questions;  // kept apart from the boxes
  std::vector<std::string> log_lines;
  bool answer = true;
  struct Report {
    std::string text, file;
  };
  std::vector<Report> reports;  // reconciliation reports, apart from the boxes
  std::vector<std::string> texts() const;  // the texts of all boxes, in order
  void clear() {
    boxes.clear();
    questions.clear();
    progress_calls = 0;
    progress_reports.clear();
    reports.clear();
  }
};

}  // namespace bm::test
