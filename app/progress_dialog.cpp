/*
 * `OperationProgress` is a scoped, application-modal progress dialog with no cancel button. It is
 * parented to the active window and takes that window's title, or "提示" when there is none. It
 * appears through a 500 ms timer, so an operation that ends sooner never shows it. Instances nest:
 * the constructor saves the previous `running` and the destructor restores it, so `current()`
 * returns the innermost one. `report` switches the dialog between a busy bar and a done-of-total
 * bar.
 */
#include "app/progress_dialog.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "app/qt_text.h"

namespace bm::app {

namespace {
OperationProgress* running = nullptr;
const char* const kBusyText = "正在执行，请稍候……";

int clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX)); }
}  // namespace

QString progress_text(const std::string& what, int64_t done, int64_t total) {
  if (total < 0) return QString("%1\n已处理 %2 行").arg(qs(what)).arg(done);
  return QString("%1\n已处理 %2 / %3 行").arg(qs(what)).arg(done).arg(total);
}

OperationProgress::OperationProgress() : outer_(running) {
  running = this;
  QWidget* window = QApplication::activeWindow();
  dialog_ = new QProgressDialog(window);
  dialog_->setWindowTitle(window && !window->windowTitle().isEmpty() ? window->windowTitle() : "提示");
  dialog_->setCancelButton(nullptr);  // an operation runs to its end
  dialog_->setWindowModality(Qt::ApplicationModal);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  // A minimum duration of `INT32_MAX` keeps `setValue` from ever showing the dialog, leaving the
  // timer as its only trigger.
  dialog_->setMinimumDuration(INT32_MAX);  // shown by the timer below, not by the bar
  dialog_->setRange(0, 0);
  dialog_->setLabelText(kBusyText);
  dialog_->setMinimumWidth(360);
  QPointer<QProgressDialog> d = dialog_;
  // The timer is tied to the dialog and the lambda also checks the `QPointer`, so a dialog deleted
  // within 500 ms is never shown.
  QTimer::singleShot(500, dialog_, [d] {
    if (d) d->show();
  });
}

OperationProgress::~OperationProgress() {
  running = outer_;
  if (dialog_) {
    dialog_->hide();
    delete dialog_;
  }
}

OperationProgress* OperationProgress::current() { return running; }

void OperationProgress::report(const std::string& what, int64_t done, int64_t total) {
  if (!dialog_) return;
  // A finished count goes back to busy: 500 of 500 shows the busy text while the step completes,
  // and so does 0 of 0.
  if (total >= 0 && done >= total) {
    dialog_->setRange(0, 0);
    dialog_->setLabelText(kBusyText);
    return;
  }
  // An unknown total gives a 0..0 busy bar with value 0; otherwise both numbers are clamped to the
  // `int` range.
  dialog_->setRange(0, total < 0 ? 0 : clamp(total));
  dialog_->setValue(total < 0 ? 0 : clamp(done));
  dialog_->setLabelText(progress_text(what, done, total));
}

}  // namespace bm::app
