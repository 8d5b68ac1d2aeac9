// "核对报告": the reconciliation report after "执  行", with a button that opens its file.
#pragma once
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

namespace bm::app {

class TReconcilefrm : public QWidget {
  Q_OBJECT
 public:
  TReconcilefrm(const std::string& text, const std::string& file, QWidget* parent = nullptr);
  void btnOpenFileClick();  // opens the report file with the system's program for it

  // How a file is opened; the system's handler unless replaced (tests).
  static std::function<void(const std::string& file)>& open_file();

 private:
  std::string file_;
  QPlainTextEdit* memo_;
  QPushButton* open_;
};

}  // namespace bm::app
