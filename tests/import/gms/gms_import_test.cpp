// The GMS import end to end on the embedded engine: a GMS database file imported into a freshly
// installed standard-edition database by pressing the buttons in caption order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/gms/gms_data.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/query.h"
#include "data/script.h"
#include "tests/fixtures/gms/gms_db.h"
#include "tests/fixtures/standard_db.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using Rows = std::vector<std::string>;
using Box = test::RecordingPort::Box;

// Every table checkbox name. Each press passes all of them as ticked, so each per-table part of a
// step runs.
const std::set<std::string> kAllBoxes = {
    "cbxbas_bookinfo",   "cbxbas_client",     "cbxbas_provide",    "cbxbas_member",     "cbxInv_libup",
    "cbxpur_loadmaster", "cbxpur_loaddetail", "cbxsal_sellmaster", "cbxsal_selldetail", "cbxarp_pay",
    "cbxarp_paydetail",  "cbxarp_rece",       "cbxarp_recedetail"};

// The temporary triggers that btnStart creates and btnEnd drops. The names are listed in
// alphabetical order, the same order that triggers() returns.
const Rows kTemporaryTriggers = {"BAS_CLIENT1", "BAS_MEMBER1", "BAS_PROVIDE1", "BOOK_ALLOW1", "INV_LIBUP1"};

// A GMS file and a freshly installed target, made once and copied for each test.
class Templates : public ::testing::Environment {
 public:
  static std::string gms() { return dir().file("greens.gdb"); }
  static std::string fresh() { return dir().file("fresh.fdb"); }
  // Runs once before the first test. It registers the drivers, then builds both template
  // databases; each test copies them instead of building its own.
  void SetUp() override {
    data::install_default_drivers();
    fixtures::create_gms_database(gms());
    fixtures::create_standard_database(fresh());
  }
  // The function-local static keeps one directory alive for the whole run and creates it on first
  // use, before SetUp asks it for paths.
  static test::TempDir& dir() {
    static test::TempDir d;
    return d;
  }
};
// gtest takes ownership of the environment. Registering it at namespace scope makes its SetUp run
// before any test.
const auto* const kTemplates = ::testing::AddGlobalTestEnvironment(new Templates);

class GmsImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // With default options, copy_file throws when the destination exists, so both copies go into
    // this fixture's own dir.
    std::filesystem::copy_file(Templates::gms(), gms_path);
    std::filesystem::copy_file(Templates::fresh(), target_path);
    // Rows of an earlier attempt, which step 1 clears.
    data::Connection c("setup", data::DriverKind::INTRBASE, data::profiles::file_profile(target_path));
    // These rows stand in four target tables before any step. Later tests check that they are
    // gone, for example that book 77 is absent after the import.
    data::run_script(c,
                     "INSERT INTO BAS_BOOKINFO (BOOK_ID, BOOK_NAME) VALUES (77, '旧书');\n"
                     "INSERT INTO BAS_PROVIDE (CLIENT_NO, NAME) VALUES ('G77', '旧供应商');\n"
                     "INSERT INTO BAS_MEMBER (MEMBER_ID, NAME) VALUES ('M77', '旧会员');\n"
                     "INSERT INTO SAL_SELLMASTER (ORDER_NO, CLIENT_ID) VALUES ('XS77', '1');\n");
    // The setup connection is closed before the converter connects to the same file.
    c.close();
    // The converter reports every message box through port, which records them for the tests to
    // read.
    dm = std::make_unique<ConverterDM>(gms_definition(), port);
    // Reject logs land inside the test directory. The first test locates one from the path given
    // in its message.
    dm->reject_log_dir = dir.file("rejects");
    // The GMS file stands where the design puts "D:\testdata\greens.gdb".
    dm->source.params() = data::profiles::full_file_list(gms_path);
  }

  void connect() {
    ASSERT_TRUE(dm->connect_source(gms_definition().window.source_default));
    // A failed ASSERT here returns only from connect(), not from the calling test, which then goes
    // on.
    ASSERT_TRUE(dm->connect_target(target_path));
  }

  // Presses a button the way the window does; false when the step ended with an error.
  bool press(const std::string& button) {
    // The lambda runs inside run_step, which turns an error during the press into a false result.
    return data::run_step(port, [&] { dm->press(button, {.ticked = kAllBoxes}); });
  }
  void step(const std::string& button) {
    // The port is cleared first, so shown[button] holds only this press's boxes. A repeated button
    // overwrites its earlier entry.
    port.clear();
    EXPECT_TRUE(press(button)) << button;
    shown[button] = port.boxes;
  }

  // The normal run, in caption order; the boxes of each press in `shown`.
  void import_until_copied() {
    connect();
    // This sequence stops after the copy, before btnEnd, so a test can change target rows and then
    // press the later buttons itself.
    for (const char* b : {"btnStart", "btnTR_Close", "btnBatchMove", names::kExecute}) step(b);
  }
  void import_all() {
    import_until_copied();
    for (const char* b : {"btnEnd", "btnTR_Open", "btnOP", "btnTEST"}) step(b);
  }

  // Every row of a query, its fields joined with '|' (NULL as empty text).
  Rows rows(data::Connection& c, const std::string& sql) {
    data::Query q("check", c);
    q.set_sql(sql);
    q.open();
    Rows out;
    for (; !q.eof(); q.next()) {
      std::string line;
      // Rows keep the query's own order; callers pass an order by wherever the comparison depends
      // on it.
      for (size_t i = 0; i < q.fields().size(); ++i) line += (i ? "|" : "") + q.field_text(q.fields()[i].name);
      out.push_back(line);
    }
    return out;
  }
  Rows target(const std::string& sql) { return rows(dm->target, sql); }
  Rows source(const std::string& sql) { return rows(dm->source, sql); }
  // Names of the target's own triggers that are (in)active.
  Rows triggers(bool active) {
    // Only user triggers count (system flag 0 or null). A null inactive flag counts as active.
    // Ordering by name lets the result be compared with sorted lists.
    return target(std::string("select trim(rdb$trigger_name) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
                              "and coalesce(rdb$trigger_inactive, 0) = ") +
                  (active ? "0" : "1") + " order by 1");
  }

  // dir is declared first because member initialisers run in declaration order, and gms_path and
  // target_path call dir.file.
  test::TempDir dir;
  std::string gms_path = dir.file("greens.gdb");
  std::string target_path = dir.file("rorudazez.fdb");
  test::RecordingPort port;
  std::unique_ptr<ConverterDM> dm;
  // Button name to the boxes of its latest step() call.
  std::map<std::string, std::vector<Box>> shown;
};

// Drops the kind of each box and keeps only its text, in the order shown.
Rows texts(const std::vector<Box>& boxes) {
  Rows out;
  for (const auto& b : boxes) out.push_back(b.text);
  return out;
}

TEST_F(GmsImport, EveryStepShowsItsMessagesAndTheBookThatDoesNotFitIsReported) {
  import_all();
  EXPECT_EQ(texts(shown["btnStart"]), (Rows{"源数据库初始化完成！", "目标库初始化完成！"}));
  EXPECT_EQ(texts(shown["btnTR_Close"]), Rows{"屏蔽操作成功！"}) << "every listed trigger exists";
  EXPECT_EQ(texts(shown["btnBatchMove"]), Rows{"勾选选项表导入数据！"});
  Rows copy = texts(shown[names::kExecute]);
  // There are thirteen table messages, one per ticked box, plus the reject report, which appears
  // right after the book message.
  ASSERT_EQ(copy.size(), 14u) << ::testing::PrintToString(copy);
  EXPECT_EQ(copy[0], "图书资料ok");
  // rfind with position 0 is a starts-with test; the rest of the message is the log path.
  EXPECT_EQ(copy[1].rfind("BAS_BOOKINFO：有 1 行没有导入（键重复 0 行，数值不符 1 行），明细见 ", 0), 0u) << copy[1];
  EXPECT_EQ(Rows(copy.begin() + 2, copy.end()),
            (Rows{"客户资料ok", "供应商资料ok", "会员资料ok", "库存资料ok", "进货主表资料ok", "销售主表资料ok",
                  "进货明细表资料ok", "销售明细表资料ok", "付款主表ok", "付款明细表ok", "收款单主表ok", "收款明细表ok"}));
  EXPECT_EQ(texts(shown["btnEnd"]), Rows{"更新值操作完成！"});
  EXPECT_EQ(texts(shown["btnTR_Open"]), Rows{"还原操作成功！"});
  EXPECT_EQ(texts(shown["btnOP"]), Rows{"不需要操作！"});
  EXPECT_EQ(texts(shown["btnTEST"]), Rows{"进行测试！"});

  // The log names the book whose author list is too long for the product.
  std::string log_path = copy[1].substr(copy[1].find(dir.file("rejects")));
  std::ifstream log(log_path);
  std::stringstream text;
  text << log.rdbuf();
  // Book 15786 is the one left out of the target in the tests below.
  EXPECT_NE(text.str().find("BOOK_ID=15786"), std::string::npos) << text.str();
}

TEST_F(GmsImport, TheGmsFileIsPreparedInPlace) {
  import_all();
  // Percentages above 1 become fractions; fractions and exactly 1 stay.
  EXPECT_EQ(source("select book_no, sale_discount, sndiscount, scdiscount from book order by book_no"),
            (Rows{"15780|0.8000|0.8000|0.8000", "15783|0.8500|0.8000|0.9000", "15784|0.8500|0.9000|1.0000",
                  "15785|1.0000|1.0000|1.0000", "15786|0.7500|0.7500|0.7500"}));
  EXPECT_EQ(source("select in_bill_no, book_no, in_discount, sale_discount, delbill, reserved1 from initem "
                   "order by 1, 2"),
            (Rows{"JH0001|15783|0.6000|0.8500|15783|1", "JH0001|15784|0.6000|0.8500|15784|1",
                  "JH0002|15785|0.6500|1.0000|15785|1", "JH0003|15783|0.6000|0.8500|15783|1"}));
  EXPECT_EQ(source("select sale_bill_no, book_no, sale_discount, number_two, reserved1 from saleitem order by 1, 2"),
            (Rows{"XS0001|15783|0.8500|15783|1", "XS0001|15784|0.8500|15784|1", "XS0002|15785|1.0000|15785|1",
                  "XS0003|15783|0.9000|15783|1", "XS0004|15785|1.0000|15785|1", "XS0005|15784|0.8500|15784|1"}));
  EXPECT_EQ(source("select distinct reserved1 from inbill"), Rows{"1"});
  EXPECT_EQ(source("select sale_bill_no, client_no, reserved1 from salebill order by 1"),
            (Rows{"XS0001|2|1", "XS0002|0|1", "XS0003|5|1", "XS0004|2|1", "XS0005|3|1"}));
  EXPECT_EQ(source("select distinct others from stock"), Rows{"1"});
  EXPECT_EQ(source("select distinct delbill from paybill"), Rows{"0"});
  EXPECT_EQ(source("select distinct delbill from receiptbill"), Rows{"0"});
}

TEST_F(GmsImport, BooksFromMarch2011WithTheTemporaryDefaults) {
  import_all();
  // Book 15780 was recorded before 2011-03-01; 15786 did not fit. The old book 77 is gone.
  EXPECT_EQ(target("select book_id, isbn, self_no, book_name, publish, pack, busi_class, goods_class, price, "
                   "publish_date, book_set, author, book_size, isbn_class, sell_discount, build_time, ffloat1, "
                   "ffloat2 from bas_bookinfo order by book_id"),
            (Rows{"15783|9787020002207|A0001|红楼梦|人民文学出版社|1|文学|文学|59.7|2008-07-01 00:00:00|平装|曹雪芹|"
                  "32开|普通|0.8500|2011-03-01 00:00:00|35.82|8.5",
                  "15784|9787100077241|A0002|现代汉语词典|商务印书馆|1|工具书|工具书|109.9|2005-06-01 00:00:00|精装|"
                  "中国社会科学院语言研究所词典编辑室|16开|普通|0.8500|2011-05-10 14:30:00|65.94|",
                  "15785|9787020024759|A0003|围城|人民文学出版社|10|文学|文学|39|1991-02-01 00:00:00|平装|钱钟书|"
                  "32开|普通|1.0000|2011-08-15 09:05:00|23.4|5.6"}));
  // Set by the temporary trigger and by step 4.
  EXPECT_EQ(target("select distinct in_price, store_no, allowuse, ismainbook, sts, usemem_discount, "
                   "usemem_updiscount, usemem_jifen from bas_bookinfo"),
            (Rows{"0.6500|N1|1|0|0|1|1|1"}));
}

TEST_F(GmsImport, CustomersSuppliersAndMembersFromOnePartnerTable) {
  import_all();
  // Individual 0 is the walk-in customer; the partner of kind '团体' goes nowhere. GMS has no
  // customer numbered 1, so the retail customer '1' is back after step 4.
  EXPECT_EQ(target("select client_no, name, phone, fax, postcode, address, contact, email, remark, bank, tax_no, "
                   "build_date, name_jp, lastuptime from bas_client where client_no<>'1' order by client_no"),
            (Rows{"0|零售顾客||||||||||2008-01-01 00:00:00||2008-01-01 00:00:00",
                  "2|新华书店城东店|0592-5550101|0592-5550102|361000|厦门市湖里区东渡路8号|陈明|cd@xh.example|KH002|"
                  "中国银行厦门分行|350200000000002|2009-02-10 09:00:00|XHSDCD|2011-03-02 10:15:00",
                  "3|育才中学|0592-5550202||361001|厦门市思明区育才路2号|林老师|||||2010-09-01 08:30:00|YCZX|"
                  "2010-09-01 08:30:00"}));
  EXPECT_EQ(target("select client_no, name, class, allowuse, sts, store_no, trans_flag from bas_client "
                   "where client_no='1'"),
            (Rows{"1|零售客户|零售|1|0|N1|1"}));
  EXPECT_EQ(target("select client_no, name, phone, remark, bank, build_date, name_jp from bas_provide "
                   "order by client_no"),
            (Rows{"1|人民文学出版社发行部|010-65252000|GH001|工商银行北京分行|2009-01-05 08:00:00|RMWX",
                  "4|商务印书馆|010-65258899|GH004||2009-01-06 08:00:00|SWYSG"}));
  // The temporary triggers set the flags; the insertion time overrides the mapped record date.
  for (const char* table : {"bas_client", "bas_provide"}) {
    // One distinct row means that every copied row in both tables received the same trigger-set
    // flags.
    EXPECT_EQ(target(std::string("select distinct sts, allowuse, trans_flag, store_no from ") + table),
              (Rows{"0|1|1|N1"}))
        << table;
    // A timestamp below the cut-off could only be a mapped record date, so zero rows means the
    // insertion time won everywhere and none stayed null.
    EXPECT_EQ(target(std::string("select count(*) from ") + table +
                     " where sts_time < '2020-01-01' or trans_time < '2020-01-01' or sts_time is null"),
              Rows{"0"})
        << table;
  }
  EXPECT_EQ(target("select member_id, name, cardnumber, sex, address, postcode, tel, email, age, changetime, "
                   "build_time, areaname, money2, lastuptime, allowuse, trans_flag from bas_member "
                   "order by member_id"),
            (Rows{"5|张三|VIP0005|男|厦门市思明区莲前路5号|361004|13900000005|zs@mail.example|35|2011-03-12 16:00:00|"
                  "2010-05-01 11:00:00|厦门|200|2011-03-12 16:00:00|1|1",
                  "6|李四|VIP0006|女|||13900000006||28|2010-06-01 12:00:00|2010-06-01 12:00:00|泉州||2010-06-01 12:00:00|1|1"}));
  // Every member row got a transfer time even though none is mapped.
  EXPECT_EQ(target("select count(*) from bas_member where trans_time is null"), Rows{"0"});
}

TEST_F(GmsImport, StockFromBook15783OnInWarehouse1) {
  import_all();
  // Book 15780's stock is not copied; 15786's is, although its book did not fit. The product's
  // stock triggers were off: the purchase and sale lines moved no stock.
  EXPECT_EQ(target("select book_id, lib_no, lib, fst_lib, fstr1, fstr2, tranflag, store_no, sts, trans_flag, "
                   "discount from inv_libup order by book_id"),
            (Rows{"15783|1|8|10|B01|2|1|N1|0|1|", "15784|1|5|5|B01|0|1|N1|0|1|", "15785|1|-1|3|B01|4|1|N1|0|1|",
                  "15786|1|2|2|B01|0|1|N1|0|1|"}));
  EXPECT_EQ(target("select count(*) from inv_libup where sts_time is null or trans_time is null"), Rows{"0"});
}

TEST_F(GmsImport, StockDiscountsAreCutToTwoPlacesWithTheGuard) {
  import_until_copied();
  // No GMS column fills the stock discount; the cut applies to what the target holds.
  data::Query q("set", dm->target);
  // Worked cases: 0.6499 lies just under 0.65 and becomes 0.6500, while 0.6489 and 0.748 are
  // truncated to 0.6400 and 0.7400. NULL stays NULL and reads as empty text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0.6499", "0.6500"}, {"0.6489", "0.6400"}, {"0.748", "0.7400"}, {"NULL", ""}};
  // Each case goes to its own book, 15783 upward, so the four cases cover the four stock rows
  // 15783 to 15786.
  int book = 15783;
  for (const auto& [before, after] : cases) {
    q.set_sql("UPDATE inv_libup SET discount=" + before + " WHERE book_id=" + std::to_string(book++));
    q.exec_sql();
  }
  // Only btnEnd runs after the manual updates, so the discount change is the only effect measured.
  step("btnEnd");
  Rows expected;
  book = 15783;
  // Rebuilds the expectation in the same book order as the updates.
  for (const auto& c : cases) expected.push_back(std::to_string(book++) + "|" + c.second);
  EXPECT_EQ(target("select book_id, discount from inv_libup order by book_id"), expected);
}

TEST_F(GmsImport, PurchasesKeepTheirNumbersAndGetTheirTypes) {
  import_all();
  // A receipt without amount is 'L' with 0, a negative one 'R'; store 'N1' over the copied '1'.
  EXPECT_EQ(target("select order_no, client_id, lib_no, order_date, other_fee, money_m, money_s, store_no, sts, "
                   "sts_time, trans_flag, trans_time, ctype, ffloat1, ffloat2, lastuptime, tranflag, is_rate, "
                   "book_sum from pur_loadmaster order by order_no"),
            (Rows{"JH0001|1|1|2011-03-05 09:00:00|10|1146.5|687.9|N1|1|2011-03-31 00:00:00|1|"
                  "2011-03-05 09:30:00|L|15|1|2011-03-05 09:30:00|1|1|",
                  "JH0002|4|1|2011-03-06 14:00:00||0||N1|1||1|2011-03-06 14:10:00|L|3|0|"
                  "2011-03-06 14:10:00|1|1|",
                  "JH0003|1|1|2011-03-20 10:00:00|0|-59.7|-35.82|N1|1||1|2011-03-20 10:05:00|R|-1|1|"
                  "2011-03-20 10:05:00|1|1|"}));
  // The line number is the book number.
  EXPECT_EQ(target("select order_no, seq_no, book_id, number, discount, pack, lib_no from pur_loaddetail "
                   "order by order_no, seq_no"),
            (Rows{"JH0001|15783|15783|10|0.6000|1|1", "JH0001|15784|15784|5|0.6000|1|1",
                  "JH0002|15785|15785|3|0.6500|1|1", "JH0003|15783|15783|-1|0.6000|1|1"}));
}

TEST_F(GmsImport, SalesOfTheWalkInCustomerAndOfMembers) {
  import_all();
  // The sale without customer goes to individual 0, as customer and as member.
  EXPECT_EQ(target("select order_no, client_id, member_id, lib_no, order_date, remark, money_m, money_s, store_no, "
                   "sts, sts_time, trans_flag, trans_time, ctype, ffloat1, lastuptime, tranflag, is_rate "
                   "from sal_sellmaster order by order_no"),
            (Rows{"XS0001|2|2|1|2011-03-10 10:30:00|开学季团购|289|245.65|N1|1|2011-03-10 10:30:00|1|"
                  "2011-03-10 10:35:00|L|250|2011-03-10 10:35:00|1|1",
                  "XS0002|0|0|1|2011-03-11 15:45:00||39|39|N1|1|2011-03-11 15:45:00|1|2011-03-11 15:45:00|L|"
                  "50|2011-03-11 15:45:00|1|1",
                  "XS0003|5|5|1|2011-03-12 16:00:00|会员购书|59.7|53.73|N1|1|2011-03-12 16:00:00|1|"
                  "2011-03-12 16:00:00|L|53.73|2011-03-12 16:00:00|1|1",
                  "XS0004|2|2|1|2011-03-15 11:00:00|退货|-39|-39|N1|1|2011-03-15 11:00:00|1|"
                  "2011-03-15 11:00:00|R|0|2011-03-15 11:00:00|1|1",
                  "XS0005|3|3|1|2011-03-16 09:20:00||0||N1|1|2011-03-16 09:20:00|1|2011-03-16 09:20:00|L||"
                  "2011-03-16 09:20:00|1|1"}));
  EXPECT_EQ(target("select order_no, seq_no, book_id, number, discount, pack, sts, lib_no, fstr1, ffloat1, tranflag "
                   "from sal_selldetail order by order_no, seq_no"),
            (Rows{"XS0001|15783|15783|3|0.8500|1|1|1|15783|152.24|1",
                  "XS0001|15784|15784|1|0.8500|1|1|1|15784|93.42|1",
                  "XS0002|15785|15785|1|1.0000|1|1|1|15785|39|1",
                  "XS0003|15783|15783|1|0.9000|1|1|1|15783|53.73|1",
                  "XS0004|15785|15785|-1|1.0000|1|1|1|15785|-39|1",
                  "XS0005|15784|15784|2|0.8500|1|1|1|15784|186.83|1"}));
}

TEST_F(GmsImport, PaymentsAndReceiptsWithTheDocumentsTheySettle) {
  import_all();
  // Payment headers keep the GMS bill numbers, and custno points at the supplier numbers seen in
  // bas_provide.
  EXPECT_EQ(target("select billno, billdate, amount, checkflag, checkdate, insertdate, updatedate, custno, "
                   "lastuptime, is_rate from arp_pay order by billno"),
            (Rows{"FK0001|2011-04-02 00:00:00|652.08|0|2011-04-02 11:00:00|2011-04-02 00:00:00|2011-04-02 11:00:00|1|"
                  "2011-04-02 11:00:00|0",
                  "FK0002|2011-04-03 00:00:00|0|0|2011-04-03 15:00:00|2011-04-03 00:00:00|2011-04-03 15:00:00|4|"
                  "2011-04-03 15:00:00|0"}));
  EXPECT_EQ(target("select idenc, billno, outno, paid, insertdate, order_dated, lastuptime from arp_paydetail "
                   "order by idenc"),
            (Rows{"1|FK0001|JH0001|687.9|2011-04-02 00:00:00|2011-04-02 00:00:00|2011-04-02 00:00:00",
                  "2|FK0001|JH0003|-35.82|2011-04-02 00:00:00|2011-04-02 00:00:00|2011-04-02 00:00:00",
                  "3|FK0002|JH0002||2011-04-03 00:00:00|2011-04-03 00:00:00|2011-04-03 00:00:00"}));
  // The receipt without lines comes in as a header alone.
  EXPECT_EQ(target("select billno, billdate, amount, checkflag, insertdate, updatedate, money_id, custno, "
                   "lastuptime, is_rate from arp_rece order by billno"),
            (Rows{"SK0001|2011-04-05 00:00:00|206.65|0|2011-04-05 00:00:00|2011-04-05 10:00:00|现金|2|"
                  "2011-04-05 10:00:00|0",
                  "SK0002|2011-04-06 00:00:00|0|0|2011-04-06 00:00:00|2011-04-06 10:00:00|转账|3|"
                  "2011-04-06 10:00:00|0"}));
  EXPECT_EQ(target("select idenc, billno, outno, paid, insertdate, order_dated, lastuptime from arp_recedetail "
                   "order by idenc"),
            (Rows{"1|SK0001|XS0001|245.65|2011-04-05 00:00:00|2011-04-05 00:00:00|2011-04-05 00:00:00",
                  "2|SK0001|XS0004|-39|2011-04-05 00:00:00|2011-04-05 00:00:00|2011-04-05 00:00:00"}));
  // The product's settlement triggers were off: nothing was booked onto the documents.
  EXPECT_EQ(target("select count(*) from pur_loadmaster where paid is not null or notpay is not null"), Rows{"0"});
  EXPECT_EQ(target("select count(*) from sal_sellmaster where paid is not null or notpay is not null"), Rows{"0"});
}

TEST_F(GmsImport, TriggersAcrossTheSteps) {
  connect();
  // This is captured before any step, so it can be compared with the state after btnTR_Open
  // restores the triggers.
  Rows inactive_at_start = triggers(false);
  step("btnStart");
  const Rows active = triggers(true);
  // Each temporary trigger must exist and be active once btnStart has run.
  for (const auto& t : kTemporaryTriggers) EXPECT_NE(std::find(active.begin(), active.end(), t), active.end()) << t;

  step("btnTR_Close");
  // The converter's list leaves TR_LOADDETAIL_DEL1 and TRIG_SYS_LOGNEW_BI alone, and it does not
  // know the temporary triggers: they stay active while the rows arrive.
  Rows still_active = kTemporaryTriggers;
  still_active.insert(still_active.end(), {"TRIG_SYS_LOGNEW_BI", "TR_LOADDETAIL_DEL1"});
  // The expected list gains two names out of order, so it is sorted to match triggers(true).
  std::sort(still_active.begin(), still_active.end());
  EXPECT_EQ(triggers(true), still_active);

  step(names::kExecute);
  step("btnEnd");
  // Querying by name with count(*) proves that btnEnd removed each temporary trigger entirely.
  for (const auto& t : kTemporaryTriggers)
    EXPECT_EQ(target("select count(*) from rdb$triggers where rdb$trigger_name='" + t + "'"), Rows{"0"}) << t;

  step("btnTR_Open");
  // Restored: the six that a new database keeps off stay off, everything else is on.
  EXPECT_EQ(triggers(false), inactive_at_start);
  EXPECT_EQ(triggers(false), (Rows{"BOOK_ALLOW", "TRIG_BOOKID_BI", "TRIG_BOOKINFO_INS1", "TRIG_INVLIB_BI",
                                   "TR_SELLMASTER_AFINS3", "TR_SELLMASTER_INS1"}));
}

TEST_F(GmsImport, StepFourWithoutTheTemporaryTriggersShowsEachMissingDrop) {
  connect();
  step("btnEnd");
  Rows expected;
  // Without btnStart none of the five triggers exists. btnEnd reports each failed drop in this
  // order and still shows its completion box.
  for (const auto& t : {"BOOK_ALLOW1", "BAS_CLIENT1", "BAS_PROVIDE1", "BAS_MEMBER1", "INV_LIBUP1"})
    expected.push_back(std::string(data::kDataErrorPrefix) + "DROP TRIGGER " + t);
  expected.push_back("更新值操作完成！");
  EXPECT_EQ(texts(shown["btnEnd"]), expected);
}

TEST_F(GmsImport, ASecondStartBeforeStepFourClearsThenStopsAtTheFirstTrigger) {
  import_until_copied();
  port.clear();
  // The press fails because creating the first temporary trigger meets the one left by the earlier
  // start.
  EXPECT_FALSE(press("btnStart"));
  ASSERT_EQ(port.boxes.size(), 2u) << ::testing::PrintToString(texts(port.boxes));
  EXPECT_EQ(port.boxes[0], (Box{Box::Kind::Info, "源数据库初始化完成！"}));
  EXPECT_EQ(port.boxes[1].kind, Box::Kind::Error);
  EXPECT_NE(port.boxes[1].text.find("BOOK_ALLOW1"), std::string::npos) << port.boxes[1].text;
  // Nothing is divided twice; the target was cleared before the step stopped.
  EXPECT_EQ(source("select book_no, sale_discount from book where book_no in (15783, 15785) order by 1"),
            (Rows{"15783|0.8500", "15785|1.0000"}));
  EXPECT_EQ(source("select in_discount from initem where book_no=15783 and in_bill_no='JH0001'"), Rows{"0.6000"});
  // All nine copied tables are empty, so clearing happened before the trigger error stopped the
  // step.
  for (const char* table : {"bas_bookinfo", "bas_client", "bas_provide", "bas_member", "inv_libup", "pur_loadmaster",
                            "pur_loaddetail", "sal_sellmaster", "sal_selldetail"})
    EXPECT_EQ(target(std::string("select count(*) from ") + table), Rows{"0"}) << table;
}

TEST_F(GmsImport, ASecondCopyUpdatesBooksInPlaceThenStopsAtTheFirstCustomer) {
  import_all();
  data::Query q("set", dm->target);
  q.set_sql("UPDATE bas_bookinfo SET in_price=0.7, book_name='改过的书名' WHERE book_id=15783");
  q.exec_sql();
  port.clear();
  // The books are updated in place; inserting the first customer then fails because the customers
  // are already there.
  EXPECT_FALSE(press(names::kExecute));
  Rows shown_now = texts(port.boxes);
  ASSERT_EQ(shown_now.size(), 3u) << ::testing::PrintToString(shown_now);
  EXPECT_EQ(shown_now[0], "图书资料ok");
  EXPECT_EQ(port.boxes[2].kind, Box::Kind::Error);
  // The mapped fields come again from GMS; the others keep what the target holds.
  EXPECT_EQ(target("select book_name, in_price from bas_bookinfo where book_id=15783"), Rows{"红楼梦|0.7000"});
  // The four customers of the first run (0, 1, 2, 3) remain.
  EXPECT_EQ(target("select count(*) from bas_client"), Rows{"4"});
}

TEST_F(GmsImport, AGmsCustomerNumbered1KeepsTheNumber) {
  data::Connection c("setup", data::DriverKind::INTRBASE, data::profiles::file_profile(gms_path));
  // Changing the kind of GMS partner 1 makes it import as customer 1. The expected name matches
  // supplier 1's name, and the retail default no longer takes that number.
  data::run_script(c, "UPDATE CLIENT SET client_unit='销售商' WHERE client_no=1;");
  c.close();
  import_all();
  EXPECT_EQ(target("select client_no, name from bas_client order by client_no"),
            (Rows{"0|零售顾客", "1|人民文学出版社发行部", "2|新华书店城东店", "3|育才中学"}));
}

TEST_F(GmsImport, ConnectButtons) {
  // The target is rebuilt from its field; the source opens only what the design names.
  EXPECT_TRUE(dm->connect_target(target_path));
  EXPECT_EQ(dm->target.params(), (Rows{"SERVER NAME=" + target_path, "USER NAME=SYSDBA", "PASSWORD=415903",
                                       "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"}));
  // A missing target file fails, and the port records a failure box for it.
  EXPECT_FALSE(dm->connect_target(dir.file("missing.fdb")));
  // The argument is ignored; the source opens the file list set in SetUp.
  EXPECT_TRUE(dm->connect_source("whatever the field says"));
  // The source is closed so the next connect really reopens with the replaced parameters.
  dm->source.close();
  dm->source.params() = data::profiles::full_file_list(dir.file("missing.gdb"));
  EXPECT_FALSE(dm->connect_source(gms_path));
  // Each connect call adds one box, in call order.
  EXPECT_EQ(port.texts(), (Rows{"目标数据库ok", "目标连接失败", "源数据库ok", "源连接失败"}));
}

}  // namespace
}  // namespace bm::converters
