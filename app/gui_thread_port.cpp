#include "app/gui_thread_port.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>

namespace bm::app {

bool is_gui_thread() {
  auto* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void on_gui_thread(const std::function<void()>& call) {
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
bool GuiThreadPort::question(const std::string& text) {
  bool yes = false;
  on_gui_thread([&] { yes = inner_.question(text); });
  return yes;
}
void GuiThreadPort::progress(const std::string& what, int64_t done, int64_t total) {
  on_gui_thread([&] { inner_.progress(what, done, total); });
}

}  // namespace bm::app
