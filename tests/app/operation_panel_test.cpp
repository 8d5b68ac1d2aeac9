// The strip at the foot of a window while a copy runs from it: which table of how many, rows done
// of the table's rows, a bar that fills; every other control disabled meanwhile; and a stop
// button that ends the copy after the batch being written, keeps what was committed, and leaves
// the window usable again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

#include "app/background.h"
#include "app/converter_window.h"
#include "app/operation_panel.h"
#include "app/program.h"
#include "app/program_tables.h"
#include "app/qt_text.h"
#include "converters/converter_dm.h"
#include "data/drivers/firebird/fb_driver.h"
#include "data/query.h"
#include "data/stop_request.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

using converters::ConverterDefinition;
using test::RecordingPort;

constexpr int kLines = 30000;  // three commits of the copy job's 10,000 rows

// Lets a test look at the window, or press in it, the moment a box or a progress report comes.
class WatchingPort : public RecordingPort {
 public:
  void info(const std::string& text) override {
    RecordingPort::info(text);
    if (on_info) on_info(text);
  }
  void progress(const std::string& what, int64_t done, int64_t total) override {
    RecordingPort::progress(what, done, total);
    if (on_progress) on_progress(what, done, total);
  }
  std::function<void(const std::string&)> on_info;
  std::function<void(const std::string&, int64_t, int64_t)> on_progress;
};

// One mutable static definition shared by all tests and rebuilt in SetUp. definition_const adapts
// it to the const getter ConverterEntry takes.
ConverterDefinition& definition() {
  static ConverterDefinition d;
  return d;
}
const ConverterDefinition& definition_const() { return definition(); }

class OperationStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& d = definition();
    // Reset first, so nothing from a previous test survives in the static.
    d = ConverterDefinition{};
    d.code = "T";
    d.dm_class = "TDataQC";
    d.window.caption = "测试窗口";
    d.window.groups = converters::check_box_catalogue();
    // Only the detail and master boxes are enabled; every other catalogue box stays off.
    d.window.enabled_boxes = {"cbxsal_selldetail", "cbxsal_sellmaster"};
    d.window.buttons = {{"btnStart", "第一步"}};
    d.window.memo = {"说明一", "说明二"};
    d.source = {"TTOQIM", data::DriverKind::INTRBASE, dir.file("src.fdb")};
    d.target = {"QIMDT", data::DriverKind::INTRBASE, dir.file("dst.fdb")};
    // Job 9 copies SRC_LINE into SAL_SELLDETAIL and job 8 copies SRC_HEAD into SAL_SELLMASTER,
    // each mapping ID to ID.
    d.jobs = {{9, "select * from SRC_LINE", "SAL_SELLDETAIL", {"ID=ID"}, {}, {}, {{"SRC_LINE"}}},
              {8, "select * from SRC_HEAD", "SAL_SELLMASTER", {"ID=ID"}, {}, {}, {{"SRC_HEAD"}}}};
    // The detail table runs before the master, so a stop during the detail copy leaves the master
    // untouched.
    d.execute_order = {{"cbxsal_selldetail", {{9, "销售销退明细ok"}}}, {"cbxsal_sellmaster", {{8, "销售销退主表ok"}}}};
    d.steps["btnStart"] = {converters::message("一")};
    for (const auto& file : {d.source.designed, d.target.designed}) data::firebird::create_database(file);
    run(d.source.designed, "CREATE TABLE SRC_LINE (ID INTEGER)");
    run(d.source.designed, "CREATE TABLE DIGIT (N INTEGER)");
    for (int i = 0; i < 10; ++i) run(d.source.designed, "INSERT INTO DIGIT VALUES (" + std::to_string(i) + ")");
    // The five-way cross join of DIGIT gives every number from 0 to 99999. f.N < 3 keeps 0 to
    // 29999, that is 30000 distinct IDs; for example a=4, f=2 gives 20004.
    run(d.source.designed,
        "INSERT INTO SRC_LINE SELECT a.N + 10 * b.N + 100 * c.N + 1000 * e.N + 10000 * f.N "
        "FROM DIGIT a, DIGIT b, DIGIT c, DIGIT e, DIGIT f WHERE f.N < " + std::to_string(kLines / 10000));
    run(d.source.designed, "CREATE TABLE SRC_HEAD (ID INTEGER)");
    run(d.source.designed, "INSERT INTO SRC_HEAD VALUES (1)");
    run(d.target.designed, "CREATE TABLE SAL_SELLDETAIL (ID INTEGER)");
    run(d.target.designed, "CREATE TABLE SAL_SELLMASTER (ID INTEGER)");
  }
  // Opens a separate connection for each statement.
  void run(const std::string& path, const std::string& sql) {
    data::Connection c("c", data::DriverKind::INTRBASE, data::profiles::file_profile(path));
    data::Query q("q", c);
    q.set_sql(sql);
    q.exec_sql();
  }
  int64_t target_rows(const std::string& table) {
    data::Connection c("c", data::DriverKind::INTRBASE, data::profiles::file_profile(definition().target.designed));
    // Takes the single cell of the count query and parses it as a number.
    return std::stoll(test::query_rows(c, "select count(*) from " + table).at(0));
  }

  test::TempDir dir;
  data::SilentPort silent;
  // Binds the test definition to the frmQC and DataQC members under the class names used here.
  ConverterEntry entry{definition_const, "TfrmQC", &Program::frmQC, "TDataQC", &Program::DataQC, false};
};

TEST_F(OperationStrip, ShowsTableOfHowManyWithRowsOfItsTotalWhileEveryOtherControlWaits) {
  WatchingPort port;
  Program program(&port);
  converters::ConverterDM dm(definition(), silent);
  // The window looks up its data module through the program, so it must point at this stack-owned
  // one.
  program.DataQC = &dm;
  ConverterWindow w(program, entry);
  auto* panel = w.findChild<OperationPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(ss(panel->status()->text()), "就绪");
  EXPECT_FALSE(panel->stop_button()->isEnabled()) << "nothing to stop yet";
  auto* lines = w.findChild<QCheckBox*>("cbxsal_selldetail");
  lines->setChecked(true);
  w.findChild<QCheckBox*>("cbxsal_sellmaster")->setChecked(true);

  struct Seen {
    QString status;
    int maximum, value;
    bool stop, start, box, memo;
  };
  std::vector<Seen> seen;
  // Only the report at exactly 10000 rows is kept. That is the detail table's first commit; the
  // one-row master never reaches it, so one snapshot is expected.
  port.on_progress = [&](const std::string&, int64_t done, int64_t) {
    if (done != 10000) return;
    seen.push_back({panel->status()->text(), panel->bar()->maximum(), panel->bar()->value(),
                    panel->stop_button()->isEnabled(), w.findChild<QPushButton*>("btnStart")->isEnabled(),
                    lines->isEnabled(), w.findChild<QPlainTextEdit*>()->isEnabled()});
  };
  w.findChild<QPushButton*>("btnTOqim")->click();

  EXPECT_EQ(port.texts(), (std::vector<std::string>{"销售销退明细ok", "销售销退主表ok"}));
  ASSERT_EQ(seen.size(), 1u);
  // Table position of the total count, label with table name, then rows done against that table's
  // total row count.
  EXPECT_EQ(ss(seen[0].status), "第 1 张表，共 2 张：销售销退明细 (SAL_SELLDETAIL)　已处理 10000 / 30000 行");
  // The bar's maximum is the table's row count, 30000, and its value is the rows done.
  EXPECT_EQ(seen[0].maximum, kLines);
  EXPECT_EQ(seen[0].value, 10000);
  EXPECT_TRUE(seen[0].stop);
  EXPECT_FALSE(seen[0].start) << "a press while the copy runs is refused visibly";
  EXPECT_FALSE(seen[0].box);
  EXPECT_TRUE(seen[0].memo) << "the memo stays scrollable";

  // Over: the strip says so, and every control is as it was.
  EXPECT_EQ(ss(panel->status()->text()), "已完成");
  EXPECT_FALSE(panel->stop_button()->isEnabled());
  EXPECT_TRUE(w.findChild<QPushButton*>("btnStart")->isEnabled());
  EXPECT_TRUE(lines->isEnabled());
  // A box outside enabled_boxes stays disabled after the run re-enables the others.
  EXPECT_FALSE(w.findChild<QCheckBox*>("cbxbas_bookinfo")->isEnabled()) << "a box the converter leaves off stays off";
}

TEST_F(OperationStrip, StopEndsTheCopyAfterTheBatchBeingWrittenAndKeepsWhatWasCommitted) {
  WatchingPort port;
  Program program(&port);
  converters::ConverterDM dm(definition(), silent);
  program.DataQC = &dm;
  ConverterWindow w(program, entry);
  auto* panel = w.findChild<OperationPanel*>();
  w.findChild<QCheckBox*>("cbxsal_selldetail")->setChecked(true);
  w.findChild<QCheckBox*>("cbxsal_sellmaster")->setChecked(true);
  port.on_progress = [&](const std::string&, int64_t done, int64_t) {
    if (done == 10000) panel->stop_button()->click();  // the person presses 停止
  };
  w.findChild<QPushButton*>("btnTOqim")->click();

  // The rows up to the next commit stay; the header table after it was not started.
  EXPECT_EQ(target_rows("SAL_SELLDETAIL"), 20000);
  // The master copy comes after the detail in execute_order and never started.
  EXPECT_EQ(target_rows("SAL_SELLMASTER"), 0);
  ASSERT_EQ(port.boxes.size(), 1u) << ::testing::PrintToString(port.texts());
  EXPECT_EQ(port.boxes[0].kind, RecordingPort::Box::Kind::Info) << "a stop is the person's choice, not an error";
  EXPECT_EQ(port.boxes[0].text.rfind(data::kStoppedByUser, 0), 0u) << port.boxes[0].text;
  EXPECT_NE(port.boxes[0].text.find("已提交的行保留"), std::string::npos) << port.boxes[0].text;
  // The run report still comes, naming the master table as not started.
  ASSERT_EQ(port.reports.size(), 1u) << "the report comes also after a stop";
  EXPECT_NE(port.reports[0].text.find("用户停止（未开始）"), std::string::npos) << port.reports[0].text;

  EXPECT_EQ(ss(panel->status()->text()), "已停止（用户停止），已提交的行保留");
  // Both the busy flag and the stop request are cleared once the stopped copy ends.
  EXPECT_FALSE(background_busy());
  EXPECT_FALSE(data::stop_requested()) << "the next press starts without the old stop";
  // The window is usable again: the next press runs.
  port.clear();
  // The hook is removed so a later progress report cannot press stop again.
  port.on_progress = nullptr;
  // Step one shows its single message, proving the window accepts presses again.
  w.findChild<QPushButton*>("btnStart")->click();
  EXPECT_EQ(port.texts(), std::vector<std::string>{"一"});
  EXPECT_EQ(ss(panel->status()->text()), "已完成");
}

}  // namespace
}  // namespace bm::app
