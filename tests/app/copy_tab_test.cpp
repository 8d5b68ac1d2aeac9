// The first tab drives a whole standard-edition copy on the embedded engine: a filled shop into a
// freshly installed database, by typing the paths and pressing the buttons as a technician does.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <filesystem>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/copy_tab.h"
#include "migrate/bas_dm.h"
#include "app/main_window.h"
#include "app/maintenance_tab.h"
#include "app/program.h"
#include "app/qt_text.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/stop_request.h"
#include "migrate/standard_copy_plan.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

using test::RecordingPort;

// Each test copies the two template databases into its own temporary directory and starts a
// Program whose boxes go to a RecordingPort, so a test reads what each button said from `port`
// rather than from real dialogs.
class CopyTab : public ::testing::Test {
 protected:
  // A filled shop and a fresh database, built once and copied for each test.
  static const test::TempDir& templates() {
    static test::TempDir t;
    // The lambda runs only on the first call. Later calls return the same directory with both
    // files already built, so the shop is filled once for all tests.
    static bool built = [] {
      fixtures::create_standard_database(t.file("shop.fdb"));
      // The connection is scoped to the lambda and closes when it returns, before any test copies
      // shop.fdb.
      data::Connection c("shop", data::DriverKind::INTRBASE, data::profiles::file_profile(t.file("shop.fdb")));
      fixtures::fill_shop(c, 1);
      fixtures::create_standard_database(t.file("fresh.fdb"));
      return true;
    }();
    (void)built;
    return t;
  }
  void SetUp() override {
    // With default options, copy_file throws if the destination already exists. Each test
    // therefore relies on its own `dir` not yet holding these names.
    std::filesystem::copy_file(templates().file("shop.fdb"), source());
    std::filesystem::copy_file(templates().file("fresh.fdb"), target());
    // The hook replaces running a modal dialog. It stores the text of the dialog's Memo1 child and
    // returns at once, so nothing blocks.
    program.exec_modal = [this](QDialog& d) {
      modal_memo = d.findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString();
    };
    // The hook is installed before start().
    program.start();
  }
  std::string source() { return dir.file("source.fdb"); }
  std::string target() { return dir.file("target.fdb"); }

  // T defaults to QPushButton so press() can click by name. A missing name fails the test with the
  // name as the message.
  template <typename T = QPushButton>
  T* child(const char* name) {
    T* w = program.Mainfrm->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void press(const char* name) { child(name)->click(); }

  // Opens a fresh connection on every call and returns the count as text. Source and target counts
  // are therefore compared as strings, for example "12" against "12".
  std::string count(const std::string& path, const std::string& table) {
    data::Connection c("count", data::DriverKind::INTRBASE, data::profiles::file_profile(path));
    data::Query q("q", c);
    q.set_sql("select count(*) as n from " + table);
    q.open();
    return q.field_text("n");
  }

  // Members are destroyed in reverse order, so `program`, which holds a pointer to `port`, goes
  // before it.
  test::TempDir dir;
  RecordingPort port;
  Program program{&port};
  std::string modal_memo;
};

// Connects both databases, then presses the tab's steps in order with every plan box ticked, and
// checks that no error box appeared and every copy job's table matches.
TEST_F(CopyTab, TheButtonsCopyTheWholeShop) {
  child<QLineEdit>("EdtDataS")->setText(qs(source()));
  child<QLineEdit>("EdtDataD")->setText(qs(target()));
  press("btnS");
  press("btnD");
  // Exactly these two boxes, one per connect press, in press order.
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"源数据库ok", "目标数据库ok"}));
  // After both connections, step three's all-tables box starts ticked.
  EXPECT_TRUE(child<QCheckBox>("cbxsys_all")->isChecked());

  press("btnStart");
  press("btnTR_Close");
  press("btnAllBatchMove");
  // Ticks every box the copy plan lists, so every job runs when 执 行 is pressed.
  for (const auto& group : migrate::copy_tab_check_boxes())
    for (const auto& box : group.boxes) child<QCheckBox>(box.name)->setChecked(true);
  press("btnTOqim");
  press("btnTR_Open");
  press("btnOP");

  // No box of the whole run may be an error; its text becomes the failure message.
  for (const auto& box : port.boxes) EXPECT_NE(box.kind, RecordingPort::Box::Kind::Error) << box.text;
  auto texts = port.texts();
  // Checks membership only, so the order of the boxes below does not matter.
  auto shown = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  for (const char* t : {"操作已成功", "所有系统表已完成！", "图书资料ok", "盘点单新明细表ok", "系统日志ok",
                        "图书资料修复操作成功!", "其它最大值操作成功！"})
    EXPECT_TRUE(shown(t)) << t;

  // For each job, the target must end with as many rows as the source.
  for (const auto& job : migrate::standard_copy_jobs())
    EXPECT_EQ(count(target(), job.table), count(source(), job.table)) << job.table;
  // Equal counts would also pass if both were "0"; this line proves book rows really arrived.
  EXPECT_NE(count(target(), "BAS_BOOKINFO"), "0");
}

// A stop during 执 行 after step 2 says the triggers are still off; after step 4 it does not.
TEST_F(CopyTab, AStopBetweenStepsTwoAndFourSaysTheTriggersAreStillOff) {
  // Requests a stop on every progress report, so the first report of any copy stops it.
  class StoppingPort : public RecordingPort {
   public:
    void progress(const std::string& what, int64_t done, int64_t total) override {
      RecordingPort::progress(what, done, total);
      data::request_stop();  // the person presses 停止 while the copy runs
    }
  };
  StoppingPort stopping;
  // A separate Program, so the boxes of this run go to `stopping` and not to the fixture's port.
  Program p{&stopping};
  p.start();
  auto find = [&](const char* name) { return p.Mainfrm->findChild<QPushButton*>(name); };
  p.Mainfrm->findChild<QLineEdit*>("EdtDataS")->setText(qs(source()));
  p.Mainfrm->findChild<QLineEdit*>("EdtDataD")->setText(qs(target()));
  // Connects and runs steps one and two, leaving triggers off, with step three skipped.
  for (const char* b : {"btnS", "btnD", "btnStart", "btnTR_Close"}) find(b)->click();
  for (const auto& group : migrate::copy_tab_check_boxes())
    for (const auto& box : group.boxes) p.Mainfrm->findChild<QCheckBox*>(box.name)->setChecked(true);
  // rfind at position 0 is a starts-with test. The lambda returns the first box beginning with the
  // stop text, or an empty string.
  auto stop_box = [&] {
    for (const auto& box : stopping.boxes)
      if (box.text.rfind(data::kStoppedByUser, 0) == 0) return box.text;
    return std::string();
  };
  // Cleared so stop_box sees only boxes from this press.
  stopping.clear();
  find("btnTOqim")->click();
  std::string text = stop_box();
  ASSERT_FALSE(text.empty()) << ::testing::PrintToString(stopping.texts());
  const std::string still_off = "\n目标库的触发器仍为屏蔽状态：请按“第四步 还原触发器”。";
  EXPECT_NE(text.find(still_off), std::string::npos) << text;

  // Step 4, then step 1 again (it empties what the stopped copy left), then 执 行 stopped again.
  for (const char* b : {"btnTR_Open", "btnStart"}) find(b)->click();
  stopping.clear();
  find("btnTOqim")->click();
  text = stop_box();
  ASSERT_FALSE(text.empty()) << ::testing::PrintToString(stopping.texts());
  // The same stop after step four must not carry the triggers-off sentence.
  EXPECT_EQ(text.find(still_off), std::string::npos) << text;
}

TEST_F(CopyTab, StepThreeUntickedAndTheHintButton) {
  child<QLineEdit>("EdtDataS")->setText(qs(source()));
  child<QLineEdit>("EdtDataD")->setText(qs(target()));
  press("btnS");
  press("btnD");
  // Cleared so the checks below see only what step three and the hint button show.
  port.clear();
  std::string departments = count(target(), "BAS_DEPARTMENT");
  // With the all-tables box unticked, step three must neither copy nor show anything.
  child<QCheckBox>("cbxsys_all")->setChecked(false);
  press("btnAllBatchMove");
  EXPECT_TRUE(port.boxes.empty()) << "with cbxsys_all unticked nothing is copied or shown";
  EXPECT_EQ(count(target(), "BAS_DEPARTMENT"), departments);
  press("btnBatchMove");
  EXPECT_EQ(port.texts(), std::vector<std::string>{"勾选选项表导入数据！"});
}

// The rules dialog is modal, so the SetUp hook captures its memo text.
TEST_F(CopyTab, TestRulesOpenModally) {
  press("btnTest");
  std::string expected;
  // Joins the rule lines with single newlines and no trailing newline, matching the memo's plain
  // text.
  for (const auto& line : migrate::test_rule_lines()) expected += (expected.empty() ? "" : "\n") + line;
  EXPECT_EQ(modal_memo, expected);
}

// The maintenance tab's default range starts at a fixed date at midnight and ends today at
// 23:59:59. Each date is paired with its own time.
TEST_F(CopyTab, TheMaintenancePickersPairEachDateWithItsOwnTime) {
  auto* tab = program.Mainfrm->findChild<MaintenanceTab*>();
  ASSERT_NE(tab, nullptr);
  migrate::DateRange r = tab->range();
  QDate today = QDate::currentDate();
  EXPECT_EQ(r.from, (data::Timestamp{{2001, 6, 10}, {0, 0, 0, 0}}));
  EXPECT_EQ(r.to, (data::Timestamp{{today.year(), today.month(), today.day()}, {23, 59, 59, 0}}));
}

}  // namespace
}  // namespace bm::app

namespace bm::app {
namespace {

// A file that cannot be opened reaches the error box with the file named in Chinese first and
// the engine's own words below.
TEST_F(CopyTab, AnUnopenableFileIsNamedAboveTheEnginesWords) {
  // A path inside the test directory that is never created.
  std::string missing = dir.file("no-such-shop.fdb");
  child<QLineEdit>("EdtDataS")->setText(qs(missing));
  press("btnS");  // "源连接失败"; the connection keeps the missing file's profile
  port.clear();
  // Step three on the failed source yields exactly one box, and it is an error.
  press("btnAllBatchMove");
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, RecordingPort::Box::Kind::Error);
  const std::string& text = port.boxes[0].text;
  // The box starts with the file-named line ending in a colon and newline.
  EXPECT_EQ(text.rfind("无法打开数据库文件 " + missing + "：\n", 0), 0u) << text;
  // Something must follow that line, so the engine's message is not dropped.
  EXPECT_GT(text.size(), ("无法打开数据库文件 " + missing + "：\n").size()) << "the engine's words follow";
}

}  // namespace
}  // namespace bm::app
