/*
 * Implements the status strip. `begin` switches it to busy; `show_progress` and `show_step` update
 * the text and bar only while an operation runs and before stop is pressed; `end` resets the bar
 * and writes the outcome. The stop button calls `data::request_stop` and disables itself, which
 * holds the "stopping" text until `end`. A file-level `QPointer` remembers the panel of the
 * running operation and becomes null if that panel is destroyed, while `panel_of` finds a window's
 * panel by its object name.
 */
#include "app/operation_panel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <algorithm>

#include "app/qt_text.h"
#include "data/stop_request.h"

namespace bm::app {

namespace {
QPointer<OperationPanel> running_panel;

const char* const kIdle = "就绪";
const char* const kBusy = "正在执行，请稍候……";
const char* const kStopping = "正在停止：当前这一批提交后停下，已提交的行保留……";

// Fits a 64-bit count into the bar's `int` range: negatives become 0 and 5,000,000,000 becomes
// `INT32_MAX`.
int clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX)); }
}  // namespace

QString progress_text(const std::string& what, int64_t done, int64_t total) {
  if (total < 0) return QString("%1　已处理 %2 行").arg(qs(what)).arg(done);
  return QString("%1　已处理 %2 / %3 行").arg(qs(what)).arg(done).arg(total);
}

OperationPanel::OperationPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("pnlOperation");
  setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 3, 6, 3);
  status_ = new QLabel(kIdle, this);
  status_->setObjectName("labStatus");
  status_->setMinimumWidth(320);
  // A long table caption is cut at the strip's end rather than widening the window.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(status_, 3);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("barProgress");
  // The range 0..1 at value 0 shows an empty bar; a 0..0 range would show a busy bar instead.
  bar_->setRange(0, 1);
  bar_->setValue(0);
  bar_->setMinimumWidth(180);
  row->addWidget(bar_, 2);
  stop_ = new QPushButton("停止", this);
  stop_->setObjectName("btnStop");
  stop_->setToolTip("在当前这一批提交后停下；已提交的行保留");
  stop_->setEnabled(false);
  stop_->setAutoDefault(false);
  row->addWidget(stop_);
  connect(stop_, &QPushButton::clicked, this, &OperationPanel::stop_pressed);
}

void OperationPanel::begin() {
  running_ = true;
  status_->setText(kBusy);
  bar_->setRange(0, 0);
  stop_->setEnabled(true);
}

void OperationPanel::show_progress(const std::string& what, int64_t done, int64_t total) {
  show_step(progress_text(what, done, total), done, total);
}

void OperationPanel::show_step(const QString& text, int64_t done, int64_t total) {
  if (!running_) return;
  if (!stop_->isEnabled()) return;  // "正在停止" stays until the operation has stopped
  status_->setText(text);
  status_->setToolTip(text);
  if (total < 0) {
    bar_->setRange(0, 0);
    return;
  }
  // The maximum is at least 1, so a total of 0 does not turn the bar into a busy indicator. The
  // value is capped at the maximum: 700 done of 500 shows 500.
  bar_->setRange(0, std::max(1, clamp(total)));
  bar_->setValue(std::min(clamp(done), bar_->maximum()));
}

void OperationPanel::end(Outcome outcome) {
  running_ = false;
  stop_->setEnabled(false);
  status_->setToolTip(QString());
  bar_->setRange(0, 1);
  switch (outcome) {
    case Outcome::Done:
      status_->setText("已完成");
      bar_->setValue(1);
      break;
    case Outcome::Stopped:
      status_->setText(QString("已停止（%1），已提交的行保留").arg(data::kStoppedByUser));
      bar_->setValue(0);
      break;
    case Outcome::Failed:
      status_->setText("出错，已结束");
      bar_->setValue(0);
      break;
  }
}

void OperationPanel::stop_pressed() {
  // A press after the operation has ended is ignored, so no stop request is left behind for the
  // next operation.
  if (!running_) return;
  data::request_stop();
  stop_->setEnabled(false);
  status_->setText(kStopping);
}

OperationPanel* OperationPanel::current() { return running_panel.data(); }
void OperationPanel::set_current(OperationPanel* panel) { running_panel = panel; }

OperationPanel* panel_of(QWidget* widget) {
  if (!widget) return nullptr;
  // Searches the widget's whole window, nested children included, for the object named
  // "pnlOperation"; returns null when the window has none.
  return widget->window()->findChild<OperationPanel*>("pnlOperation");
}

}  // namespace bm::app
