// The progress dialog of a long operation: a busy indicator once the operation has taken half a
// second, a bar with "done / total" while a step reports how far it is, gone when it ends. It is
// application-modal, so nothing else can be pressed while the operation runs.
#pragma once
#include <QPointer>
#include <QProgressDialog>
#include <cstdint>
#include <string>

namespace bm::app {

class OperationProgress {
 public:
  OperationProgress();
  ~OperationProgress();
  OperationProgress(const OperationProgress&) = delete;
  OperationProgress& operator=(const OperationProgress&) = delete;

  // The operation running now, if any.
  static OperationProgress* current();
  // `total` < 0 when unknown; done == total ends the step, and the dialog is busy again.
  void report(const std::string& what, int64_t done, int64_t total);
  QProgressDialog* dialog() { return dialog_; }

 private:
  QPointer<QProgressDialog> dialog_;
  OperationProgress* outer_;
};

// The dialog's text for one report: what runs, and how far it is.
QString progress_text(const std::string& what, int64_t done, int64_t total);

}  // namespace bm::app
