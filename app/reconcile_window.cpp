#include "app/reconcile_window.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QUrl>
#include <QVBoxLayout>

#include "app/qt_text.h"

namespace bm::app {

std::function<void(const std::string&)>& TReconcilefrm::open_file() {
  static std::function<void(const std::string&)> open = [](const std::string& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(qs(file)));
  };
  return open;
}

TReconcilefrm::TReconcilefrm(const std::string& text, const std::string& file, QWidget* parent)
    : QWidget(parent, Qt::Window), file_(file) {
  setObjectName("Reconcilefrm");
  setProperty("className", "TReconcilefrm");
  setWindowTitle("核对报告");
  setAttribute(Qt::WA_DeleteOnClose);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);  // the columns of the tables stay aligned
  memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo_->setPlainText(qs(text));
  open_ = new QPushButton("打开报告文件", this);
  open_->setObjectName("btnOpenFile");
  open_->setEnabled(!file.empty());
  open_->setToolTip(file.empty() ? qs("报告文件无法写入") : qs(file));
  connect(open_, &QPushButton::clicked, this, &TReconcilefrm::btnOpenFileClick);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  layout->addWidget(open_, 0, Qt::AlignHCenter);
  resize(960, 600);
}

void TReconcilefrm::btnOpenFileClick() {
  if (!file_.empty()) open_file()(file_);
}

}  // namespace bm::app
