/*
 * Shows a window that lists the statistics report line by line in a memo. The report runs on a
 * worker thread through run_in_background. Each line is appended on the window's thread, and each
 * group of three lines completes one row. After each row, the progress strip moves on and a stop
 * request is checked.
 */
#include "app/gz_statistics_window.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/background.h"
#include "app/gui_thread_port.h"
#include "app/operation_panel.h"
#include "app/program.h"
#include "app/qt_text.h"
#include "converters/gz70/gz70_statistics.h"
#include "data/stop_request.h"

namespace bm::app {

namespace {

// The kind of data a row of the report counts: "图书资料" of "图书资料源数据库：".
std::string row_caption(const converters::StatisticsRow& row) {
  const std::string tail = "源数据库：";
  const std::string& label = row.source_label;
  // A label shorter than the tail, or not ending in it, is returned whole.
  bool ends = label.size() >= tail.size() && label.compare(label.size() - tail.size(), tail.size(), tail) == 0;
  return ends ? label.substr(0, label.size() - tail.size()) : label;
}

// "第 3 项，共 14 项：供应商资料"
QString row_text(size_t index) {
  const auto& rows = converters::gz70_statistics_rows();
  // The index is zero-based and shown one-based. at() throws std::out_of_range for an index past
  // the last row.
  return QString("第 %1 项，共 %2 项：%3").arg(index + 1).arg(rows.size()).arg(qs(row_caption(rows.at(index))));
}

}  // namespace

TgzToqimshowfrm::TgzToqimshowfrm(Program& program)
    : QWidget(nullptr, Qt::Window), program_(program), port_(this, program.injected_port) {
  setObjectName("gzToqimshowfrm");
  setProperty("className", "TgzToqimshowfrm");
  setWindowTitle("查看统计数据");
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* button = new QPushButton("查看统计数据", this);
  button->setObjectName("Button1");
  connect(button, &QPushButton::clicked, this, &TgzToqimshowfrm::Button1Click);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  layout->addWidget(button, 0, Qt::AlignHCenter);
  layout->addWidget(new OperationPanel(this));
  resize(520, 460);
}

void TgzToqimshowfrm::Button1Click() {
  data::MessagePort& port = port_.get();
  // This window always uses the module held in DataGZ.
  converters::ConverterDM* dm = program_.DataGZ;
  if (!dm) {
    port.error("数据模块 TDataGZ 未能创建");
    return;
  }
  dm->port = &port;
  QPlainTextEdit* memo = memo_;
  OperationPanel* panel = panel_of(this);
  const size_t rows = converters::gz70_statistics_rows().size();
  constexpr size_t kLinesPerRow = 3;  // source, target, separator
  // Counts lines across the whole report and is shared by reference with the callback.
  size_t lines = 0;
  run_in_background(this, port, [&] {
    on_gui_thread([&] { panel->show_step(row_text(0), 0, static_cast<int64_t>(rows)); });
    // Each line reaches the memo on the window's thread, as soon as it is counted; after each row
    // the strip moves on, and a stop ends the report there.
    converters::gz70_statistics_report(*dm, [&](const std::string& line) {
      on_gui_thread([&] { memo->appendPlainText(qs(line)); });
      if (++lines % kLinesPerRow != 0) return;
      size_t done = lines / kLinesPerRow;
      // No stop is raised after the last row, so a finished report always ends with the "已统计"
      // total. The thrown StoppedByUser leaves through the report, and the failure guard shows its
      // text as an info box.
      if (done < rows && data::stop_requested())
        throw data::StoppedByUser(std::string(data::kStoppedByUser) + "：统计停在第 " + std::to_string(done) +
                                  " 项（共 " + std::to_string(rows) + " 项），已列出的行留在上面。");
      on_gui_thread([&] {
        panel->show_step(done < rows ? row_text(done) : QString("已统计 %1 项").arg(rows), static_cast<int64_t>(done),
                         static_cast<int64_t>(rows));
      });
    });
  });
}

}  // namespace bm::app
