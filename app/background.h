// Long operations of the data modules run on a worker thread while the window's thread goes on
// serving events: the windows repaint, the window's progress strip moves, its stop button works,
// and the operation's boxes are shown by the window's thread (GuiThreadPort), one at a time and
// in the operation's order. Nothing else is modal meanwhile: no busy dialog competes with a box.
// The caller waits until the operation has ended, as a button handler would, so what follows a
// press sees its result.
#pragma once
#include <QWidget>
#include <functional>

#include "data/message_port.h"

namespace bm::app {

// Runs `operation` inside the standard failure guard on a worker thread and returns when it has
// ended; `port` receives its boxes (it must be safe to call from that thread). `from` is a widget
// of the window the press came from: its progress strip shows the operation. While it runs, the
// controls of every window are disabled (PressLock); a stop request of an earlier operation is
// forgotten when it starts. A person's stop ends it with the step's own account of what was kept,
// in an ordinary box. One operation runs at a time: a call while another runs is refused (false)
// and runs nothing. False also when the operation failed or was stopped.
bool run_in_background(QWidget* from, data::MessagePort& port, const std::function<void()>& operation);
bool run_in_background(data::MessagePort& port, const std::function<void()>& operation);

// True while an operation runs.
bool background_busy();

}  // namespace bm::app
