// A shop's round trip between the editions: standard edition -> big-customer edition -> standard
// edition, every box ticked both ways. Besides the generated shop, every table both editions hold
// gets rows that fill each column at the limits both editions can store (Chinese text to the last
// character, the largest and the smallest numbers, the first and the last moment) and a row with
// every nullable column NULL. Afterwards every row of those tables is the same, column for column,
// but for the differences listed below, each with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "converters/button_names.h"
#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/query.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/standard_db.h"
#include "tests/import/editions/table_compare.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::converters {
namespace {

using test::Rows;
using Box = test::RecordingPort::Box;

// What the round trip is allowed to change, and why. A column listed with "*" stands for the
// whole table.
struct Intended {
  std::string table, column, reason;
};
const std::vector<Intended> kIntended = {
    {"BAS_BOOKBIP", "*", "大客户版到标准版的“书目资料”不能勾选：书目资料不回来，目标库保留自己的"},
    {"INV_CALMETHOD", "*", "大客户版到标准版的“系统计算”不能勾选：目标库保留自己的库存计算方法"},
    {"ARP_PAY", "IS_RATE", "回标准版时临时触发器把这几种单据头的 IS_RATE 设为 0"},
    {"ARP_RECE", "IS_RATE", "同上"},
    {"INV_CHECK", "IS_RATE", "同上"},
    {"INV_EXCHMASTER", "IS_RATE", "同上"},
    {"PUR_ORDERMASTER", "IS_RATE", "同上"},
    {"SAL_HIREMASTER", "IS_RATE", "同上"},
    {"SAL_ORDERMASTER", "IS_RATE", "同上"},
    {"BAS_BOOKINFO", "USEMEM_DISCOUNT", "回标准版的更新值步骤让每本书都参加会员折扣、会员再折扣和积分"},
    {"BAS_BOOKINFO", "USEMEM_UPDISCOUNT", "同上"},
    {"BAS_BOOKINFO", "USEMEM_JIFEN", "同上"},
    // Only where it was NULL (checked below): the standard edition's log trigger, which the
    // trigger lists leave on so that the log keeps numbering itself, dates an undated row.
    {"SYS_LOGNEW", "LOG_DATE", "没有日期的日志行到达标准版时由日志触发器填上当时的时间；有日期的不变"},
};

bool whole_table_intended(const std::string& table) {
  return std::any_of(kIntended.begin(), kIntended.end(),
                     [&](const Intended& i) { return i.table == table && i.column == "*"; });
}
std::set<std::string> intended_columns(const std::string& table) {
  std::set<std::string> out;
  for (const auto& i : kIntended)
    if (i.table == table && i.column != "*") out.insert(i.column);
  return out;
}

// The tables the standard-to-big-customer converter copies: every table both editions hold.
std::vector<std::string> shared_tables() {
  std::vector<std::string> tables;
  for (const auto& j : find_converter("QIM")->jobs)
    if (std::find(tables.begin(), tables.end(), j.table) == tables.end()) tables.push_back(j.table);
  return tables;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

const data::ColumnInfo* find_column(const data::TableInfo& t, const std::string& name) {
  for (const auto& c : t.columns)
    if (upper(c.name) == upper(name)) return &c;
  return nullptr;
}

enum class Limit { Highest, Lowest, Middle };

// Characters a text column of both editions can take: the fewer characters and the fewer bytes
// (a Chinese character takes two bytes in code page 936).
std::string text_value(const data::ColumnInfo& a, const data::ColumnInfo* b, Limit limit, int row) {
  auto chars = [](const data::ColumnInfo& c) { return c.char_length > 0 ? c.char_length : 2000; };
  auto bytes = [](const data::ColumnInfo& c) { return c.byte_length > 0 ? c.byte_length : 4000; };
  int max_chars = chars(a), max_bytes = bytes(a);
  if (b) {
    max_chars = std::min(max_chars, chars(*b));
    max_bytes = std::min(max_bytes, bytes(*b));
  }
  // The row number first, so that a text key differs between the rows.
  std::string s = std::to_string(row);
  int used_chars = static_cast<int>(s.size()), used_bytes = used_chars;
  if (limit == Limit::Middle) return "'" + s + "中'";
  const char* chinese = limit == Limit::Highest ? "书" : "鹿";
  while (used_chars < max_chars && used_bytes + 2 <= max_bytes) {
    s += chinese;
    ++used_chars;
    used_bytes += 2;
  }
  while (used_chars < max_chars && used_bytes < max_bytes) {
    s += 'x';
    ++used_chars;
    ++used_bytes;
  }
  return "'" + s + "'";
}

std::string nines(int n) { return n > 0 ? std::string(static_cast<size_t>(n), '9') : "0"; }

// Digits before and after the point both editions can take; the range of the integer a Firebird
// column is stored in limits it too.
std::string number_value(const data::ColumnInfo& a, const data::ColumnInfo* b, Limit limit, int row) {
  auto whole_digits = [](const data::ColumnInfo& c) {
    if (c.type == data::ColumnType::Integer) return c.bits == 16 ? 4 : c.bits == 32 ? 9 : 18;
    if (c.type == data::ColumnType::Float) return c.scale > 0 ? 13 : 9;
    int p = c.precision > 0 ? c.precision : 15;
    int digits = p - c.scale;
    if (c.bits == 16) digits = std::min(digits, 4 - c.scale);
    if (c.bits == 32) digits = std::min(digits, 9 - c.scale);
    if (c.bits == 64) digits = std::min(digits, 18 - c.scale);
    return digits;
  };
  auto scale = [](const data::ColumnInfo& c) {
    if (c.type == data::ColumnType::Integer) return 0;
    if (c.type == data::ColumnType::Float) return c.scale > 0 ? c.scale : 4;
    return c.scale;
  };
  int whole = whole_digits(a), frac = scale(a);
  if (b) {
    whole = std::min(whole, whole_digits(*b));
    frac = std::min(frac, scale(*b));
  }
  // A key of the row of NULLs: one digit less than the highest, no fraction.
  if (limit == Limit::Middle) return nines(std::max(1, whole - 1));
  (void)row;
  std::string v = nines(whole);
  if (frac > 0) v += "." + nines(frac);
  return limit == Limit::Lowest ? "-" + v : v;
}

std::string value_for(const data::ColumnInfo& a, const data::ColumnInfo* b, Limit limit, int row) {
  switch (a.type) {
    case data::ColumnType::Text:
    case data::ColumnType::TextBlob: return text_value(a, b, limit, row);
    case data::ColumnType::Integer:
    case data::ColumnType::Decimal:
    case data::ColumnType::Float: return number_value(a, b, limit, row);
    case data::ColumnType::Date:
    case data::ColumnType::Timestamp:
      return limit == Limit::Highest  ? "'9999-12-31 23:59:59'"
             : limit == Limit::Lowest ? "'1753-01-01 00:00:00'"
                                      : "'2012-06-0" + std::to_string(row % 9 + 1) + " 12:34:56'";
    case data::ColumnType::Time: return limit == Limit::Highest ? "'23:59:59'" : "'00:00:00'";
    default: return "NULL";
  }
}

class EditionRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    fixtures::use_test_sqlserver(dir.file("sqlserver"));
    shop = dir.file("qimbook.fdb");
    back = dir.file("back.fdb");
    fixtures::create_standard_database(shop, true);
    fixtures::create_standard_database(back, true);
    // The big-customer database as 5.1's memo asks for it: restored empty, identity off.
    fixtures::create_bigcustomer_database("qimbookep", true, false);
    shop_conn = std::make_unique<data::Connection>("shop", data::DriverKind::INTRBASE,
                                                   data::profiles::file_profile(shop));
    big_conn = std::make_unique<data::Connection>("big", data::DriverKind::MSSQL,
                                                  data::profiles::full_server_list("qimbookep"));
    fixtures::fill_shop(*shop_conn, 1);
    fill_limits();
  }

  void exec(data::Connection& c, const std::string& sql) {
    data::Query q("exec", c);
    q.set_sql(sql);
    try {
      q.exec_sql();
    } catch (const data::DbError& e) {
      throw data::DbError(std::string(e.what()) + "\n" + sql);
    }
  }

  // Three rows per shared table, inserted with the shop's triggers off so that each row is
  // stored as written: highest values, lowest values, every nullable column NULL.
  void fill_limits() {
    Rows active = test::query_rows(*shop_conn,
                                   "select trim(rdb$trigger_name) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
                                   "and coalesce(rdb$trigger_inactive, 0) = 0");
    for (const auto& t : active) exec(*shop_conn, "ALTER TRIGGER " + t + " INACTIVE");
    int row = 900;
    for (const auto& table : shared_tables()) {
      data::TableInfo fb = shop_conn->session().describe_table(table);
      data::TableInfo ss = big_conn->session().describe_table(table);
      for (Limit limit : {Limit::Highest, Limit::Lowest, Limit::Middle}) {
        ++row;
        std::string names, values;
        for (const auto& c : fb.columns) {
          if (c.computed || c.array || c.type == data::ColumnType::BinaryBlob) continue;
          bool key = std::find(fb.primary_key.begin(), fb.primary_key.end(), c.name) != fb.primary_key.end();
          const data::ColumnInfo* other = find_column(ss, c.name);
          std::string v;
          if (limit == Limit::Middle && !key && c.nullable && (!other || other->nullable))
            v = "NULL";
          else
            v = value_for(c, other, limit == Limit::Middle ? Limit::Middle : limit, row);
          names += (names.empty() ? "" : ", ") + c.name;
          values += (values.empty() ? "" : ", ") + v;
        }
        exec(*shop_conn, "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
      }
    }
    for (const auto& t : active) exec(*shop_conn, "ALTER TRIGGER " + t + " ACTIVE");
  }

  // Presses every step button in caption order, the execute button with `ticked`; the boxes that
  // were errors.
  Rows run(const ConverterDefinition& d, const std::string& source, const std::string& target,
           const std::set<std::string>& ticked) {
    test::RecordingPort port;
    ConverterDM dm(d, port);
    dm.reject_log_dir = dir.file("rejects");
    dm.window_boxes = ticked;
    dm.ask_before_clearing = false;
    Rows errors;
    if (!dm.connect_source(source) || !dm.connect_target(target)) return {"connect failed"};
    for (const auto& b : d.window.buttons) {
      if (!b.visible || !b.enabled || names::is_connect(b.name) || b.optional) continue;
      port.clear();
      data::run_step(port, [&] { dm.press(b.name, {.ticked = ticked}); });
      for (const auto& box : port.boxes)
        if (box.kind != Box::Kind::Info || box.text.find("没有导入") != std::string::npos)
          errors.push_back(b.name + ": " + box.text);
    }
    return errors;
  }

  test::TempDir dir;
  std::string shop, back;
  std::unique_ptr<data::Connection> shop_conn, big_conn;
};

TEST_F(EditionRoundTrip, EveryRowOfEveryTableBothEditionsHoldComesBackWhole) {
  const ConverterDefinition& to_big = *find_converter("QIM");
  const ConverterDefinition& to_standard = *find_converter("QIM2");
  shop_conn->close();
  big_conn->close();
  EXPECT_EQ(run(to_big, shop, "qimbookep", to_big.window.enabled_boxes), Rows{});
  // Back with the system tables replaced: the box a shop that was in use needs.
  std::set<std::string> ticked = to_standard.window.enabled_boxes;
  EXPECT_EQ(run(to_standard, "qimbookep", back, ticked), Rows{});

  data::Connection original("original", data::DriverKind::INTRBASE, data::profiles::file_profile(shop));
  data::Connection returned("returned", data::DriverKind::INTRBASE, data::profiles::file_profile(back));
  data::Connection big("big", data::DriverKind::MSSQL, data::profiles::full_server_list("qimbookep"));
  for (const auto& table : shared_tables()) {
    if (whole_table_intended(table)) continue;
    // The columns both editions hold, but those the round trip sets on purpose.
    std::vector<std::string> columns = test::shared_columns(original, big, table, intended_columns(table));
    ASSERT_FALSE(columns.empty()) << table;
    // Compared at the precision both editions hold: a standard-edition double such as a balance
    // of 2283.5999999999995 is 2283.6 in the big-customer edition's NUMERIC(15,4) and comes back
    // so (numbers are compared rounded to four places).
    Rows before = test::normalized_rows(original, table, columns);
    Rows after = test::normalized_rows(returned, table, columns);
    EXPECT_GE(before.size(), 3u) << table;
    Rows lost, gained;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(gained));
    auto shown = [](const Rows& rows) {
      std::string out;
      for (size_t i = 0; i < rows.size() && i < 2; ++i) out += "\n    " + rows[i].substr(0, 400);
      return out;
    };
    std::string list;
    for (const auto& c : columns) list += (list.empty() ? "" : "|") + c;
    EXPECT_TRUE(lost.empty() && gained.empty())
        << table << " (" << list << "): " << lost.size() << " rows lost" << shown(lost) << "\n  " << gained.size()
        << " rows differ or are new" << shown(gained);
  }
  // The log's dates: every dated row keeps its date, the undated one got one.
  Rows dated = test::query_rows(original, "select LOG_ID, LOG_DATE from SYS_LOGNEW where LOG_DATE is not null");
  Rows undated = test::query_rows(original, "select LOG_ID from SYS_LOGNEW where LOG_DATE is null");
  EXPECT_EQ(undated.size(), 1u);
  std::sort(dated.begin(), dated.end());
  Rows dated_after = test::query_rows(returned, "select LOG_ID, LOG_DATE from SYS_LOGNEW where LOG_DATE is not null");
  dated_after.erase(std::remove_if(dated_after.begin(), dated_after.end(),
                                   [&](const std::string& r) {
                                     return std::find(undated.begin(), undated.end(), r.substr(0, r.find('|'))) !=
                                            undated.end();
                                   }),
                    dated_after.end());
  std::sort(dated_after.begin(), dated_after.end());
  EXPECT_EQ(dated_after, dated);
  // What the round trip sets on purpose.
  for (const char* t : {"ARP_PAY", "ARP_RECE", "INV_CHECK", "INV_EXCHMASTER", "PUR_ORDERMASTER", "SAL_HIREMASTER",
                        "SAL_ORDERMASTER"})
    EXPECT_EQ(test::query_rows(returned, std::string("select distinct IS_RATE from ") + t), Rows{"0"}) << t;
  EXPECT_EQ(test::query_rows(returned, "select distinct USEMEM_DISCOUNT, USEMEM_UPDISCOUNT, USEMEM_JIFEN from BAS_BOOKINFO"),
            Rows{"1|1|1"});
}

}  // namespace
}  // namespace bm::converters
