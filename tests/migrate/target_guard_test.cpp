// A shop is never destroyed by a mistake: one database as source and target is refused, a target
// that holds documents is cleared only on a yes; and the counter repair says success only when
// its statements ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "data/drivers/install.h"
#include "data/query.h"
#include "data/same_database.h"
#include "migrate/bas_dm.h"
#include "migrate/target_guard.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::migrate {
namespace {

using data::Connection;
using data::DriverKind;
using test::RecordingPort;

TEST(SameDatabase, OneFileOrServerDatabaseHoweverItIsWritten) {
  data::install_default_drivers();
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("sub"));
  fixtures::create_standard_database(dir.file("shop.fdb"), false);
  std::filesystem::create_symlink(dir.file("shop.fdb"), dir.file("link.fdb"));
  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  struct Case {
    DriverKind kind_a;
    std::vector<std::string> a;
    DriverKind kind_b;
    std::vector<std::string> b;
    bool same;
  };
  const DriverKind F = DriverKind::INTRBASE, S = DriverKind::MSSQL;
  auto file = [](const std::string& p) { return data::profiles::file_profile(p); };
  auto server = [](const std::string& db, const std::string& host) {
    auto p = data::profiles::server_profile(db);
    for (auto& line : p)
      if (line.rfind("SERVER NAME=", 0) == 0) line = "SERVER NAME=" + host;
    return p;
  };
  const Case cases[] = {
      {F, file(dir.file("shop.fdb")), F, file("shop.fdb"), true},
      {F, file(dir.file("shop.fdb")), F, file("./sub/../shop.fdb"), true},
      {F, file(dir.file("shop.fdb")), F, file(dir.file("link.fdb")), true},
      {F, file(dir.file("new.fdb")), F, file("sub/../new.fdb"), true},  // not made yet
      {F, file(dir.file("shop.fdb")), F, file(dir.file("other.fdb")), false},
      {S, server("qimbook", "(local)"), S, server("QIMBOOK", "."), true},
      {S, server("qimbook", "(local)"), S, server("qimbook", "localhost"), true},
      {S, server("qimbook", "(local)"), S, server("qimbook", "shop-server"), false},
      {S, server("qimbook", "(local)"), S, server("qimbookep", "(local)"), false},
      {S, server("qimbook", "(local)"), F, file("qimbook"), false},
  };
  for (const auto& c : cases) {
    Connection a("a", c.kind_a, c.a), b("b", c.kind_b, c.b);
    EXPECT_EQ(data::same_database(a, b), c.same) << c.a[0] << " / " << c.b[0];
  }
  std::filesystem::current_path(cwd);
}

// On the SQL Server stand-in a database is a file of its folder: a name, the name after "./" and
// the file's full path without its ending reach the same database.
TEST(SameDatabase, TheStandInTakesANameAndItsPathAsOneDatabase) {
  test::TempDir dir;
  data::use_sqlserver_standin(dir.path());
  auto server = [](const std::string& name) {
    return std::make_unique<Connection>("c", DriverKind::MSSQL, data::profiles::server_profile(name));
  };
  const std::string full = dir.path() + "/qimbookep";
  for (const std::string& other : {std::string("./qimbookep"), full, std::string("QIMBOOKEP")})
    EXPECT_TRUE(data::same_database(*server("qimbookep"), *server(other))) << other;
  EXPECT_FALSE(data::same_database(*server("qimbookep"), *server("book7")));
  EXPECT_FALSE(data::same_database(*server(full), *server(dir.path() + "/sub/qimbookep")));
  data::install_default_drivers();
}

std::string scalar(Connection& c, const std::string& sql) {
  data::Query q("check", c);
  q.set_sql(sql);
  q.open();
  return q.field_text(q.fields().at(0).name);
}

// A target that holds a shop, and a fresh source: the two swapped.
class ClearingAShop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data::install_default_drivers();
    fixtures::create_standard_database(templates().file("shop.fdb"));
    Connection c("shop", DriverKind::INTRBASE, data::profiles::file_profile(templates().file("shop.fdb")));
    fixtures::fill_shop(c, 1);
    fixtures::create_standard_database(templates().file("fresh.fdb"));
  }
  static test::TempDir& templates() {
    static test::TempDir d;
    return d;
  }
  void SetUp() override {
    std::filesystem::copy_file(templates().file("shop.fdb"), dir.file("shop.fdb"));
    std::filesystem::copy_file(templates().file("fresh.fdb"), dir.file("fresh.fdb"));
  }
  test::TempDir dir;
  RecordingPort port;
  TBAS_DMFrm dm{port};
};

// Another shop as the target: clearing would leave its documents, suppliers and members, and the
// copy would mix with them. Refused before anything runs, naming the tables; nothing is asked.
TEST_F(ClearingAShop, ATargetHoldingAnotherShopIsRefusedNamingItsTables) {
  ASSERT_TRUE(dm.ConnectSource(dir.file("fresh.fdb")));
  ASSERT_TRUE(dm.ConnectTarget(dir.file("shop.fdb")));
  std::string sales = scalar(dm.QIMD, "select count(*) from SAL_SELLMASTER");
  std::string suppliers = scalar(dm.QIMD, "select count(*) from BAS_PROVIDE");
  std::string titles = scalar(dm.QIMD, "select count(*) from BAS_BOOKINFO");
  ASSERT_NE(sales, "0");
  port.clear();
  port.answer = true;
  EXPECT_FALSE(dm.ClearTarget());
  EXPECT_TRUE(port.questions.empty());
  ASSERT_EQ(port.boxes.size(), 1u);
  const std::string& e = port.boxes[0].text;
  EXPECT_EQ(port.boxes[0].kind, RecordingPort::Box::Kind::Error);
  EXPECT_EQ(e.rfind("目标库不是新装的空库：BAS_PROVIDE 有 " + suppliers + " 行", 0), 0u) << e;
  EXPECT_NE(e.find("SAL_SELLMASTER 有 " + sales + " 行"), std::string::npos) << e;
  EXPECT_EQ(scalar(dm.QIMD, "select count(*) from BAS_BOOKINFO"), titles) << "nothing ran";

  // Only the boxes that will be copied count: without suppliers and documents ticked, the
  // members still stand in the way.
  std::set<std::string> ticked = {"cbxbas_bookinfo", "cbxbas_member"};
  port.clear();
  EXPECT_FALSE(dm.ClearTarget(&ticked));
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_EQ(port.boxes[0].text.rfind("目标库不是新装的空库：BAS_MEMBER 有 ", 0), 0u) << port.boxes[0].text;
}

// A new database with a catalogue typed in by hand: step 1 would delete its titles and customers.
// Asked, naming the database and what goes; left alone on no, cleared on yes.
TEST_F(ClearingAShop, TitlesAndCustomersAreAskedAboutNamingTheDatabase) {
  {
    Connection c("shop", DriverKind::INTRBASE, data::profiles::file_profile(dir.file("shop.fdb")));
    fixtures::keep_only_catalogue(c);
  }
  ASSERT_TRUE(dm.ConnectSource(dir.file("fresh.fdb")));
  ASSERT_TRUE(dm.ConnectTarget(dir.file("shop.fdb")));
  std::string titles = scalar(dm.QIMD, "select count(*) from BAS_BOOKINFO");
  std::string customers = scalar(dm.QIMD, "select count(*) from BAS_CLIENT where CLIENT_NO <> '1'");
  ASSERT_NE(titles, "0");
  port.clear();
  port.answer = false;
  EXPECT_FALSE(dm.ClearTarget());
  ASSERT_EQ(port.questions.size(), 1u) << (port.boxes.empty() ? "" : port.boxes[0].text);
  EXPECT_EQ(port.questions[0], "目标数据库 " + dir.file("shop.fdb") + " 已有图书资料 " + titles + " 行、客户资料 " +
                                   customers + " 行，清除后无法恢复，确定继续吗？");
  EXPECT_TRUE(port.boxes.empty()) << "nothing ran";
  EXPECT_EQ(scalar(dm.QIMD, "select count(*) from BAS_BOOKINFO"), titles);

  port.clear();
  port.answer = true;
  EXPECT_TRUE(dm.ClearTarget());
  EXPECT_EQ(port.texts().back(), "操作已成功");
  EXPECT_EQ(scalar(dm.QIMD, "select count(*) from BAS_BOOKINFO"), "0");
}

TEST_F(ClearingAShop, AFreshTargetIsClearedWithoutAQuestion) {
  ASSERT_TRUE(dm.ConnectSource(dir.file("shop.fdb")));
  ASSERT_TRUE(dm.ConnectTarget(dir.file("fresh.fdb")));
  port.clear();
  port.answer = false;
  EXPECT_TRUE(dm.ClearTarget());
  EXPECT_TRUE(port.questions.empty());
  EXPECT_EQ(port.texts(), std::vector<std::string>{"操作已成功"});
}

TEST_F(ClearingAShop, OneDatabaseAsSourceAndTargetIsRefusedBeforeAnythingRuns) {
  ASSERT_TRUE(dm.ConnectSource(dir.file("shop.fdb")));
  port.clear();
  // The same file written another way: the connect refuses it.
  EXPECT_FALSE(dm.ConnectTarget(dir.path() + "/./shop.fdb"));
  EXPECT_EQ(port.boxes, (std::vector<RecordingPort::Box>{{RecordingPort::Box::Kind::Error, data::kSameDatabaseMessage}}));
  EXPECT_FALSE(dm.QIMD.connected());

  // A step opens its connection with whatever profile it has: every step refuses as well.
  dm.QIMD.params() = data::profiles::file_profile(dir.file("shop.fdb"));
  std::string sales = scalar(dm.QIMS, "select count(*) from SAL_SELLMASTER");
  port.clear();
  port.answer = true;
  EXPECT_FALSE(dm.ClearTarget());
  dm.CloseTriggers();
  dm.CopyTickedTables({"cbxsal_sellmaster"});
  dm.RepairCounters();
  EXPECT_EQ(port.boxes.size(), 4u);
  for (const auto& b : port.boxes) EXPECT_EQ(b.text, data::kSameDatabaseMessage);
  EXPECT_TRUE(port.questions.empty());
  EXPECT_EQ(scalar(dm.QIMS, "select count(*) from SAL_SELLMASTER"), sales);
}

TEST_F(ClearingAShop, CounterRepairSaysSuccessOnlyWhenItsStatementsRan) {
  ASSERT_TRUE(dm.ConnectSource(dir.file("shop.fdb")));
  ASSERT_TRUE(dm.ConnectTarget(dir.file("fresh.fdb")));
  port.clear();
  dm.RepairCounters();
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"图书资料修复操作成功!", "其它最大值操作成功！"}))
      << "a fresh target's empty tables need no generator";

  // A target whose counter row cannot be written and one of whose generators is gone.
  dm.QIMD.close();
  ASSERT_TRUE(dm.ConnectSource(dir.file("fresh.fdb")));
  ASSERT_TRUE(dm.ConnectTarget(dir.file("shop.fdb")));
  data::Query q("break", dm.QIMD);
  q.set_param_check(false);
  for (const char* sql : {"CREATE EXCEPTION BM_READ_ONLY 'read only'",
                          "CREATE TRIGGER BM_READ_ONLY FOR PUB_MAXID ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS "
                          "BEGIN EXCEPTION BM_READ_ONLY; END",
                          "DROP TRIGGER TR_PAYDETAIL_BI", "DELETE FROM ARP_PAYDETAIL",
                          "INSERT INTO ARP_PAYDETAIL (BILLNO, IDENC) VALUES ('P1', 7)", "DROP GENERATOR PAYDETAILID"}) {
    q.set_sql(sql);
    q.exec_sql();
  }
  port.clear();
  dm.RepairCounters();
  std::vector<std::string> texts = port.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "图书资料修复操作不成功!");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "系统数据出错:set GENERATOR PAYDETAILID to 7"), texts.end());
  EXPECT_EQ(texts.back(), "其它最大值操作不成功！");
}

}  // namespace
}  // namespace bm::migrate
