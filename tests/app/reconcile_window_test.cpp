// The result window of the reconciliation report: it opens on its verdict, lays the figures out
// in tables a person can sort, and opens the report file or says where it is.
#include <algorithm>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <QApplication>

#include "app/qt_message_port.h"
#include "app/qt_text.h"
#include "app/reconcile_window.h"

namespace bm::app {
namespace {

using reconcile::Finding;
using reconcile::Report;
using reconcile::TargetLine;

// Replaces the system's file opener while a test runs.
class FileOpener {
 public:
  explicit FileOpener(bool opens) : saved_(TReconcilefrm::open_file()) {
    TReconcilefrm::open_file() = [this, opens](const std::string& f) {
      opened.push_back(f);
      return opens;
    };
  }
  ~FileOpener() { TReconcilefrm::open_file() = saved_; }
  std::vector<std::string> opened;

 private:
  std::function<bool(const std::string&)> saved_;
};

QString label(const QWidget& w, const char* name) {
  auto* l = w.findChild<QLabel*>(name);
  return l ? l->text() : QString("(no label %1)").arg(name);
}

std::vector<std::string> column(QTableWidget* t, int c) {
  std::vector<std::string> out;
  for (int r = 0; r < t->rowCount(); ++r) out.push_back(ss(t->item(r, c)->text()));
  return out;
}

// A press that lost rows in one table among several: customers left out for their key, and the
// stocktaking lines stopped by the person.
Report troubled_report() {
  Report r;
  r.title = "标准版复制";
  auto line = [](const char* table, int64_t rows, int64_t read, int64_t key = 0, const char* note = "") {
    TargetLine l;
    l.table = table;
    l.sources = table;
    l.source_rows = rows;
    l.read = read;
    l.inserted = read - key;
    l.left_out_key = key;
    l.note = note;
    return l;
  };
  r.targets = {line("BAS_BOOKINFO", 120, 120), line("BAS_CLIENT", 30, 30, 2), line("PUR_LOADMASTER", 12, 12),
               line("INV_CHECKDETAIL", 900, 400, 0, "用户停止：停在第 4 张表")};
  r.integrity = {{Finding::Kind::Orphan, "PUR_LOADDETAIL 的明细没有单据头 PUR_LOADMASTER", 0, ""},
                 {Finding::Kind::Orphan, "SAL_SELLDETAIL 的明细指向不存在的图书", 3, "书号 7、8、9"},
                 {Finding::Kind::RetailCustomer, "零售客户 '1'", 0, ""}};
  r.missing = {"BAS_CLIENT：2 行没有导入（键重复 2 行，数值不符 0 行）", "INV_CHECKDETAIL 中途停止：用户停止",
               "SAL_SELLDETAIL 的明细指向不存在的图书：3 行"};
  return r;
}

TEST(ReconcileWindow, OpensOnTheVerdictWithItsReasonsAndTheLossesFirst) {
  Report report = troubled_report();
  TReconcilefrm w(report, "核对报告：标准版复制\n结论：不完整：……\n", "/tmp/reconcile-T.txt");
  EXPECT_EQ(ss(w.windowTitle()), "核对报告");
  EXPECT_EQ(label(w, "labVerdict"), "不完整");
  auto* verdict = w.findChild<QLabel*>("labVerdict");
  EXPECT_GT(verdict->font().pointSizeF(), w.font().pointSizeF() * 1.5) << "the verdict is large";
  EXPECT_TRUE(verdict->styleSheet().contains("#c62828")) << "and red";
  QString reasons = label(w, "labReasons");
  EXPECT_TRUE(w.findChild<QLabel*>("labReasons")->wordWrap());
  for (const auto& m : report.missing) EXPECT_TRUE(reasons.contains(qs(m))) << m;

  // The verdict stands above the tables, the tables' tab is the one shown.
  auto* tabs = w.findChild<QTabWidget*>("tabReport");
  ASSERT_NE(tabs, nullptr);
  EXPECT_LT(w.layout()->indexOf(w.findChild<QWidget*>("pnlVerdict")), w.layout()->indexOf(tabs));
  auto* tables = w.findChild<QTableWidget*>("tblTables");
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(tabs->currentWidget(), tables);

  // Rows with losses first and marked, the largest loss on top; the rest in the report's order.
  EXPECT_EQ(column(tables, 1), (std::vector<std::string>{"INV_CHECKDETAIL", "BAS_CLIENT", "BAS_BOOKINFO", "PUR_LOADMASTER"}));
  EXPECT_EQ(column(tables, 0), (std::vector<std::string>{"缺失", "缺失", "正常", "正常"}));
  EXPECT_EQ(column(tables, 10), (std::vector<std::string>{"500", "2", "0", "0"})) << "rows the stopped job did not read";
  EXPECT_NE(tables->item(0, 1)->background(), tables->item(2, 1)->background());

  // Columns sort by their numbers, not their text (900 after 120, not before it).
  tables->sortByColumn(3, Qt::AscendingOrder);
  EXPECT_EQ(column(tables, 3), (std::vector<std::string>{"12", "30", "120", "900"}));

  // Integrity: a 正常 / 问题 column, the count in its own column, problems first.
  auto* checks = w.findChild<QTableWidget*>("tblIntegrity");
  ASSERT_NE(checks, nullptr);
  EXPECT_EQ(column(checks, 1), (std::vector<std::string>{"问题", "正常", "正常"}));
  EXPECT_EQ(column(checks, 2), (std::vector<std::string>{"3", "0", "0"}));
  EXPECT_EQ(ss(checks->item(0, 3)->text()), "书号 7、8、9");

  // The whole text stays one tab away, as the file has it.
  EXPECT_EQ(ss(w.findChild<QPlainTextEdit*>("Memo1")->toPlainText()), "核对报告：标准版复制\n结论：不完整：……\n");
}

TEST(ReconcileWindow, AWholeCopySaysSoInGreenWithoutReasons) {
  Report report;
  TargetLine l;
  l.table = "BAS_BOOKINFO";
  l.source_rows = l.read = l.inserted = 5;
  report.targets = {l};
  TReconcilefrm w(report, "结论：完整，源数据库的每一行都已到达目标。", "/tmp/r.txt");
  EXPECT_EQ(label(w, "labVerdict"), "完整");
  EXPECT_TRUE(w.findChild<QLabel*>("labVerdict")->styleSheet().contains("#1b7f2a"));
  EXPECT_EQ(label(w, "labVerdictText"), "源数据库的每一行都已到达目标。");
  EXPECT_EQ(w.findChild<QLabel*>("labReasons"), nullptr);
}

// The report's text alone (a port that passed no figures): the verdict is read from its text.
TEST(ReconcileWindow, TheTextAloneStillOpensOnItsVerdict) {
  TReconcilefrm w("核对报告：测试\n表 ...\n结论：不完整：BAS_CLIENT：2 行没有导入；源表 X（3 行）没有作业读取\n", "");
  EXPECT_EQ(label(w, "labVerdict"), "不完整");
  EXPECT_EQ(label(w, "labReasons"), "• BAS_CLIENT：2 行没有导入\n• 源表 X（3 行）没有作业读取");
  EXPECT_FALSE(w.findChild<QPushButton*>("btnOpenFile")->isEnabled()) << "no file was written";
  EXPECT_EQ(label(w, "labFile"), "报告文件无法写入，全文见上。");
}

TEST(ReconcileWindow, OpensItsFileOrSaysWhereItIs) {
  {
    FileOpener opener(true);
    TReconcilefrm w("结论：完整。", "/tmp/reconcile-T.txt");
    w.findChild<QPushButton*>("btnOpenFile")->click();
    EXPECT_EQ(opener.opened, std::vector<std::string>{"/tmp/reconcile-T.txt"});
  }
  {
    FileOpener opener(false);  // no program for text files on this machine
    TReconcilefrm w("结论：完整。", "/tmp/reconcile-T.txt");
    w.findChild<QPushButton*>("btnOpenFile")->click();
    EXPECT_EQ(label(w, "labFile"), "没有程序能打开报告文件，它在：/tmp/reconcile-T.txt");
  }
}

// The open report windows, by title.
std::vector<std::string> report_windows() {
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::vector<std::string> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "Reconcilefrm" && w->isVisible()) out.push_back(ss(w->windowTitle()));
  std::sort(out.begin(), out.end());  // the application keeps its windows in no set order
  return out;
}

// A run shows one report: the copy's is marked as interim, and the report after the last data
// step, checked again, takes its place; a later interim report (the next press of "执  行")
// takes the place of nothing but an interim one.
TEST(ReconcileWindow, TheReportAfterTheLastDataStepTakesThePlaceOfTheInterimOne) {
  Report report;
  report.title = "晴川一键导入到大客户版";
  report.checked_again_after = "第四步 目标库更新值操作";
  report.target_faults = {"目标库没有零售客户 '1'"};
  QtMessagePort port(nullptr);
  port.report_with_figures("暂定结论：不完整", "/tmp/a.txt", report);
  EXPECT_EQ(report_windows(), std::vector<std::string>{"核对报告（中间结果）"});
  QWidget* interim = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "Reconcilefrm" && w->isVisible()) interim = w;
  ASSERT_NE(interim, nullptr);
  EXPECT_EQ(label(*interim, "labInterim"),
            "中间结果：这是复制之后的核对。目标库将在“第四步 目标库更新值操作”之后再核对一次，那份报告的结论才是本次导入的结论。");
  EXPECT_EQ(label(*interim, "labReasons"), "• 目标库没有零售客户 '1'") << "a fault of the target is a reason too";

  report.checked_again_after.clear();
  report.checked_after = "第四步 目标库更新值操作";
  report.target_faults.clear();
  port.report_with_figures("结论：完整", "/tmp/b.txt", report);
  EXPECT_EQ(report_windows(), std::vector<std::string>{"核对报告"});

  // The final report stays when the next copy's interim report comes.
  report.checked_again_after = "第四步 目标库更新值操作";
  port.report_with_figures("暂定结论：完整", "/tmp/c.txt", report);
  EXPECT_EQ(report_windows(), (std::vector<std::string>{"核对报告", "核对报告（中间结果）"}));
  for (QWidget* w : QApplication::topLevelWidgets()) w->close();
  report_windows();
}

}  // namespace
}  // namespace bm::app
