/*
 * Builds the reconciliation report window from either a parsed report or its text alone. Both
 * constructors go through build, which gets the verdict (from the report's figures, or from the
 * verdict line read out of the text), puts the verdict panel and any counter note above a tab set,
 * and adds the file footer. With a report, two sortable tables come first, filled by build_tables
 * and build_integrity; their cells are SortedItem objects, so figures and states sort by value,
 * and rows with problems are tinted. The window deletes itself when closed, and its file button
 * goes through the replaceable open_file handler.
 */
#include "app/reconcile_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/qt_text.h"
#include "data/stop_request.h"
#include "reconcile/report_text.h"

namespace bm::app {

using reconcile::Finding;
using reconcile::Report;
using reconcile::TargetLine;

namespace {

// Tint given to every cell of a row with losses or a failed check.
const QColor kProblemBackground(0xfd, 0xe2, 0xe2);
// These two are also the prefixes matched when the text is parsed: their lengths of 2 and 3
// characters are the counts skipped by the mid calls in verdict_from_text.
const char* const kWhole = "完整";
const char* const kNotWhole = "不完整";
// Reasons beyond this many are summed up in one line that points to the full text.
constexpr int kReasonsShown = 8;
// Index of that header in build_tables' list, counting 状态 as 0; it has to move with the headers.
constexpr int kLostColumn = 10;  // "缺失行数"

// A cell that sorts by a number of its own, not by its text: figures by their value (an empty
// cell below every number), a state by its weight.
class SortedItem : public QTableWidgetItem {
 public:
  SortedItem(const QString& text, int64_t key) : QTableWidgetItem(text), key_(key) {}
  bool operator<(const QTableWidgetItem& other) const override {
    // Only two SortedItems compare by key; a SortedItem against a plain item falls back to Qt's
    // text comparison.
    if (auto* o = dynamic_cast<const SortedItem*>(&other)) return key_ < o->key_;
    return QTableWidgetItem::operator<(other);
  }

 private:
  int64_t key_;
};

QTableWidgetItem* figure(std::optional<int64_t> value) {
  // An absent value gets key -1, so with non-negative figures the empty cells sort below zero.
  auto* item = new SortedItem(value ? QString::number(*value) : QString(), value ? *value : -1);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QTableWidgetItem* seconds(double value) {
  // The key is whole milliseconds, truncated: 1.21 and 1.24 seconds both show "1.2" but keep keys
  // 1210 and 1240, so they still sort apart.
  auto* item = new SortedItem(QString::number(value, 'f', 1), static_cast<int64_t>(value * 1000));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QTableWidget* make_table(QWidget* parent, const char* name, const QStringList& headers) {
  // The table starts with no rows; callers set the row count before filling.
  auto* t = new QTableWidget(0, headers.size(), parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(headers);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setAlternatingRowColors(false);
  t->verticalHeader()->setVisible(false);
  t->setWordWrap(false);
  return t;
}

// Sorted by `column`, largest first (the sort keeps the order of equal rows); a person sorts by
// any column with a click on its header.
void sort_once(QTableWidget* t, int column) {
  // Columns are sized to the filled contents before sorting is switched on.
  t->resizeColumnsToContents();
  t->horizontalHeader()->setStretchLastSection(true);
  t->horizontalHeader()->setSortIndicator(column, Qt::DescendingOrder);
  // Turned on only after every cell is set: with sorting on, each setItem could move rows while
  // the fill loops still address them by index.
  t->setSortingEnabled(true);
}

// Only cells already set are tinted, so a row has to be filled before it is marked.
void mark_row(QTableWidget* t, int row) {
  for (int c = 0; c < t->columnCount(); ++c)
    if (auto* item = t->item(row, c)) item->setBackground(kProblemBackground);
}

// What the verdict line of the text says (the report's text alone).
void verdict_from_text(const QString& text, bool& whole, QString& sentence, QStringList& reasons) {
  // A text without a recognized verdict reads as not whole.
  whole = false;
  for (const QString& line : text.split('\n')) {
    QString l = line.trimmed();
    // "暂定结论：" minus its first two characters leaves "结论：", so an interim line is parsed like a
    // final one.
    if (l.startsWith("暂定结论：")) l = l.mid(2);  // an interim report's
    if (!l.startsWith("结论：")) continue;
    l = l.mid(3);
    // Example: "结论：不完整：表甲；表乙" yields the reasons 表甲 and 表乙, and whole stays false.
    if (l.startsWith(kNotWhole)) {
      l = l.mid(3);
      if (l.startsWith("：")) l = l.mid(1);
      reasons = l.split("；", Qt::SkipEmptyParts);
    } else if (l.startsWith(kWhole)) {
      whole = true;
      l = l.mid(2);
      if (l.startsWith("，")) l = l.mid(1);
      sentence = l;
    }
    // Only the first verdict line counts; one that starts with "结论：" but with neither word leaves
    // whole false with no sentence and no reasons.
    return;
  }
  // Reached only when no line carries a verdict.
  sentence = "报告中没有结论，请查看全文。";
}

}  // namespace

int64_t rows_lost(const TargetLine& line) {
  // Example: 2 left out for a key, 1 for a value, 3 not read, 100 source rows and 90 read give 6 +
  // (100 − 90 − 3) = 13.
  int64_t lost = line.left_out_key + line.left_out_value + line.not_read.value_or(0);
  // Source rows beyond those read or not read also count; with no source count, or one not above
  // read plus not read, nothing is added.
  if (line.source_rows && *line.source_rows > line.read + line.not_read.value_or(0))
    lost += *line.source_rows - line.read - line.not_read.value_or(0);
  return lost;
}

std::function<bool(const std::string&)>& TReconcilefrm::open_file() {
  // A function-local static: every call returns the same object, so a test that assigns to the
  // returned reference changes how every window opens files.
  static std::function<bool(const std::string&)> open = [](const std::string& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(file)));
  };
  return open;
}

TReconcilefrm::TReconcilefrm(const std::string& text, const std::string& file, QWidget* parent)
    : QWidget(parent, Qt::Window), file_(file) {
  build(std::nullopt, text);
}

TReconcilefrm::TReconcilefrm(const Report& report, const std::string& text, const std::string& file, QWidget* parent)
    : QWidget(parent, Qt::Window), file_(file) {
  build(report, text);
}

void TReconcilefrm::build(const std::optional<Report>& report, const std::string& text) {
  setObjectName("Reconcilefrm");
  setProperty("className", "TReconcilefrm");
  setProperty("keepsControlsDuringWork", true);  // it only shows a result: usable while steps run
  // Interim needs a report, so a window built from text alone is never interim.
  bool interim = report && report->interim();
  setWindowTitle(interim ? "核对报告（中间结果）" : "核对报告");
  // The window frees itself when closed, and a QPointer to it, such as the message port's
  // interim_, then turns null.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);

  bool whole = false;
  QString sentence;
  QStringList reasons;
  if (report) {
    // From the figures, an empty kept list gives the sentence about the whole source database,
    // otherwise the one about the tables this run copied; missing tables and target faults both
    // become reasons.
    whole = report->whole();
    if (whole)
      sentence = report->kept.empty() ? "源数据库的每一行都已到达目标。" : "本流程复制的表的每一行都已到达目标。";
    for (const auto& m : report->missing) reasons << qs(m);
    for (const auto& m : report->target_faults) reasons << qs(m);
  } else {
    verdict_from_text(qs(text), whole, sentence, reasons);
  }
  if (interim) {
    // Dereferencing report is sound here because interim is only true when a report was given.
    auto* note = new QLabel(qs(reconcile::interim_note(*report)), this);
    note->setObjectName("labInterim");
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  layout->addWidget(build_verdict(whole, sentence, reasons));
  // Text-only windows never show this note; it appears only when the figures list counters.
  if (report && !report->counters_behind.empty()) {
    QStringList counters;
    for (const auto& c : report->counters_behind) counters << qs(c);
    auto* note = new QLabel("计数器落后于最大键（“还原数据库的操作值”一步会修复）：" + counters.join("；"), this);
    note->setObjectName("labCounters");
    note->setWordWrap(true);
    layout->addWidget(note);
  }

  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("tabReport");
  // Without figures only the full-text tab exists, so index 0 below is the tables tab with a
  // report and the text otherwise.
  if (report) {
    tabs->addTab(build_tables(*report), "各表行数");
    tabs->addTab(build_integrity(*report), "完整性检查");
  }
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);  // the columns of the text tables stay aligned
  memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo_->setPlainText(qs(text));
  tabs->addTab(memo_, "报告全文");
  tabs->setCurrentIndex(0);
  layout->addWidget(tabs, 1);

  open_ = new QPushButton("打开报告文件", this);
  open_->setObjectName("btnOpenFile");
  // An empty file name means the report file could not be written: the button is disabled and both
  // tooltip and footer say so.
  open_->setEnabled(!file_.empty());
  open_->setToolTip(file_.empty() ? qs("报告文件无法写入") : qs(file_));
  connect(open_, &QPushButton::clicked, this, &TReconcilefrm::btnOpenFileClick);
  where_ = new QLabel(this);
  where_->setObjectName("labFile");
  where_->setWordWrap(true);
  where_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  where_->setText(file_.empty() ? qs("报告文件无法写入，全文见上。") : qs("报告文件：") + QDir::toNativeSeparators(qs(file_)));
  auto* foot = new QHBoxLayout;
  foot->addWidget(where_, 1);
  foot->addWidget(open_);
  layout->addLayout(foot);
  resize(980, 640);
}

QWidget* TReconcilefrm::build_verdict(bool whole, const QString& sentence, const QStringList& reasons) {
  auto* box = new QFrame(this);
  box->setObjectName("pnlVerdict");
  box->setFrameShape(QFrame::StyledPanel);
  // One colour for border and headline: green when whole, red otherwise.
  QString colour = whole ? "#1b7f2a" : "#c62828";
  box->setStyleSheet(QString("QFrame#pnlVerdict { border: 2px solid %1; border-radius: 4px; }").arg(colour));
  auto* v = new QVBoxLayout(box);
  auto* headline = new QLabel(whole ? kWhole : kNotWhole, box);
  headline->setObjectName("labVerdict");
  QFont big = headline->font();
  // Twice the label's inherited point size.
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  headline->setFont(big);
  headline->setStyleSheet(QString("color: %1;").arg(colour));
  v->addWidget(headline);
  if (!sentence.isEmpty()) {
    auto* s = new QLabel(sentence, box);
    s->setObjectName("labVerdictText");
    s->setWordWrap(true);
    v->addWidget(s);
  }
  if (!reasons.isEmpty()) {
    QStringList lines;
    // Example: 11 reasons show 8 bullets and a ninth line saying 3 more are in the full text.
    for (int i = 0; i < reasons.size() && i < kReasonsShown; ++i) lines << "• " + reasons[i];
    if (reasons.size() > kReasonsShown)
      lines << QString("……另有 %1 条，见“报告全文”").arg(reasons.size() - kReasonsShown);
    auto* list = new QLabel(lines.join('\n'), box);
    list->setObjectName("labReasons");
    list->setWordWrap(true);
    list->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(list);
  }
  return box;
}

QTableWidget* TReconcilefrm::build_tables(const Report& report) {
  auto* t = make_table(this, "tblTables",
                       {"状态", "目标表", "来源", "源行数", "读取", "插入", "更新", "键重复未导入", "数值不符未导入",
                        "未读", "缺失行数", "用时(秒)", "说明"});
  auto troubled = [](const TargetLine& l) {
    // A line is also troubled when its note carries the user-stop marker, even with no rows lost,
    // so a stopped table is flagged 缺失.
    return rows_lost(l) > 0 || l.note.find(data::kStoppedByUser) != std::string::npos;
  };
  // The row count is set up front; rows are filled by index while sorting is still off.
  t->setRowCount(static_cast<int>(report.targets.size()));
  int row = 0;
  for (const auto& line : report.targets) {
    const TargetLine* l = &line;
    bool bad = troubled(*l);
    int c = 0;
    // State sorts by weight: 1 for troubled, 0 for normal.
    t->setItem(row, c++, new SortedItem(bad ? "缺失" : "正常", bad ? 1 : 0));
    t->setItem(row, c++, new QTableWidgetItem(qs(l->table)));
    t->setItem(row, c++, new QTableWidgetItem(qs(l->sources)));
    t->setItem(row, c++, figure(l->source_rows));
    t->setItem(row, c++, figure(l->read));
    t->setItem(row, c++, figure(l->inserted));
    t->setItem(row, c++, figure(l->updated));
    t->setItem(row, c++, figure(l->left_out_key));
    t->setItem(row, c++, figure(l->left_out_value));
    t->setItem(row, c++, figure(l->not_read));
    t->setItem(row, c++, figure(rows_lost(*l)));
    t->setItem(row, c++, seconds(l->seconds));
    t->setItem(row, c++, new QTableWidgetItem(qs(l->note)));
    if (bad) mark_row(t, row);
    ++row;
  }
  // Rows with losses first, the largest loss on top; among equals the report's own order.
  sort_once(t, kLostColumn);
  return t;
}

QTableWidget* TReconcilefrm::build_integrity(const Report& report) {
  auto* t = make_table(this, "tblIntegrity", {"检查", "结果", "数量", "说明"});
  t->setRowCount(static_cast<int>(report.integrity.size()));
  int row = 0;
  for (const auto& finding : report.integrity) {
    const Finding* f = &finding;
    t->setItem(row, 0, new QTableWidgetItem(qs(f->what)));
    // 问题 weighs 1, so the descending sort puts failed checks first.
    t->setItem(row, 1, new SortedItem(f->ok() ? "正常" : "问题", f->ok() ? 0 : 1));
    t->setItem(row, 2, figure(f->count));
    t->setItem(row, 3, new QTableWidgetItem(qs(f->detail)));
    if (!f->ok()) mark_row(t, row);
    ++row;
  }
  sort_once(t, 1);  // problems first
  return t;
}

void TReconcilefrm::btnOpenFileClick() {
  // Matches the disabled button: a direct call without a file does nothing.
  if (file_.empty()) return;
  QString where = QDir::toNativeSeparators(qs(file_));
  // The footer shows the path either way; only its wording changes when no program took the file.
  if (open_file()(file_))
    where_->setText("报告文件：" + where);
  else
    where_->setText("没有程序能打开报告文件，它在：" + where);
}

}  // namespace bm::app
