// A person's request that a long-running console program stop: Ctrl-C, or SIGTERM from a
// service manager (the console window's close on Windows).
#pragma once

namespace bm::platform {

// From now on the signals above set a flag instead of ending the process.
void catch_stop_signals();
bool stop_signalled();

}  // namespace bm::platform
