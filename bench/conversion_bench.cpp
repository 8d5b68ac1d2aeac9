// Conversion benchmark: the same generated shop moved twice, in one run: by the standard to
// big-customer conversion into a big-customer database on the SQL Server stand-in (every button
// in caption order, every box ticked), and by our Firebird to Firebird whole-shop copy into a
// freshly installed standard-edition database. Prints both times, rows per second and the ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "data/message_port.h"
#include "data/query.h"
#include "migrate/bas_dm.h"
#include "migrate/standard_copy_plan.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/standard_db.h"

using namespace bm;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class BenchPort : public data::MessagePort {
 public:
  void info(const std::string&) override {}
  void data_error(const std::string& statement) override { last = statement; }
  void error(const std::string& text) override { ++errors; last = text; }
  int errors = 0;
  std::string last;
};

int64_t rows_of(data::Connection& c, const std::string& table) {
  data::Query q("count", c);
  q.set_sql("select count(*) from " + table);
  q.open();
  return std::stoll(q.field_text(q.fields().at(0).name));
}

double timed(BenchPort& port, const char* what, const std::function<void()>& run) {
  auto t = Clock::now();
  data::run_step(port, run);
  double s = seconds_since(t);
  std::printf("  %-28s %8.2f\n", what, s);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 20;
  std::string dir;
  bool conversion_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) scale = std::atoi(argv[++i]);
    else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--conversion-only") conversion_only = true;
    else {
      std::printf("usage: conversion_bench [--scale N] [--dir FOLDER] [--conversion-only]   (scale 20 is the demo shop)\n");
      return a == "--help" ? 0 : 2;
    }
  }
  if (scale < 1) return std::printf("--scale must be a whole number from 1\n"), 2;
  if (dir.empty()) dir = (std::filesystem::temp_directory_path() / "bookmove-conversion-bench").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  data::install_default_drivers();
  fixtures::use_test_sqlserver(dir + "/sqlserver");

  std::string shop = dir + "/qimbook.fdb", target = dir + "/target.fdb";
  fixtures::create_standard_database(shop);
  {
    data::Connection c("shop", data::DriverKind::INTRBASE, data::profiles::file_profile(shop));
    fixtures::fill_shop(c, scale);
  }
  fixtures::create_standard_database(target);
  fixtures::create_bigcustomer_database("qimbookep", true, false);
  std::printf("bookmove conversion benchmark, scale %d\n\n", scale);

  BenchPort port;
  // Standard edition to big-customer edition on the stand-in.
  std::printf("standard -> big-customer (stand-in)\n");
  const converters::ConverterDefinition& def = converters::qim_definition();
  converters::ConverterDM dm(def, port);
  dm.reject_log_dir = dir + "/rejects";
  std::set<std::string> boxes;
  for (const auto& box : def.execute_order) boxes.insert(box.checkbox);
  double conversion = 0;
  conversion += timed(port, "connect", [&] { dm.connect_source(shop), dm.connect_target("qimbookep"); });
  for (const auto& button : def.window.buttons) {
    if (button.name == "btnS" || button.name == "btnD" || !button.visible) continue;
    conversion += timed(port, button.caption.c_str(), [&] {
      if (button.name == "btnTOqim")
        dm.execute(boxes);
      else if (def.steps.count(button.name))
        dm.run_step(button.name);
    });
  }
  int64_t converted = 0;
  for (const auto& job : def.jobs) converted += rows_of(dm.target, job.table);
  if (port.errors) return std::printf("the conversion ended with an error: %s\n", port.last.c_str()), 1;
  if (conversion_only)
    return std::printf("\n  stand-in: %lld rows in %.2f s, %.0f rows/s\n", static_cast<long long>(converted), conversion,
                       converted / conversion), 0;

  // Our Firebird to Firebird copy of the same shop.
  std::printf("\nstandard -> standard (Firebird)\n");
  migrate::TBAS_DMFrm bas(port);
  std::set<std::string> ticked;
  for (const auto& row : migrate::ticked_table_order()) ticked.insert(row.checkbox);
  double copy = 0;
  copy += timed(port, "connect", [&] { bas.ConnectSource(shop), bas.ConnectTarget(target); });
  copy += timed(port, "clear", [&] { bas.ClearTarget(); });
  copy += timed(port, "triggers off", [&] { bas.CloseTriggers(); });
  copy += timed(port, "system tables", [&] { bas.CopySystemTables(true); });
  copy += timed(port, "ticked tables", [&] { bas.CopyTickedTables(ticked); });
  copy += timed(port, "triggers on", [&] { bas.OpenTriggers(); });
  copy += timed(port, "counters", [&] { bas.RepairCounters(); });
  if (port.errors) return std::printf("the copy ended with an error: %s\n", port.last.c_str()), 1;
  int64_t copied = 0;
  for (const auto& job : migrate::standard_copy_jobs()) copied += rows_of(bas.QIMD, job.table);

  std::printf("\n  %-44s %12s %10s\n", "", "rows/s", "seconds");
  std::printf("  %-44s %12.0f %10.2f\n", "standard -> big-customer on the stand-in", converted / conversion,
              conversion);
  std::printf("  %-44s %12.0f %10.2f\n", "standard -> standard, Firebird to Firebird", copied / copy, copy);
  std::printf("  rows: %lld converted, %lld copied; ratio (conversion time / copy time): %.2f  (goal: at most 1.5)\n",
              static_cast<long long>(converted), static_cast<long long>(copied), conversion / copy);
  return 0;
}
