// The report as a person reads it: a text table for the console, the window and the file (UTF-8),
// and the same figures as CSV.
#pragma once
#include <string>

#include "data/message_port.h"
#include "reconcile/report.h"

namespace bm::reconcile {

std::string report_text(const Report& report);
// What an interim report says of itself: when the target is checked again, and that the verdict
// of that check is the run's.
std::string interim_note(const Report& report);
std::string report_csv(const Report& report);

// Writes "<dir>/reconcile-<name>-<time>.txt" and ".csv" (the working folder when `dir` is empty)
// and returns the text file's path; empty when it cannot be written, and then `why` (when given)
// receives the path and the system's reason.
std::string write_report(const std::string& dir, const std::string& name, const Report& report,
                         std::string* why = nullptr);

// After a workflow's copy step: builds the report, writes it next to the reject logs (`dir`) and
// hands its text and file to the port; a file that cannot be written is said with the path and
// the system's reason, under the report. Returns the report.
Report deliver_report(const ReportInput& input, const std::string& dir, const std::string& name,
                      data::MessagePort& port);

// Writes a report made earlier (e.g. checked again at the end of the run) and hands it to the port.
void deliver(const Report& report, const std::string& dir, const std::string& name, data::MessagePort& port);

// Pads text to a width in screen columns, a Chinese character taking two.
std::string pad(const std::string& text, size_t width, bool right = false);

}  // namespace bm::reconcile
