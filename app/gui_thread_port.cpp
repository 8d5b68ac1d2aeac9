/*
 * Runs a call on the application's thread and makes the calling worker wait for it. Each
 * GuiThreadPort box call goes through this path, so a worker's boxes are shown one at a time, in
 * order. Progress also moves the current operation's strip.
 */
#include "app/gui_thread_port.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>

#include "app/operation_panel.h"

namespace bm::app {

bool is_gui_thread() {
  auto* app = QCoreApplication::instance();
  // Without an application instance, every thread counts as the interface thread and calls run
  // directly.
  return !app || QThread::currentThread() == app->thread();
}

void on_gui_thread(const std::function<void()>& call) {
  // Running directly here is required: a blocking queued call to the thread's own object would
  // wait forever.
  if (is_gui_thread()) {
    call();
    return;
  }
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        try {
          call();
        } catch (...) {
          // The exception is caught inside the queued call so that it never passes through Qt's
          // event dispatch; it is thrown again on the waiting thread.
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

void GuiThreadPort::info(const std::string& text) {
  on_gui_thread([&] { inner_.info(text); });
}
void GuiThreadPort::data_error(const std::string& statement) {
  on_gui_thread([&] { inner_.data_error(statement); });
}
void GuiThreadPort::notice(const std::string& text) {
  on_gui_thread([&] { inner_.notice(text); });
}
void GuiThreadPort::error(const std::string& text) {
  on_gui_thread([&] { inner_.error(text); });
}
void GuiThreadPort::report(const std::string& text, const std::string& file) {
  on_gui_thread([&] { inner_.report(text, file); });
}
void GuiThreadPort::report_with_figures(const std::string& text, const std::string& file, const std::any& figures) {
  on_gui_thread([&] { inner_.report_with_figures(text, file, figures); });
}
bool GuiThreadPort::question(const std::string& text) {
  bool yes = false;
  on_gui_thread([&] { yes = inner_.question(text); });
  return yes;
}
void GuiThreadPort::progress(const std::string& what, int64_t done, int64_t total) {
  on_gui_thread([&] {
    // The strip of the window the operation runs from, whichever port reports it.
    if (OperationPanel* panel = OperationPanel::current()) panel->show_progress(what, done, total);
    inner_.progress(what, done, total);
  });
}

}  // namespace bm::app
