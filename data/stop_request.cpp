#include "data/stop_request.h"

#include <atomic>

namespace bm::data {

namespace {
// Lock-free, so a signal handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void request_stop() { requested.store(true); }
bool stop_requested() { return requested.load(); }
void clear_stop() { requested.store(false); }

void stop_point() {
  if (stop_requested()) throw StoppedByUser();
}

}  // namespace bm::data
