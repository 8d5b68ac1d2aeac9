// Long operations run on a worker thread: their boxes are shown by the window's thread, one after
// the other in the operation's order, while the window's thread goes on serving events; the copy
// progress names the box that runs the job.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/background.h"
#include "app/converter_window.h"
#include "app/gui_thread_port.h"
#include "app/program.h"
#include "app/program_tables.h"
#include "converters/converter_dm.h"
#include "data/drivers/firebird/fb_driver.h"
#include "data/query.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

using converters::ConverterDefinition;
using test::RecordingPort;

// Records, with each box, whether the window's thread showed it.
class ThreadCheckingPort : public RecordingPort {
 public:
  void info(const std::string& text) override {
    on_window_thread.push_back(QThread::currentThread() == qApp->thread());
    RecordingPort::info(text);
  }
  void progress(const std::string& what, int64_t done, int64_t total) override {
    on_window_thread.push_back(QThread::currentThread() == qApp->thread());
    RecordingPort::progress(what, done, total);
  }
  void report(const std::string& text, const std::string& file) override {
    report_on_window_thread = QThread::currentThread() == qApp->thread();
    RecordingPort::report(text, file);
  }
  std::vector<bool> on_window_thread;
  bool report_on_window_thread = false;
};

ConverterDefinition& own_definition() {
  static ConverterDefinition d;
  return d;
}
const ConverterDefinition& own_definition_const() { return own_definition(); }

// While the operation runs: which thread it is on, and whether the window's thread still
// handled an event that was posted to it.
std::thread::id operation_thread;
std::atomic<bool> window_thread_served{false};

class Background : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& d = own_definition();
    d = ConverterDefinition{};
    d.code = "T";
    d.dm_class = "TDataQC";
    d.window.caption = "测试窗口";
    d.window.groups = converters::check_box_catalogue();
    d.window.enabled_boxes = {"cbxsal_selldetail"};
    d.window.buttons = {{"btnStart", "第一步"}};
    d.source = {"TTOQIM", data::DriverKind::INTRBASE, dir.file("src.fdb")};
    d.target = {"QIMDT", data::DriverKind::INTRBASE, dir.file("dst.fdb")};
    d.jobs = {{9, "select * from SRC_LINE", "SAL_SELLDETAIL", {"ID=ID"}, {}, {}}};
    d.jobs[0].feed = reconcile::SourceFeed({"SRC_LINE"});
    d.execute_order = {{"cbxsal_selldetail", {{9, "销售销退明细ok"}}}};
    d.steps["btnStart"] = {converters::message("一"), converters::custom("probe"), converters::message("二"),
                           converters::message("三")};
    d.custom["probe"] = [](converters::ConverterDM&) {
      operation_thread = std::this_thread::get_id();
      QMetaObject::invokeMethod(qApp, [] { window_thread_served = true; }, Qt::QueuedConnection);
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!window_thread_served && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    for (const auto& file : {d.source.designed, d.target.designed}) data::firebird::create_database(file);
    run(d.source.designed, "CREATE TABLE SRC_LINE (ID INTEGER)");
    run(d.source.designed, "INSERT INTO SRC_LINE VALUES (1)");
    run(d.target.designed, "CREATE TABLE SAL_SELLDETAIL (ID INTEGER)");
  }
  void run(const std::string& path, const std::string& sql) {
    data::Connection c("c", data::DriverKind::INTRBASE, data::profiles::file_profile(path));
    data::Query q("q", c);
    q.set_sql(sql);
    q.exec_sql();
  }

  test::TempDir dir;
  data::SilentPort silent;
  ConverterEntry entry{own_definition_const, "TfrmQC", &Program::frmQC, "TDataQC", &Program::DataQC, false};
};

TEST_F(Background, BoxesComeInOrderFromTheWindowsThreadWhileItServesEvents) {
  ThreadCheckingPort port;
  Program program(&port);
  converters::ConverterDM dm(own_definition(), silent);
  program.DataQC = &dm;
  ConverterWindow w(program, entry);
  window_thread_served = false;
  w.findChild<QPushButton*>("btnStart")->click();
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"一", "二", "三"}));
  EXPECT_EQ(port.on_window_thread, (std::vector<bool>{true, true, true}));
  EXPECT_NE(operation_thread, std::this_thread::get_id()) << "the step ran on a worker thread";
  EXPECT_TRUE(window_thread_served) << "the window's thread served events during the step";
  EXPECT_FALSE(background_busy());

  // The copy job's progress names the box that runs it, as table n of the ticked tables.
  port.clear();
  w.findChild<QCheckBox*>("cbxsal_selldetail")->setChecked(true);
  w.findChild<QPushButton*>("btnTOqim")->click();
  EXPECT_EQ(port.texts(), std::vector<std::string>{"销售销退明细ok"});
  ASSERT_FALSE(port.progress_reports.empty());
  EXPECT_EQ(port.progress_reports.back(), (RecordingPort::Progress{"第 1 张表，共 1 张：销售销退明细 (SAL_SELLDETAIL)", 1, 1}));
  // The reconciliation report after "执  行" reaches the window's thread, which shows its window.
  ASSERT_EQ(port.reports.size(), 1u);
  EXPECT_TRUE(port.report_on_window_thread);
}

TEST_F(Background, AFailureEndsTheStepInTheErrorBoxAndASecondPressWaits) {
  RecordingPort port;
  Program program(&port);
  converters::ConverterDM dm(own_definition(), silent);
  program.DataQC = &dm;
  own_definition().custom["probe"] = [&](converters::ConverterDM&) {
    // A press while the step runs is refused, not run inside it.
    bool nested = true;
    on_gui_thread([&] { nested = run_in_background(port, [] {}); });
    EXPECT_FALSE(nested);
    throw std::runtime_error("出错了");
  };
  ConverterWindow w(program, entry);
  w.findChild<QPushButton*>("btnStart")->click();
  EXPECT_EQ(port.boxes, (std::vector<RecordingPort::Box>{{RecordingPort::Box::Kind::Info, "一"},
                                                          {RecordingPort::Box::Kind::Error, "出错了"}}));
}

// The real message boxes, shown by the window's thread for a step on the worker thread: each is
// closed by a timer that records its title and text.
TEST_F(Background, RealBoxesAreTitledWithTheWindowsCaption) {
  Program program;  // the windows' own message boxes
  converters::ConverterDM dm(own_definition(), silent);
  program.DataQC = &dm;
  own_definition().custom["probe"] = [](converters::ConverterDM&) {};
  ConverterWindow w(program, entry);
  w.show();
  std::vector<std::pair<QString, QString>> seen;  // title, text
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen.emplace_back(box->windowTitle(), box->text());
      box->accept();
    }
  });
  closer.start(5);
  w.findChild<QPushButton*>("btnStart")->click();
  closer.stop();
  EXPECT_EQ(seen, (std::vector<std::pair<QString, QString>>{{"测试窗口", "一"}, {"测试窗口", "二"}, {"测试窗口", "三"}}));
}

}  // namespace
}  // namespace bm::app
