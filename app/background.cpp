#include "app/background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <thread>

#include "app/operation_panel.h"
#include "app/press_lock.h"
#include "data/stop_request.h"

namespace bm::app {

namespace {

bool busy = false;

// The operation inside the standard failure guard; a person's stop is reported as what it is,
// not as a failure.
OperationPanel::Outcome guarded(data::MessagePort& port, const std::function<void()>& operation) {
  try {
    operation();
    return OperationPanel::Outcome::Done;
  } catch (const data::StoppedByUser& e) {
    port.info(e.what());
    return OperationPanel::Outcome::Stopped;
  } catch (const data::DbError& e) {
    port.error(e.what());
  } catch (const std::exception& e) {
    port.error(e.what());
  }
  return OperationPanel::Outcome::Failed;
}

}  // namespace

bool background_busy() { return busy; }

bool run_in_background(data::MessagePort& port, const std::function<void()>& operation) {
  return run_in_background(nullptr, port, operation);
}

bool run_in_background(QWidget* from, data::MessagePort& port, const std::function<void()>& operation) {
  if (busy) return false;
  data::clear_stop();
  if (!QCoreApplication::instance()) return guarded(port, operation) == OperationPanel::Outcome::Done;
  busy = true;
  QPointer<OperationPanel> panel = panel_of(from);
  OperationPanel* outer = OperationPanel::current();
  OperationPanel::set_current(panel);
  if (panel) panel->begin();
  auto outcome = OperationPanel::Outcome::Failed;
  {
    PressLock lock;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      try {
        outcome = guarded(port, operation);
      } catch (...) {
        // A box that could not be shown: the operation has ended all the same.
      }
      done = true;
      QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // The program may end every event loop while the operation runs (its main window closed):
    // the operation's boxes are still served until it has ended.
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
  }
  if (panel) panel->end(outcome);
  OperationPanel::set_current(outer);
  busy = false;
  data::clear_stop();
  return outcome == OperationPanel::Outcome::Done;
}

}  // namespace bm::app
