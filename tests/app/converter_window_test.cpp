// The generic converter window: built from every converter's definition, and wired to its data
// module (connect, execute, steps) on a small definition of its own on the embedded engine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <functional>
#include <sstream>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/converter_window.h"
#include "app/program.h"
#include "app/program_tables.h"
#include "app/qt_text.h"
#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "data/drivers/firebird/fb_driver.h"
#include "data/query.h"
#include "data/stop_request.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

namespace names = converters::names;

using converters::ConverterDefinition;
using test::RecordingPort;

// Builds one window from each real converter entry and compares every widget it can find against
// that entry's definition. SCOPED_TRACE names the window class in any failure.
TEST(ConverterWindows, EachIsBuiltAsItsDefinitionSays) {
  RecordingPort port;
  Program program(&port);
  for (const auto& entry : converter_entries()) {
    const ConverterDefinition& def = entry.definition();
    ConverterWindow w(program, entry);
    SCOPED_TRACE(entry.window_class);
    EXPECT_EQ(w.property("className").toString(), entry.window_class);
    EXPECT_EQ(w.objectName().toStdString(), object_name(entry.window_class));
    // Checked only when the definition names a class of its own. An empty class leaves the entry's
    // class as the only source.
    if (!def.window.window_class.empty()) {
      EXPECT_EQ(def.window.window_class, entry.window_class);
    }
    EXPECT_EQ(ss(w.windowTitle()), def.window.caption);

    auto* source = w.findChild<QLineEdit*>(names::kSourceField);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(ss(source->text()), def.window.source_default);
    EXPECT_EQ(source->isEnabled(), def.window.source_enabled);
    EXPECT_EQ(w.findChild<QWidget*>(names::kOpenSource)->isEnabled(), def.window.source_enabled);
    EXPECT_EQ(ss(w.findChild<QLineEdit*>(names::kTargetField)->text()), def.window.target_default);

    for (const auto& b : def.window.buttons) {
      auto* button = w.findChild<QPushButton*>(qs(b.name));
      ASSERT_NE(button, nullptr) << b.name;
      EXPECT_EQ(ss(button->text()), b.caption) << b.name;
      EXPECT_EQ(button->isHidden(), !b.visible) << b.name;
      EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
      EXPECT_EQ(button->font().bold(), b.bold) << b.name;
    }
    // The connect and execute buttons must each exist exactly once, whether or not the
    // definition's own button list repeats them.
    for (const char* standard : {names::kConnectSource, names::kConnectTarget, names::kExecute})
      EXPECT_EQ(w.findChildren<QPushButton*>(standard).size(), 1) << standard;

    for (const auto& g : def.window.groups)
      for (const auto& c : g.boxes) {
        auto* box = w.findChild<QCheckBox*>(qs(c.name));
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(ss(box->text()), c.caption);
        // A box is enabled only when it is listed in enabled_boxes and its group's caption is not
        // in disabled_groups. No box starts ticked.
        bool enabled = def.window.enabled_boxes.count(c.name) && !def.window.disabled_groups.count(g.caption);
        EXPECT_EQ(box->isEnabled(), enabled) << c.name;
        EXPECT_FALSE(box->isChecked()) << c.name;
      }
    // The memo is checked only when the window has a widget under that name, because findChild
    // gives null otherwise.
    if (auto* memo = w.findChild<QWidget*>(qs(def.window.memo_name))) {
      EXPECT_TRUE(memo->property("readOnly").toBool());
    }
  }
}

// A converter of the test's own: a source table copied into a target table.
ConverterDefinition& own_definition() {
  // The entry below reaches this definition through a function, so each test's changes to the
  // static apply to windows it builds afterwards. SetUp resets it, so changes do not carry from
  // one test to the next.
  static ConverterDefinition d;
  return d;
}
const ConverterDefinition& own_definition_const() { return own_definition(); }

class ConverterWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both databases live in the temporary folder, so every test starts from empty files. The
    // source holds two books, and the target table has a primary key on BOOK_ID.
    src = dir.file("src.fdb");
    dst = dir.file("dst.fdb");
    data::firebird::create_database(src);
    data::firebird::create_database(dst);
    run(src, "CREATE TABLE SRC_BOOK (ID INTEGER, NAME VARCHAR(30))");
    run(src, "INSERT INTO SRC_BOOK VALUES (1, 'one')");
    run(src, "INSERT INTO SRC_BOOK VALUES (2, 'two')");
    run(dst, "CREATE TABLE BAS_BOOKINFO (BOOK_ID INTEGER NOT NULL PRIMARY KEY, BOOK_NAME VARCHAR(30))");

    auto& d = own_definition();
    d = ConverterDefinition{};
    d.code = "T";
    d.dm_class = "TDataGZ";
    d.window.caption = "test";
    // designed.fdb is never created. A connect or copy reaches the source only after a test types
    // src into the field or sets it in the definition.
    d.window.source_default = dir.file("designed.fdb");
    d.window.groups = converters::check_box_catalogue();
    d.window.enabled_boxes = {"cbxbas_bookinfo"};
    d.window.buttons = {{"btnStart", "第一步"}, {"btnTEST", "第七步"}};
    d.source = {"TTOQIM", data::DriverKind::INTRBASE, dir.file("designed.fdb")};
    d.target = {"QIMDT", data::DriverKind::INTRBASE, dst};
    d.target_queries = {"btQry_Temp_D"};
    d.jobs = {{1, "select * from SRC_BOOK", "BAS_BOOKINFO", {"BOOK_ID=ID", "BOOK_NAME=NAME"}, {}, {}}};
    d.jobs[0].feed = reconcile::SourceFeed({"SRC_BOOK"});
    d.execute_order = {{"cbxbas_bookinfo", {{1, "图书资料ok"}}}};
    // btnStart first runs a statement on a table that does not exist, so a test can see a failing
    // exec_show followed by the next action of the same step.
    d.steps["btnStart"] = {converters::exec_show("btQry_Temp_D", "DELETE FROM NO_SUCH_TABLE"),
                           converters::message("目标库初始化完成！")};
    d.steps["btnTEST"] = {converters::message("进行测试！")};
    // The fixture's module is built from the definition as SetUp left it. Tests that change the
    // definition build a module of their own afterwards.
    dm = std::make_unique<converters::ConverterDM>(d, silent);
    program.DataQC = dm.get();
  }
  void run(const std::string& path, const std::string& sql) {
    data::Connection c("c", data::DriverKind::INTRBASE, data::profiles::file_profile(path));
    data::Query q("q", c);
    q.set_sql(sql);
    q.exec_sql();
  }
  void press(ConverterWindow& w, const char* name) { w.findChild<QPushButton*>(name)->click(); }

  test::TempDir dir;
  std::string src, dst;
  data::SilentPort silent;
  RecordingPort port;
  // port is declared before program, so it is built first and destroyed last, which keeps the
  // &port that program holds valid. dm comes after both.
  Program program{&port};
  std::unique_ptr<converters::ConverterDM> dm;
  // Every window in these tests uses this entry: the test's definition under the TfrmQC and
  // TDataQC names, with the data module taken from Program::DataQC.
  ConverterEntry entry{own_definition_const, "TfrmQC", &Program::frmQC, "TDataQC", &Program::DataQC, false};
};

TEST_F(ConverterWiring, ButtonsRunOnTheSharedDataModule) {
  ConverterWindow first(program, entry), second(program, entry);
  // The first connect is to a file that does not exist, which gives 源连接失败. The field is then
  // pointed at src, and the target connects with its default dst.
  first.findChild<QLineEdit*>(names::kSourceField)->setText(qs(dir.file("missing.fdb")));
  press(first, names::kConnectSource);
  first.findChild<QLineEdit*>(names::kSourceField)->setText(qs(src));
  press(first, names::kConnectSource);
  press(first, names::kConnectTarget);
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"源连接失败", "源数据库ok", "目标数据库ok"}));
  EXPECT_EQ(dm->source_name, src);
  // After a press the module holds the window's recording port instead of the silent one it was
  // built with.
  EXPECT_NE(dm->port, &silent) << "the window hands its port to the data module";

  port.clear();
  // A second window is used here. With nothing ticked, execute shows no box, and cbxbas_client
  // stays disabled because only cbxbas_bookinfo is listed as enabled.
  press(second, names::kExecute);
  EXPECT_TRUE(port.boxes.empty()) << "nothing ticked, nothing shown";
  EXPECT_FALSE(second.findChild<QCheckBox*>("cbxbas_client")->isEnabled());
  second.findChild<QCheckBox*>("cbxbas_bookinfo")->setChecked(true);
  // Both windows share program.DataQC, so this copy runs on the connections the first window
  // opened.
  press(second, names::kExecute);  // the second window copies on the first one's connections
  EXPECT_EQ(port.texts(), std::vector<std::string>{"图书资料ok"});
  data::Query q("q", dm->target);
  q.set_sql("select count(*) as n from BAS_BOOKINFO");
  q.open();
  // Both source rows were copied, so the count is 2.
  EXPECT_EQ(q.field_text("n"), "2");

  port.clear();
  press(first, "btnStart");
  press(first, "btnTEST");
  // The failing exec_show gives a DataError box carrying its statement, and the step still goes on
  // to its message. btnTEST then shows its own box.
  EXPECT_EQ(port.boxes, (std::vector<RecordingPort::Box>{{RecordingPort::Box::Kind::DataError, "系统数据出错:DELETE FROM NO_SUCH_TABLE"},
                                                          {RecordingPort::Box::Kind::Info, "目标库初始化完成！"},
                                                          {RecordingPort::Box::Kind::Info, "进行测试！"}}));
}

// Between the step that switches the target's triggers off and the one that switches them on, the
// box of a failing step or of a stop says they are still off and which button switches them on.
TEST_F(ConverterWiring, AFailureOrStopWhileTheTriggersAreOffSaysSoAndNamesTheButton) {
  // Calls request_stop from inside a progress report, while a copy job is running. The flag
  // decides whether it does so.
  class StoppingPort : public RecordingPort {
   public:
    void progress(const std::string& what, int64_t done, int64_t total) override {
      RecordingPort::progress(what, done, total);
      if (stop) data::request_stop();  // the person presses 停止 while the copy runs
    }
    bool stop = false;
  } stopping;
  // A Program of its own, so that the boxes go to stopping and not to the fixture's port.
  Program p{&stopping};
  auto& d = own_definition();
  d.window.buttons = {{"btnStart", "第一步"}, {"btnTR_Close", "第二步 屏蔽触发器"}, {"btnEnd", "第四步 更新值"},
                      {"btnTR_Open", "第五步 恢复触发器"}};
  d.steps["btnStart"] = {converters::exec_show("btQry_Temp_D", "DELETE FROM BAS_BOOKINFO")};
  // No trigger procedures on this target: the quiet calls fail without a trace, as on a target
  // without them.
  d.steps["btnTR_Close"] = {converters::exec_quiet("btQry_Temp_D", "exec dis_tr")};
  d.steps["btnTR_Open"] = {converters::exec_quiet("btQry_Temp_D", "exec en_tr")};
  // The command updates a missing table, so btnEnd always fails at its first action.
  d.commands = {{"UPDATE_MISSING", false, {"UPDATE NO_SUCH_TABLE SET X = 1"}}};
  d.steps["btnEnd"] = {converters::command("UPDATE_MISSING"), converters::message("更新值完成！")};
  // Two jobs: a stop pressed during the first ends the step before the second.
  d.execute_order = {{"cbxbas_bookinfo", {{1, "图书资料ok"}, {1, "图书资料ok"}}}};
  converters::ConverterDM module(d, silent);
  p.DataQC = &module;
  // A single window serves every case below. The trigger state from one case carries into the
  // next, so the order of the cases matters.
  ConverterWindow w(p, entry);
  w.findChild<QLineEdit*>(names::kSourceField)->setText(qs(src));
  press(w, names::kConnectSource);
  press(w, names::kConnectTarget);
  w.findChild<QCheckBox*>("cbxbas_bookinfo")->setChecked(true);
  const std::string still_off = "目标库的触发器仍为屏蔽状态：请按“第五步 恢复触发器”。";
  // Gives an empty Box when nothing was shown, so the checks fail instead of reading past the end
  // of the vector.
  auto last_box = [&] { return stopping.boxes.empty() ? RecordingPort::Box{} : stopping.boxes.back(); };

  // Cases in trace order. btnEnd before any trigger step gives a plain error. After btnTR_Close
  // both an error and a stop carry the still-off sentence. After btnTR_Open both are plain again.
  struct Case {
    const char* presses;  // pressed in order; the last one's box is looked at
    bool stop;
    RecordingPort::Box::Kind kind;
    bool says_still_off;
  } cases[] = {
      {"btnEnd", false, RecordingPort::Box::Kind::Error, false},
      {"btnTR_Close btnEnd", false, RecordingPort::Box::Kind::Error, true},
      {"btnStart btnTOqim", true, RecordingPort::Box::Kind::Info, true},
      {"btnTR_Open btnEnd", false, RecordingPort::Box::Kind::Error, false},
      {"btnStart btnTOqim", true, RecordingPort::Box::Kind::Info, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presses);
    std::istringstream presses(c.presses);
    for (std::string b; presses >> b;) {
      // The flag applies to every press of the case, and the port is cleared before each press, so
      // the boxes left are those of the last press.
      stopping.stop = c.stop;
      stopping.clear();
      press(w, b.c_str());
    }
    RecordingPort::Box box = last_box();
    EXPECT_EQ(box.kind, c.kind) << box.text;
    if (c.stop) {
      // rfind with position 0 equals 0 only when the text begins with the stop message.
      EXPECT_EQ(box.text.rfind(data::kStoppedByUser, 0), 0u) << box.text;
    } else {
      EXPECT_NE(box.text.find("NO_SUCH_TABLE"), std::string::npos) << "the database's words stay: " << box.text;
    }
    EXPECT_EQ(box.text.find(still_off) != std::string::npos, c.says_still_off) << box.text;
  }
  stopping.stop = false;
}

// A database's error reaches the standard error box under a Chinese sentence that says what failed
// and in which database; the database's own words follow it.
TEST_F(ConverterWiring, ADatabaseErrorIsHeadedBySayingWhatFailedAndWhere) {
  // The SQL Server cases use the headline_t database created here. no_such_shop is never created,
  // so connecting to it fails.
  fixtures::use_test_sqlserver(dir.file("standin"));
  fixtures::create_sqlserver_database("headline_t");
  fixtures::run_tsql_script("headline_t", "CREATE TABLE BAS_BOOKINFO (BOOK_ID int NOT NULL PRIMARY KEY, BOOK_NAME varchar(30))");
  const std::string missing = dir.file("missing.fdb");
  auto on_sqlserver = [](ConverterDefinition& d, const char* database) {
    d.target = {"QIMDT", data::DriverKind::MSSQL, database};
  };
  auto failing_step = [](ConverterDefinition& d) {
    // The statement is given as two lines. The expected headlines show it joined with its spaces
    // collapsed: UPDATE NO_SUCH_TABLE SET X = 1.
    d.commands = {{"UPDATE_MISSING", false, {"UPDATE NO_SUCH_TABLE", "   SET X = 1"}}};
    d.steps["btnStart"] = {converters::command("UPDATE_MISSING"), converters::message("目标库初始化完成！")};
  };
  struct Case {
    const char* what;
    std::function<void(ConverterDefinition&)> change;
    std::vector<std::string> presses;
    std::string headline;  // the box's first line, up to its colon
    std::string words;     // somewhere in the box: the database the words name
  } cases[] = {
      {"a Firebird file that cannot be opened", [&](ConverterDefinition& d) { d.source.designed = missing; },
       {"btnTOqim"}, "无法打开数据库文件 " + missing, ""},
      {"a SQL Server database that cannot be reached", [&](ConverterDefinition& d) { on_sqlserver(d, "no_such_shop"); },
       {"btnTOqim"}, "无法连接到", "no_such_shop"},
      {"a step's statement on a Firebird target", failing_step, {"btnStart"},
       "在数据库文件 " + dst + " 上执行语句出错（UPDATE NO_SUCH_TABLE SET X = 1）", "NO_SUCH_TABLE"},
      {"a step's statement on SQL Server",
       [&](ConverterDefinition& d) {
         failing_step(d);
         on_sqlserver(d, "headline_t");
       },
       {"btnStart"}, "在SQL Server 数据库 headline_t 上执行语句出错（UPDATE NO_SUCH_TABLE SET X = 1）", "NO_SUCH_TABLE"},
      {"a copy job stopped by a key the target has", [](ConverterDefinition&) {}, {"btnTOqim", "btnTOqim"},
       "复制作业 BatchMove1（图书资料）出错，目标为数据库文件 " + dst + " 的表 BAS_BOOKINFO", "BAS_BOOKINFO"},
      {"a copy job into SQL Server stopped by a key", [&](ConverterDefinition& d) { on_sqlserver(d, "headline_t"); },
       {"btnTOqim", "btnTOqim"},
       "复制作业 BatchMove1（图书资料）出错，目标为SQL Server 数据库 headline_t 的表 BAS_BOOKINFO", ""},
      {"a copy job whose source table is missing",
       [&](ConverterDefinition& d) {
         d.jobs[0].source_sql = "select * from NO_SUCH_SOURCE";
         d.jobs[0].feed = reconcile::SourceFeed({"NO_SUCH_SOURCE"});
       }, {"btnTOqim"},
       "复制作业 BatchMove1（图书资料）出错，目标为数据库文件 " + dst + " 的表 BAS_BOOKINFO：\n在数据库文件 " + src +
           " 上执行语句出错（select * from NO_SUCH_SOURCE）",
       "NO_SUCH_SOURCE"},
  };
  // Each case builds its own module from its changed definition, so the fixture's module is
  // dropped first.
  dm.reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run(dst, "DELETE FROM BAS_BOOKINFO");
    ConverterDefinition& d = own_definition();
    // A copy taken before the change and restored after the case, so every case starts from the
    // same definition.
    const ConverterDefinition saved = d;
    // The default source, designed.fdb, does not exist, so every case starts from src. The case
    // for a missing file then overrides it.
    d.source.designed = src;
    c.change(d);
    {
      converters::ConverterDM module(d, silent);
      program.DataQC = &module;
      ConverterWindow w(program, entry);
      // Ticking the box makes btnTOqim run the copy job.
      w.findChild<QCheckBox*>("cbxbas_bookinfo")->setChecked(true);
      port.clear();
      for (const auto& b : c.presses) press(w, b.c_str());
      std::string text;
      for (const auto& box : port.boxes)
        if (box.kind == RecordingPort::Box::Kind::Error) text = box.text;
      EXPECT_EQ(text.rfind(c.headline, 0), 0u) << text;
      // Takes the text from the full-width colon and line break that follow the headline. If that
      // separator is missing, find returns npos and min clamps to the size, which gives an empty
      // string. The separator alone is 4 bytes in UTF-8, so the next check needs at least two more
      // bytes of the database's words.
      std::string below = text.substr(std::min(text.size(), text.find("：\n", c.headline.size())));
      EXPECT_GT(below.size(), 5u) << "the database's own words follow: " << text;
      // An empty words string is found at position 0 of any text, so those cases check only the
      // headline.
      EXPECT_NE(text.find(c.words), std::string::npos) << text;
    }
    // Cleared so that the program does not point at the module destroyed above when the next case
    // or teardown runs.
    program.DataQC = nullptr;
    d = saved;
  }
}

TEST_F(ConverterWiring, AMissingDataModuleIsReportedNotFollowed) {
  // With no data module set, a connect press must give exactly one Error box.
  program.DataQC = nullptr;
  ConverterWindow w(program, entry);
  press(w, names::kConnectSource);
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_EQ(port.boxes[0].kind, RecordingPort::Box::Kind::Error);
}

}  // namespace
}  // namespace bm::app
