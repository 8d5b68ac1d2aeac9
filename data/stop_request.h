// A person asked the running operation to stop: the window's stop button, Ctrl-C or a closed
// terminal in the console. Long work looks at the request at its safe points only: a copy job
// after each commit (what is committed stays), a copy step between its jobs. Setting it is safe
// from a signal handler and from any thread.
#pragma once
#include <string>

#include "data/error.h"

namespace bm::data {

void request_stop();
bool stop_requested();
// A new operation starts without an old request.
void clear_stop();

// What the report and the boxes say of a job the person stopped, and of the jobs not reached.
inline constexpr const char* kStoppedByUser = "用户停止";

// Raised at a safe point once a stop was requested. The rows before it are committed.
class StoppedByUser : public DbError {
 public:
  explicit StoppedByUser(const std::string& text = kStoppedByUser) : DbError(text) {}
};

// Throws StoppedByUser when a stop was requested.
void stop_point();

}  // namespace bm::data
