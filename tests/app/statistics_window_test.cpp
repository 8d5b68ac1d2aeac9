// The statistics window's own strip: which row of the report of how many, a bar that fills, and a
// stop that ends the report after the row being counted, with the lines so far kept.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

#include "app/background.h"
#include "app/gz_statistics_window.h"
#include "app/operation_panel.h"
#include "app/program.h"
#include "app/qt_text.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/stop_request.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/gz70/gz70_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

using test::RecordingPort;

class StatisticsStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    // No connect press: the report counts the designed databases.
    fixtures::create_gz70_database("book7");
    fixtures::create_bigcustomer_database("qimbookep", false);
    dm = std::make_unique<converters::ConverterDM>(converters::gz70_definition(), port);
    program.DataGZ = dm.get();
    window = program.open_statistics_window();
    panel = window->findChild<OperationPanel*>();
    memo = window->findChild<QPlainTextEdit*>("Memo1");
    button = window->findChild<QPushButton*>("Button1");
  }
  int lines() const { return memo->blockCount() - (memo->toPlainText().isEmpty() ? 1 : 0); }

  test::TempDir dir;
  RecordingPort port;
  Program program{&port};
  std::unique_ptr<converters::ConverterDM> dm;
  TgzToqimshowfrm* window = nullptr;
  OperationPanel* panel = nullptr;
  QPlainTextEdit* memo = nullptr;
  QPushButton* button = nullptr;
};

TEST_F(StatisticsStrip, ShowsRowOfHowManyAndAStopKeepsTheLinesSoFar) {
  ASSERT_NE(panel, nullptr);
  struct Seen {
    QString status;
    int value, maximum;
    bool stop, button;
  };
  std::vector<Seen> seen;
  std::function<void(int)> on_line;
  QObject::connect(memo, &QPlainTextEdit::textChanged, window, [&] {
    if (on_line) on_line(lines());
  });
  on_line = [&](int n) {
    if (n == 4)  // the first line of the second row
      seen.push_back({panel->status()->text(), panel->bar()->value(), panel->bar()->maximum(),
                      panel->stop_button()->isEnabled(), button->isEnabled()});
  };
  button->click();
  EXPECT_EQ(lines(), 42) << ss(memo->toPlainText()) << ::testing::PrintToString(port.texts());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(ss(seen[0].status), "第 2 项，共 14 项：客户资料");
  EXPECT_EQ(seen[0].value, 1);
  EXPECT_EQ(seen[0].maximum, 14);
  EXPECT_TRUE(seen[0].stop);
  EXPECT_FALSE(seen[0].button) << "a second press while it counts is refused visibly";
  EXPECT_EQ(ss(panel->status()->text()), "已完成");
  EXPECT_TRUE(port.boxes.empty()) << ::testing::PrintToString(port.texts());

  // 停止 during the second row: the report ends after it, the lines so far stay.
  on_line = [&](int n) {
    if (n == 42 + 5) panel->stop_button()->click();
  };
  button->click();
  EXPECT_EQ(lines(), 42 + 6);
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, RecordingPort::Box::Kind::Info);
  EXPECT_EQ(port.boxes[0].text.rfind(std::string(data::kStoppedByUser) + "：统计停在第 2 项（共 14 项）", 0), 0u)
      << port.boxes[0].text;
  EXPECT_EQ(ss(panel->status()->text()).rfind("已停止", 0), 0u);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(background_busy());

  // The window is usable again: the next press gives a whole report.
  on_line = nullptr;
  port.clear();
  button->click();
  EXPECT_EQ(lines(), 42 + 6 + 42);
  EXPECT_EQ(ss(panel->status()->text()), "已完成");
}

}  // namespace
}  // namespace bm::app
