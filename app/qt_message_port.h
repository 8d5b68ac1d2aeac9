// The message port of a window: modal message boxes, one at a time. Progress is shown by the
// window's own strip (OperationPanel), never by a dialog of its own.
#pragma once
#include <memory>
#include <QPointer>
#include <QWidget>

#include "app/gui_thread_port.h"
#include "data/message_port.h"

namespace bm::app {

class TReconcilefrm;

class QtMessagePort : public data::MessagePort {
 public:
  explicit QtMessagePort(QWidget* window) : window_(window) {}

  void info(const std::string& text) override;             // the window's caption, OK
  void data_error(const std::string& statement) override;  // empty title, OK
  void notice(const std::string& text) override;           // empty title, OK
  void error(const std::string& text) override;            // the standard error box
  bool question(const std::string& text) override;     // Yes/No, No by default
  void log(const std::string& text) override;          // the program's log (standard error)
  void report(const std::string& text, const std::string& file) override;  // the result window
  // The report after the last data step takes the place of the interim one still open, so that a
  // run shows one report: its final one.
  void report_with_figures(const std::string& text, const std::string& file, const std::any& figures) override;

 private:
  QString title() const;  // the caption of the window, else "提示"
  void show_report(TReconcilefrm* w, bool interim);
  QWidget* window_;
  QPointer<TReconcilefrm> interim_;  // the interim report this port shows, while it is open
};

}  // namespace bm::app

namespace bm::app {

// The port a window reports through: the one the program was given (tests), else the window's
// own message boxes; either way safe to call from an operation's worker thread.
class WindowPort {
 public:
  WindowPort(QWidget* window, data::MessagePort* injected)
      : own_(injected ? nullptr : std::make_unique<QtMessagePort>(window)), port_(injected ? *injected : *own_) {}
  data::MessagePort& get() { return port_; }

 private:
  std::unique_ptr<QtMessagePort> own_;
  GuiThreadPort port_;
};

}  // namespace bm::app
