/*
 * Stores each call to the message port in public vectors for tests to inspect. The four kinds of
 * box go into boxes in call order, while progress, questions, reports and log lines each get their
 * own list. question always returns whatever answer holds.
 */
#include "tests/support/recording_port.h"

namespace bm::test {

void RecordingPort::info(const std::string& text) { boxes.push_back({Box::Kind::Info, text}); }
void RecordingPort::data_error(const std::string& statement) {
  // A data error box shows the statement after kDataErrorPrefix, which is the text texts() returns
  // for it.
  boxes.push_back({Box::Kind::DataError, std::string(data::kDataErrorPrefix) + statement});
}
void RecordingPort::notice(const std::string& text) { boxes.push_back({Box::Kind::Notice, text}); }
void RecordingPort::error(const std::string& text) { boxes.push_back({Box::Kind::Error, text}); }
void RecordingPort::progress(const std::string& what, int64_t done, int64_t total) {
  ++progress_calls;
  progress_reports.push_back({what, done, total});
}
bool RecordingPort::question(const std::string& text) {
  questions.push_back(text);
  return answer;
}
void RecordingPort::report(const std::string& text, const std::string& file) { reports.push_back({text, file}); }

std::vector<std::string> RecordingPort::texts() const {
  std::vector<std::string> out;
  for (const auto& b : boxes) out.push_back(b.text);
  return out;
}

}  // namespace bm::test
