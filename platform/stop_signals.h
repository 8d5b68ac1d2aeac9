// A person's request to stop, as the system delivers it to a console program: Ctrl-C, a
// termination request, a closed terminal (Ctrl-C, Ctrl-Break and a closed console window on
// Windows). A broken output pipe is no request to stop: the program goes on to a clean end and
// writes where it can.
#pragma once

namespace bm::platform {

// Calls `on_stop` for each such request, from a signal handler: it may only set a lock-free flag.
// Writing to a closed pipe fails with an error instead of ending the program.
void route_stop_requests(void (*on_stop)());

}  // namespace bm::platform
