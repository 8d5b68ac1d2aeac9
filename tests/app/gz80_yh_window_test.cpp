// The GZ80 and YH importers from their windows: opened as the launchers open them, the source
// named in the field, every button pressed in caption order with every enabled box ticked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <map>

#include "app/converter_window.h"
#include "app/program.h"
#include "app/qt_text.h"
#include "converters/button_names.h"
#include "data/drivers/install.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/gz80/gz80_db.h"
#include "tests/fixtures/yh/yh_db.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

namespace names = converters::names;

using Rows = std::vector<std::string>;

// SetUp installs the drivers and points the SQL Server fixture at `dir`. It then records the class
// name of every modal dialog instead of running it, before starting the program.
class ImporterWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    program.exec_modal = [this](QDialog& d) { modal.push_back(d.property("className").toString().toStdString()); };
    program.start();
  }

  // Names the source, ticks every enabled box, then presses the buttons; the boxes of each
  // press in `shown`. `between` runs after the named button (the technician's work by hand).
  void run(ConverterWindow& w, const std::string& source, const std::vector<std::string>& buttons,
           const std::string& after = {}, const std::function<void()>& between = {}) {
    // Boxes are ticked before any button is pressed, so the choice is made before the connections
    // exist.
    w.findChild<QLineEdit*>(names::kSourceField)->setText(qs(source));
    for (auto* box : w.findChildren<QCheckBox*>())
      if (box->isEnabled()) box->setChecked(true);
    for (const auto& b : buttons) {
      // Cleared per button, so shown[b] holds only that press's boxes. A button named twice keeps
      // only its last press.
      port.clear();
      auto* button = w.findChild<QPushButton*>(qs(b));
      // An ASSERT here returns from run() only; the test body carries on to its own checks.
      ASSERT_NE(button, nullptr) << b;
      button->click();
      shown[b] = port.texts();
      // `after` defaults to empty, which matches no button. The default empty `between`, which
      // would throw std::bad_function_call if called, is therefore never invoked.
      if (b == after) between();
    }
  }

  test::TempDir dir;
  test::RecordingPort port;
  Program program{&port};
  std::vector<std::string> modal;
  std::map<std::string, Rows> shown;
};

TEST_F(ImporterWindow, Gz80ImportsFromItsModalWindow) {
  fixtures::create_gz80_database("book80");
  fixtures::create_bigcustomer_database("qimbookep", false);  // identity columns as installed
  // GZ80 opens through exec_modal, so the hook records it and returns at once, leaving `w` usable.
  ConverterWindow* w = program.open_converter_window("TGZ8TOqimstd");
  EXPECT_EQ(modal, Rows{"TGZ8TOqimstd"});
  // GZ80 leaves cbxarp_pay disabled, so run() does not tick it.
  EXPECT_FALSE(w->findChild<QCheckBox*>("cbxarp_pay")->isEnabled());
  run(*w, "book80",
      {names::kConnectSource, names::kConnectTarget, "btnStart", "btnGZ", "btnBatchMove", names::kExecute, "btnEnd",
       "btnTR", "btnOP"});
  EXPECT_EQ(shown[names::kConnectSource], Rows{"源数据库ok"});
  EXPECT_EQ(shown[names::kConnectTarget], Rows{"目标数据库ok"});
  EXPECT_EQ(shown["btnStart"], (Rows{"源数据库初始化完成！", "目标库初始化完成！"}));
  EXPECT_EQ(shown[names::kExecute],
            (Rows{"图书资料ok", "客户资料ok", "供应商资料ok", "会员资料ok", "库存资料ok", "进货主表资料ok",
                  "销售主表资料ok", "进货明细表资料ok", "销售明细表资料ok", "统计分类表资料ok"}));
  // GZ80's customer 1 holds the retail customer's number: one box says so.
  ASSERT_EQ(shown["btnEnd"].size(), 2u) << ::testing::PrintToString(shown["btnEnd"]);
  // Checks only the box's beginning; the rest of its text is free.
  EXPECT_EQ(shown["btnEnd"][0].rfind("客户编号 1 是导入的客户“新华书店”", 0), 0u);
  EXPECT_EQ(shown["btnEnd"][1], "更新值操作完成！");
  EXPECT_EQ(shown["btnTR"], Rows{"还原操作成功！"});
  EXPECT_EQ(shown["btnOP"].back(), "操作完成！");
  // Queried through the converter's target connection after the run.
  data::Connection& target = program.DataGZ80->target;
  EXPECT_EQ(test::query_rows(target,
                             "select book_id, book_name, in_price, allowuse, store_no, usemem_jifen from bas_bookinfo "
                             "order by book_id"),
            (Rows{"1|红楼梦|0.6500|1|N1|1", "2|算法导论|0.6500|1|N1|1", "3|地方志|0.6500|1|N1|1"}));
  EXPECT_EQ(test::query_rows(target, "select client_no, store_no, allowuse from bas_provide order by client_no"),
            (Rows{"1|1|1", "2|0|1"}));
  EXPECT_EQ(test::query_rows(target, "select order_no, ctype from sal_sellmaster order by order_no"),
            (Rows{"2001|L", "2002|R"}));
}

// YH opens without a modal dialog and enables the classification box.
TEST_F(ImporterWindow, YhImportsFromItsWindowWithTheClassificationBox) {
  fixtures::create_yh_database("yh");
  fixtures::create_bigcustomer_database("qimbookep", false);
  ConverterWindow* w = program.open_converter_window("TfrmYH");
  EXPECT_TRUE(modal.empty());
  EXPECT_TRUE(w->findChild<QCheckBox*>("cbxbusi_class")->isEnabled());
  run(*w, "yh",
      {names::kConnectSource, names::kConnectTarget, "btnStart", "btnTR_Close", "btnBatchMove", names::kExecute,
       "btnEnd", "btnTR_Open", "btnOP", "btnTEST"},
      "btnStart", [] { fixtures::create_yh_line_views("yh"); });
  EXPECT_EQ(shown["btnStart"], (Rows{"源数据库初始化完成！", "目标库初始化完成！"}));
  EXPECT_EQ(shown[names::kExecute],
            (Rows{"图书资料ok", "统计分类ok", "客户资料ok", "供应商资料ok", "会员资料ok", "库存资料ok",
                  "进货主表资料ok", "销售主表资料ok", "进货明细表资料ok", "销售明细表资料ok"}));
  EXPECT_EQ(shown["btnEnd"], Rows{"更新值操作完成！"});
  EXPECT_EQ(shown["btnOP"], Rows{"操作完成！"});
  EXPECT_EQ(shown["btnTEST"], Rows{"进行测试！"});
  data::Connection& target = program.DataYH->target;
  EXPECT_EQ(test::query_rows(target, "select book_id, book_name, sell_discount from bas_bookinfo order by book_id"),
            (Rows{"1|红楼梦|0.8600", "2|算法导论|0.8000", "3|无名出版物|", "4|围城|1.0000"}));
  EXPECT_EQ(test::query_rows(target, "select book_id, lib from inv_libup order by book_id"),
            (Rows{"1|10", "2|4", "3|1"}));
  EXPECT_EQ(test::query_rows(target, "select name, key_id, key_word from pub_dict order by key_id"),
            (Rows{"BUSI_CLASS|01|文学", "BUSI_CLASS|02|计算机"}));
}

}  // namespace
}  // namespace bm::app
