// The result window of the reconciliation report: the report's text, and a button that opens its
// file (disabled when the file could not be written).
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "app/qt_text.h"
#include "app/reconcile_window.h"

namespace bm::app {
namespace {

TEST(ReconcileWindow, ShowsTheReportAndOpensItsFile) {
  std::vector<std::string> opened;
  auto saved = TReconcilefrm::open_file();
  TReconcilefrm::open_file() = [&](const std::string& f) { opened.push_back(f); };

  TReconcilefrm w("核对报告：测试\n结论：完整。\n", "/tmp/reconcile-T.txt");
  EXPECT_EQ(ss(w.windowTitle()), "核对报告");
  auto* memo = w.findChild<QPlainTextEdit*>("Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(ss(memo->toPlainText()), "核对报告：测试\n结论：完整。\n");
  auto* open = w.findChild<QPushButton*>("btnOpenFile");
  ASSERT_NE(open, nullptr);
  open->click();
  EXPECT_EQ(opened, std::vector<std::string>{"/tmp/reconcile-T.txt"});

  TReconcilefrm unwritten("结论：完整。", "");
  EXPECT_FALSE(unwritten.findChild<QPushButton*>("btnOpenFile")->isEnabled());
  TReconcilefrm::open_file() = saved;
}

}  // namespace
}  // namespace bm::app
