// A copy step's source read by a source reader (a helper process of this program) while the
// step's large jobs run: the embedded engine runs one process's attachments one at a time, so the
// rows are read in the reader while this process writes the target, both at once. The source is
// back in this process before the report reads it and on every way out of the step.
//
// BOOKMOVE_SOURCE_READER=off reads every source in this process; =always moves also small jobs.
#pragma once
#include <cstdint>

#include "data/connection.h"
#include "data/message_port.h"

namespace bm::workflow {

class SourceReading {
 public:
  explicit SourceReading(data::MessagePort& port) : port_(port) {}
  ~SourceReading();
  SourceReading(const SourceReading&) = delete;
  SourceReading& operator=(const SourceReading&) = delete;

  // Before a job that reads `rows` rows (-1: not known) from `source`: moves the source into a
  // reader where that pays (a database file of the standard edition, enough rows), once per step.
  // A reader that cannot start leaves the source here, and says why once per run of the program.
  void before_job(data::Connection& source, int64_t rows);
  // The source back in this process: the reader closes its connection and ends.
  void end();
  bool active() const { return moved_ != nullptr; }

 private:
  data::MessagePort& port_;
  data::Connection* moved_ = nullptr;
  bool tried_ = false;
};

}  // namespace bm::workflow
