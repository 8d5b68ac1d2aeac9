#include "app/qt_message_port.h"

#include <QApplication>
#include <QMessageBox>

#include "app/qt_text.h"
#include "app/reconcile_window.h"

namespace bm::app {

namespace {

// A box without a caption of its own. An empty title would be filled in by the platform with the
// program's name; one blank shows nothing.
const char* const kNoTitle = " ";

void box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox b(icon, title.isEmpty() ? QString(kNoTitle) : title, text, QMessageBox::Ok, parent);
  b.exec();
}

}  // namespace

QString QtMessagePort::title() const {
  QWidget* w = window_ ? window_->window() : nullptr;
  return w && !w->windowTitle().isEmpty() ? w->windowTitle() : QString("提示");
}

void QtMessagePort::info(const std::string& text) { box(window_, QMessageBox::NoIcon, title(), qs(text)); }

void QtMessagePort::data_error(const std::string& statement) {
  box(window_, QMessageBox::NoIcon, QString(), qs(std::string(data::kDataErrorPrefix) + statement));
}

void QtMessagePort::notice(const std::string& text) { box(window_, QMessageBox::NoIcon, QString(), qs(text)); }

void QtMessagePort::error(const std::string& text) { box(window_, QMessageBox::Critical, title(), qs(text)); }

bool QtMessagePort::question(const std::string& text) {
  return QMessageBox::question(window_, title(), qs(text), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void QtMessagePort::log(const std::string& text) { qWarning("%s", text.c_str()); }

void QtMessagePort::report(const std::string& text, const std::string& file) {
  // A window of its own beside the converter's window: it stays open while the steps go on.
  show_report(new TReconcilefrm(text, file), false);
}

void QtMessagePort::report_with_figures(const std::string& text, const std::string& file, const std::any& figures) {
  const auto* report = std::any_cast<reconcile::Report>(&figures);
  auto* w = report ? new TReconcilefrm(*report, text, file) : new TReconcilefrm(text, file);
  show_report(w, report && report->interim());
}

void QtMessagePort::show_report(TReconcilefrm* w, bool interim) {
  if (interim_) {
    // Where the interim report was, its successor (checked again, or a new copy) stands.
    w->setGeometry(interim_->geometry());
    interim_->close();
  }
  interim_ = interim ? w : nullptr;
  w->show();
}

}  // namespace bm::app
