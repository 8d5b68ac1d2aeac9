// The Ruichen import from its window, as a technician works through it: the launcher's window,
// the source name typed, every enabled box ticked, the buttons pressed in caption order.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/converter_window.h"
#include "app/program.h"
#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/query.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/ruichen/ruichen_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

namespace names = converters::names;
using Rows = std::vector<std::string>;

// Runs the query and returns one string per row, its fields joined by "|" in column order; an
// empty field leaves two bars together, as in book 4's row.
Rows rows(data::Connection& c, const std::string& sql) {
  data::Query q("check", c);
  q.set_sql(sql);
  q.open();
  Rows out;
  for (; !q.eof(); q.next()) {
    std::string line;
    for (size_t i = 0; i < q.fields().size(); ++i) line += (i ? "|" : "") + q.field_text(q.fields()[i].name);
    out.push_back(line);
  }
  return out;
}

TEST(RuichenWindow, ImportsTheShopStepByStep) {
  test::TempDir dir;
  // Points the test SQL server at a file in the temporary folder; the source "rc" and the target
  // "qimbookep" are then created there.
  fixtures::use_test_sqlserver(dir.file("sqlserver"));
  fixtures::create_ruichen_database("rc");
  fixtures::create_bigcustomer_database("qimbookep");
  test::RecordingPort port;
  Program program(&port);
  // Starts the data modules first, since DataRuiChen, read below, is one of them.
  program.start();  // the data modules, as at program start
  ConverterWindow* w = program.open_converter_window("TfrmRcTOqimstd");
  ASSERT_NE(w, nullptr);
  w->findChild<QLineEdit*>(names::kSourceField)->setText("rc");
  // Only enabled boxes are ticked, as a technician could tick only those.
  for (auto* box : w->findChildren<QCheckBox*>())
    if (box->isEnabled()) box->setChecked(true);

  std::vector<Rows> shown;
  // Presses the buttons in the definition's order and keeps each press's message texts; an empty
  // entry means that press showed nothing.
  for (const auto& b : converters::ruichen_definition().window.buttons) {
    // The ISBN button is left for the end, so the table checks below still see the 18-digit ISBN
    // of book 3.
    if (b.name == "btnISBN13") continue;
    port.clear();
    w->findChild<QPushButton*>(QString::fromStdString(b.name))->click();
    shown.push_back(port.texts());
  }
  EXPECT_EQ(shown, (std::vector<Rows>{{"源数据库ok"},
                                      {"目标数据库ok"},
                                      {"瑞晨客户编号 1 与零售客户 1 相同，已改为 RC1（它的销售单和销退单随之改过）。",
                                       "源数据库初始化完成！", "目标库初始化完成！"},
                                      {},
                                      {"勾选选项表导入数据！"},
                                      {"图书资料ok", "客户资料ok", "供应商资料ok", "会员资料ok", "库存资料ok",
                                       "进货主表资料ok", "进货退货主表资料ok", "销售主表资料ok", "销售销退主表资料ok",
                                       "进货明细表资料ok", "进货退货明细表资料ok", "销售明细表资料ok",
                                       "销售销退明细表资料ok"},
                                      {"更新值操作完成！"},
                                      {},
                                      {},
                                      {"进行测试！"}}));

  // The expected rows show client 1 renamed to RC1 in the sales masters, as the initialisation
  // message says.
  data::Connection& target = program.DataRuiChen->target;
  EXPECT_EQ(rows(target, "select book_id, isbn, publish, sell_price, store_no from bas_bookinfo order by book_id"),
            (Rows{"1|9787020002207|人民文学|0.8500|N1", "2|9787100077241|商务|0.9000|N1",
                  "3|978750001234567890|人民文学|0.7800|N1", "4|9787999999999|||N1"}));
  EXPECT_EQ(rows(target, "select book_id, lib, store_no, discount from inv_libup order by book_id"),
            (Rows{"1|11|N1|0.6500", "2|5|N1|0.7500", "3|-2|0002|0.3300", "4|4|N1|"}));
  EXPECT_EQ(rows(target, "select order_no, client_id, ctype from sal_sellmaster order by order_no"),
            (Rows{"THT001|K01|R", "THT002|1|T", "THT003|RC1|R", "XS001|K01|L", "XS002|1|T", "XS003|1|T",
                  "XS004|RC1|L"}));
  EXPECT_EQ(rows(target, "select order_no, ctype from pur_loadmaster order by order_no"),
            (Rows{"JH001|L", "JH002|L", "JH003|R", "THT001|R", "THT002|R"}));

  // The ISBN button cuts the long ISBN and says nothing.
  port.clear();
  w->findChild<QPushButton*>("btnISBN13")->click();
  EXPECT_TRUE(port.boxes.empty());
  // The ISBN is cut to its first 13 characters: 978750001234567890 becomes 9787500012345.
  EXPECT_EQ(rows(target, "select isbn from bas_bookinfo where book_id=3"), Rows{"9787500012345"});
}

}  // namespace
}  // namespace bm::app
