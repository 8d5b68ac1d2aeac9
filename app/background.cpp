#include "app/background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <thread>

#include "app/gui_thread_port.h"
#include "app/progress_dialog.h"

namespace bm::app {

namespace {
bool busy = false;
}

bool background_busy() { return busy; }

bool run_in_background(data::MessagePort& port, const std::function<void()>& operation) {
  if (busy) return false;
  if (!QCoreApplication::instance()) return data::run_step(port, operation);
  busy = true;
  OperationProgress shown;  // a busy dialog once the operation takes a moment
  QEventLoop loop;
  bool ok = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    ok = data::run_step(port, operation);
    done = true;
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  // The program may end every event loop while the operation runs (its main window closed):
  // the operation's boxes are still served until it has ended.
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  busy = false;
  return ok;
}

}  // namespace bm::app
