#include "reconcile/ledger.h"

#include <cctype>

namespace bm::reconcile {

void Ledger::record(JobRun run) {
  for (auto& r : runs_)
    if (r.component == run.component) {
      r = std::move(run);
      return;
    }
  runs_.push_back(std::move(run));
}

std::string source_object(const std::string& sql) {
  std::string lower;
  for (unsigned char c : sql) lower += static_cast<char>(std::tolower(c));
  for (size_t at = lower.find("from"); at != std::string::npos; at = lower.find("from", at + 4)) {
    bool word = (at == 0 || std::isspace(static_cast<unsigned char>(lower[at - 1]))) && at + 4 < lower.size() &&
                std::isspace(static_cast<unsigned char>(lower[at + 4]));
    if (!word) continue;
    size_t b = lower.find_first_not_of(" \t\r\n", at + 4);
    if (b == std::string::npos) break;
    size_t e = sql.find_first_of(" \t\r\n;)", b);
    return sql.substr(b, e == std::string::npos ? std::string::npos : e - b);
  }
  return {};
}

}  // namespace bm::reconcile
