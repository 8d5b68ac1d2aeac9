// Long operations of the data modules run on a worker thread while the window's thread goes on
// serving events: the windows repaint, the progress dialog moves, and the operation's boxes are
// shown by the window's thread (GuiThreadPort) in the operation's order. The caller waits until
// the operation has ended, as a button handler would, so what follows a press sees its result.
#pragma once
#include <QString>
#include <functional>

#include "data/message_port.h"

namespace bm::app {

// Runs `operation` inside the standard failure guard on a worker thread and returns when it has
// ended; `port` receives its boxes (it must be safe to call from that thread). One operation runs
// at a time: a press while another runs is refused (false) and runs nothing.
bool run_in_background(data::MessagePort& port, const std::function<void()>& operation);

// True while an operation runs.
bool background_busy();

}  // namespace bm::app
