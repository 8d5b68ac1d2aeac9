#include "app/qt_message_port.h"

#include <QApplication>
#include <QMessageBox>

#include "app/progress_dialog.h"
#include "app/qt_text.h"
#include "app/reconcile_window.h"

namespace bm::app {

namespace {
void box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox b(icon, title, text, QMessageBox::Ok, parent);
  b.exec();
}
}  // namespace

QString QtMessagePort::title() const {
  QWidget* w = window_ ? window_->window() : nullptr;
  return w && !w->windowTitle().isEmpty() ? w->windowTitle() : QString("提示");
}

QtMessagePort::~QtMessagePort() { end_progress(); }

void QtMessagePort::info(const std::string& text) {
  end_progress();  // a job's "...ok" box follows its last progress report
  box(window_, QMessageBox::NoIcon, title(), qs(text));
}

void QtMessagePort::data_error(const std::string& statement) {
  end_progress();
  box(window_, QMessageBox::NoIcon, QString(), qs(std::string(data::kDataErrorPrefix) + statement));
}

void QtMessagePort::notice(const std::string& text) {
  end_progress();
  box(window_, QMessageBox::NoIcon, QString(), qs(text));
}

void QtMessagePort::error(const std::string& text) {
  end_progress();
  box(window_, QMessageBox::Critical, title(), qs(text));
}

bool QtMessagePort::question(const std::string& text) {
  end_progress();
  return QMessageBox::question(window_, title(), qs(text), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void QtMessagePort::log(const std::string& text) { qWarning("%s", text.c_str()); }

void QtMessagePort::report(const std::string& text, const std::string& file) {
  end_progress();
  // A window of its own beside the converter's window: it stays open while the steps go on.
  auto* w = new TReconcilefrm(text, file);
  w->show();
}

void QtMessagePort::progress(const std::string& what, int64_t done, int64_t total) {
  if (OperationProgress* running = OperationProgress::current()) {
    running->report(what, done, total);  // the dialog of the operation that runs now
    return;
  }
  if (!progress_) {
    progress_ = new QProgressDialog(window_);
    progress_->setWindowTitle(title());
    progress_->setCancelButton(nullptr);  // a copy job runs to its end
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(300);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
  }
  // Without a total the bar is a busy indicator.
  progress_->setRange(0, total < 0 ? 0 : static_cast<int>(std::min<int64_t>(total, INT32_MAX)));
  progress_->setLabelText(progress_text(what, done, total));
  if (total >= 0) progress_->setValue(static_cast<int>(std::min<int64_t>(done, INT32_MAX)));
  else progress_->setValue(0);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (total >= 0 && done >= total) end_progress();
}

void QtMessagePort::end_progress() {
  if (progress_) {
    progress_->close();
    progress_->deleteLater();
    progress_ = nullptr;
  }
}

}  // namespace bm::app
