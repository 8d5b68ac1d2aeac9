// The GY and LJ imports from their windows, offscreen: the technician types the databases,
// presses the buttons in caption order and ticks every box that can be ticked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/converter_window.h"
#include "app/program.h"
#include "app/program_tables.h"
#include "app/qt_text.h"
#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "data/query.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/gy/gy_db.h"
#include "tests/fixtures/lj/lj_db.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

using Rows = std::vector<std::string>;
namespace names = converters::names;

// Windows are opened without calling start(). open() creates the hidden objects and then builds
// the converter window registered for the given class.
class ImportWindow : public ::testing::Test {
 protected:
  // Opens a further window of the converter on a started program, as the launcher does.
  ConverterWindow& open(const char* window_class) {
    program.create_hidden_objects();
    // Dereferences the registry entry found for the class name. A second open() replaces and
    // destroys the previous window.
    window = std::make_unique<ConverterWindow>(program, *entry_by_window_class(window_class));
    return *window;
  }
  void type(const char* field, const std::string& text) { window->findChild<QLineEdit*>(field)->setText(qs(text)); }
  // Presses the buttons and returns what the boxes said.
  Rows press(std::initializer_list<const char*> buttons) {
    port.clear();
    for (const char* b : buttons) {
      QPushButton* button = window->findChild<QPushButton*>(b);
      EXPECT_NE(button, nullptr) << b;
      if (button) button->click();
    }
    return port.texts();
  }
  // Disabled boxes stay as the converter left them; only enabled ones are ticked.
  void tick_every_enabled_box() {
    for (auto* box : window->findChildren<QCheckBox*>())
      if (box->isEnabled()) box->setChecked(true);
  }
  // The expected rows below write one string per row, with column values joined by "|".
  Rows rows(data::Connection& c, const std::string& sql) { return test::query_rows(c, sql); }

  test::TempDir dir;
  test::RecordingPort port;
  Program program{&port};
  // Declared last, so the window is destroyed before the program and port it uses.
  std::unique_ptr<ConverterWindow> window;
};

// GY runs against the test SQL Server kept under `dir`. Both the source and the big-customer
// target are named databases there.
TEST_F(ImportWindow, GyFromItsWindow) {
  fixtures::use_test_sqlserver(dir.file("sqlserver"));
  fixtures::create_gy_database("Aduse_gy");
  fixtures::create_bigcustomer_database("qimbook_gy");
  open("TfrmGY");
  type(names::kSourceField, "Aduse_gy");
  type(names::kTargetField, "qimbook_gy");
  EXPECT_EQ(press({names::kConnectSource, names::kConnectTarget}), (Rows{"源数据库ok", "目标数据库ok"}));
  // Only the last box of step one is checked; the earlier ones are left free.
  Rows start = press({"btnStart"});
  ASSERT_FALSE(start.empty());
  EXPECT_EQ(start.back(), "请手动完成上面说明文本框中的第三步和第四步操作，以完成源数据库和目标数据库的初始化！");
  EXPECT_EQ(press({"btnTR_Close", "btnBatchMove"}), (Rows{"屏蔽触发器操作成功！", "勾选选项表导入数据！"}));
  tick_every_enabled_box();
  // The execute boxes arrive one per ticked table, in this fixed order.
  EXPECT_EQ(press({names::kExecute}), (Rows{"图书资料ok", "客户资料ok", "供应商资料ok", "库存资料ok", "进货进退主表资料ok",
                                       "销售销退主表资料ok", "进货进退明细表资料ok", "销售销退明细表资料ok"}));
  EXPECT_EQ(press({"btnOP"}), Rows{"操作成功！"});
  EXPECT_EQ(press({"btnEnd"}).back(), "所有更新值操作完成！");
  EXPECT_EQ(press({"btnTR_Open", "btnTEST"}), (Rows{"恢复触发器操作成功！", "进行测试！"}));

  converters::ConverterDM& dm = *program.DataGY;
  // Reads through the converter's own target connection, the one the import wrote with.
  EXPECT_EQ(rows(dm.target, "select book_id, lib, discount from inv_libup order by book_id"),
            (Rows{"101|10|0.7400", "102|4|0.7500", "54321|7|0.8500"}));
  // The third order keeps its negative amount with ctype R; the others are L.
  EXPECT_EQ(rows(dm.target, "select order_no, money_m, ctype from pur_loadmaster order by order_no"),
            (Rows{"2012050100000001|1146.50|L", "2012050300000002|0.00|L", "2012050400000003|-109.90|R"}));
  EXPECT_EQ(rows(dm.target, "select count(*) from sal_selldetail"), Rows{"4"});
}

// LJ reads a named SQL Server database but writes to an embedded file database created in `dir`.
TEST_F(ImportWindow, LjFromItsWindow) {
  fixtures::use_test_sqlserver(dir.file("sqlserver"));
  fixtures::create_lj_database("bookshop_lj");
  fixtures::create_standard_database(dir.file("rorudazez.fdb"));
  open("TfrmLJ");
  type(names::kSourceField, "bookshop_lj");
  type(names::kTargetField, dir.file("rorudazez.fdb"));
  // One press() call across five buttons returns all their boxes concatenated in press order.
  EXPECT_EQ(press({names::kConnectSource, names::kConnectTarget, "btnStart", "btnTR_Close", "btnBatchMove"}),
            (Rows{"源数据库ok", "目标数据库ok", "源数据库初始化完成！", "目标数据库初始化完成！", "屏蔽操作成功！",
                  "勾选选项表导入数据！"}));
  tick_every_enabled_box();
  EXPECT_EQ(press({names::kExecute, "btnEnd", "btnTR_Open", "btnOP", "btnTEST"}),
            (Rows{"图书资料ok", "客户资料ok", "供应商资料ok", "更新值操作完成！", "还原操作成功！", "操作完成！", "进行测试！"}));

  converters::ConverterDM& dm = *program.DataLJ;
  EXPECT_EQ(rows(dm.target, "select book_id, sell_discount, retail_price, in_price, store_no from bas_bookinfo "
                            "order by book_id"),
            (Rows{"1001|0.8500|0.9500|0.6500|N1", "1002|0.9000|1.0000|0.6500|N1", "1003|||0.6500|N1"}));
  EXPECT_EQ(rows(dm.target, "select client_no from bas_client order by client_no"), (Rows{"1", "F01", "K01", "P01"}));
  EXPECT_EQ(rows(dm.target, "select client_no from bas_provide order by client_no"), (Rows{"G01", "G02"}));
}

}  // namespace
}  // namespace bm::app
