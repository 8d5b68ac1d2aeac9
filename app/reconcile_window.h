// "核对报告": the reconciliation report after "执  行". It opens on its verdict (完整 / 不完整, large
// and coloured, with its reasons as a short list), then the per-table figures as a sortable table
// whose rows with losses come first and are marked, the integrity checks with a 正常 / 问题 column,
// and the report's whole text; a button opens the report file, or says where it is.
#pragma once
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "reconcile/report.h"

namespace bm::app {

class TReconcilefrm : public QWidget {
  Q_OBJECT
 public:
  // The report's text alone (figures unknown): the verdict is found in the text.
  TReconcilefrm(const std::string& text, const std::string& file, QWidget* parent = nullptr);
  TReconcilefrm(const reconcile::Report& report, const std::string& text, const std::string& file,
                QWidget* parent = nullptr);
  // Opens the report file with the system's program for it; where none can, the window says
  // where the file is.
  void btnOpenFileClick();

  // How a file is opened: true when a program took it. The system's handler unless replaced (tests).
  static std::function<bool(const std::string& file)>& open_file();

 private:
  void build(const std::optional<reconcile::Report>& report, const std::string& text);
  QWidget* build_verdict(bool whole, const QString& sentence, const QStringList& reasons);
  QTableWidget* build_tables(const reconcile::Report& report);
  QTableWidget* build_integrity(const reconcile::Report& report);

  std::string file_;
  QPlainTextEdit* memo_ = nullptr;
  QPushButton* open_ = nullptr;
  QLabel* where_ = nullptr;
};

// A table line's rows that did not arrive: left out for a key or a value, not read, or short of
// the source's count.
int64_t rows_lost(const reconcile::TargetLine& line);

}  // namespace bm::app
