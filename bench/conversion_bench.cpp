// Conversion benchmark: the same generated shop moved twice, in one run: by the standard to
// big-customer conversion into a big-customer database on the SQL Server stand-in (every button
// in caption order, every box ticked), and by our Firebird to Firebird whole-shop copy into a
// freshly installed standard-edition database. Prints both times, rows per second and the ratio.
// With --over-tds the conversion runs a second time into the stand-in served over TDS on a thread
// of this process (`bookmove-cli serve`'s server), reached through ODBC and FreeTDS as a real
// SQL Server is, and its figures and ratios are printed beside the others.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "converters/converter_dm.h"
#include "converters/registry.h"
#include "data/drivers/install.h"
#include "platform/process.h"
#include "platform/tcp.h"
#include "server/tds_server.h"
#include "standin/standin_driver.h"
#include "data/message_port.h"
#include "data/query.h"
#include "migrate/bas_dm.h"
#include "migrate/standard_copy_plan.h"
#include "tests/fixtures/bigcustomer_db.h"
#include "tests/fixtures/standard_db.h"

using namespace bm;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds elapsed on the monotonic clock, with fractions.
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Keeps the benchmark quiet: info is dropped, data errors only keep their text, and errors are
// counted, so main can stop after a phase and print the last message; the count accumulates over
// every run sharing this port.
class BenchPort : public data::MessagePort {
 public:
  void info(const std::string&) override {}
  void data_error(const std::string& statement) override { last = statement; }
  void error(const std::string& text) override { ++errors; last = text; }
  int errors = 0;
  std::string last;
};

// Counts a table's rows through a query and reads the single field as text; std::stoll throws if
// that text is not a number.
int64_t rows_of(data::Connection& c, const std::string& table) {
  data::Query q("count", c);
  q.set_sql("select count(*) from " + table);
  q.open();
  return std::stoll(q.field_text(q.fields().at(0).name));
}

// Times one step including run_step's own handling around it, prints the label in a 28-wide column
// with the seconds, and returns them so callers can sum phases.
double timed(BenchPort& port, const char* what, const std::function<void()>& run) {
  auto t = Clock::now();
  data::run_step(port, run);
  double s = seconds_since(t);
  std::printf("  %-28s %8.2f\n", what, s);
  return s;
}

// seconds is the sum of the timed steps, rows the rows found in the target afterwards, peak_kb the
// process's peak memory since the last reset.
struct Figures {
  double seconds = 0;
  int64_t rows = 0;
  long peak_kb = 0;
};

// Standard edition to big-customer edition: every button in caption order, every box ticked,
// into "qimbookep" of the SQL Server the MSSQL driver reaches now.
Figures convert(BenchPort& port, const std::string& shop, const std::string& dir) {
  // A fresh target database before each conversion, so the row counts below come from one run
  // only.
  fixtures::create_bigcustomer_database("qimbookep", true, false);
  // Reset here so the peak covers this conversion, not the shop fill or an earlier run.
  platform::reset_peak_memory();
  const converters::ConverterDefinition& def = converters::qim_definition();
  converters::ConverterDM dm(def, port);
  dm.reject_log_dir = dir + "/rejects";
  std::set<std::string> boxes;
  // Every checkbox named in the execute order goes into the set, so execute runs with all of them
  // ticked.
  for (const auto& box : def.execute_order) boxes.insert(box.checkbox);
  Figures f;
  // The comma operator connects the source, then the target, inside one timed step.
  f.seconds += timed(port, "connect", [&] { dm.connect_source(shop), dm.connect_target("qimbookep"); });
  for (const auto& button : def.window.buttons) {
    // btnS, btnD and hidden buttons are passed over; every other button is timed in caption order,
    // even one that neither executes nor names a step, which then adds almost nothing.
    if (button.name == "btnS" || button.name == "btnD" || !button.visible) continue;
    f.seconds += timed(port, button.caption.c_str(), [&] {
      if (button.name == "btnTOqim")
        dm.execute(boxes);
      else if (def.steps.count(button.name))
        dm.run_step(button.name);
    });
  }
  // Read before the rows are counted, so the counting queries do not add to the peak.
  f.peak_kb = platform::peak_memory_kb();
  // The row total is the sum over every job's target table.
  for (const auto& job : def.jobs) f.rows += rows_of(dm.target, job.table);
  return f;
}

// The stand-in of `folder` served over TDS on 127.0.0.1 (a free port) with the login the
// product's connections use, for as long as it lives.
class WireServer {
 public:
  // Port 0 lets the system choose a free port, which port() then reports. The thread is started
  // last, once options and listener are ready, and the serve loop polls stop_ as its stop
  // condition.
  explicit WireServer(const std::string& folder) {
    std::filesystem::create_directories(folder);
    options_.driver = data::standin::make_driver(folder);
    options_.user = "sysdba";
    options_.password = "415903";
    std::string error;
    listener_ = platform::tcp_listen("127.0.0.1", 0, error);
    // Thrown before the thread starts, so no thread is left running when construction fails.
    if (!listener_) throw std::runtime_error("the TDS server cannot listen: " + error);
    thread_ = std::thread([this] { server::serve(*listener_, options_, [this] { return stop_.load(); }); });
  }
  ~WireServer() {
    // The flag is set before the join, so destruction finishes once the serve loop sees it and
    // returns.
    stop_ = true;
    thread_.join();
  }
  int port() const { return listener_->port(); }

 private:
  server::ServerOptions options_;
  std::unique_ptr<platform::TcpListener> listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void print_row(const char* what, const Figures& f) {
  // Rows per second from the summed step times; peak kilobytes go to megabytes by integer
  // division, so 153600 KB prints 150.
  std::printf("  %-48s %12.0f %10.2f %10ld\n", what, f.rows / f.seconds, f.seconds, f.peak_kb / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  // Scale 20 is the demo shop, as the usage line says.
  int scale = 20;
  std::string dir;
  bool conversion_only = false, over_tds = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) scale = std::atoi(argv[++i]);
    else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--conversion-only") conversion_only = true;
    else if (a == "--over-tds") over_tds = true;
    else {
      std::printf("usage: conversion_bench [--scale N] [--dir FOLDER] [--conversion-only] [--over-tds]   (scale 20 is the demo shop)\n");
      // --help exits with 0, any other unknown argument with 2.
      return a == "--help" ? 0 : 2;
    }
  }
  // atoi gives 0 for text that is not a number, so such a scale is rejected here too.
  if (scale < 1) return std::printf("--scale must be a whole number from 1\n"), 2;
  if (dir.empty()) dir = (std::filesystem::temp_directory_path() / "bookmove-conversion-bench").string();
  // The working folder is wiped and recreated, so every run starts empty and whatever a --dir
  // folder held before is lost.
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
  // The copy's target is an empty standard database made from the same fixture.
  fixtures::create_standard_database(target);
  std::printf("bookmove conversion benchmark, scale %d\n\n", scale);

  BenchPort port;
  std::printf("standard -> big-customer (stand-in in this process)\n");
  Figures standin = convert(port, shop, dir);
  // Any error in the conversion ends the run before any timings are compared.
  if (port.errors) return std::printf("the conversion ended with an error: %s\n", port.last.c_str()), 1;
  Figures wire;
  if (over_tds) {
    // The server lives only in this block; it stops and is joined when the block ends.
    WireServer server(dir + "/wire-sqlserver");
    // Points SQL Server connections at the local TDS address, host and port joined by a comma.
    data::use_sqlserver_at("127.0.0.1," + std::to_string(server.port()));
    std::printf("\nstandard -> big-customer (ODBC, FreeTDS, TDS server on 127.0.0.1:%d)\n", server.port());
    wire = convert(port, shop, dir);
    // The default drivers are installed again after the wire run, while the server still lives.
    data::install_default_drivers();
    // The first run's error count was zero to get here, so only errors from this run can trip the
    // check.
    if (port.errors) return std::printf("the conversion over TDS ended with an error: %s\n", port.last.c_str()), 1;
  }
  // With --conversion-only the Firebird copy is skipped and only the conversion rows are printed.
  if (conversion_only) {
    std::printf("\n  %-48s %12s %10s %10s\n", "", "rows/s", "seconds", "peak MB");
    print_row("standard -> big-customer on the stand-in", standin);
    if (over_tds) {
      print_row("standard -> big-customer over TDS", wire);
      std::printf("  over TDS / in-process stand-in (time): %.2f\n", wire.seconds / standin.seconds);
    }
    return 0;
  }

  // Our Firebird to Firebird copy of the same shop.
  std::printf("\nstandard -> standard (Firebird)\n");
  migrate::TBAS_DMFrm bas(port);
  std::set<std::string> ticked;
  // Every checkbox in the ticked-table order, so the copy moves every table listed there.
  for (const auto& row : migrate::ticked_table_order()) ticked.insert(row.checkbox);
  double copy = 0;
  // Reset so the Firebird peak covers only the copy.
  platform::reset_peak_memory();
  // The phases run and are timed in this order: connect, clear, triggers off, the copies, triggers
  // on, counters last; their seconds add up to the copy time.
  copy += timed(port, "connect", [&] { bas.ConnectSource(shop), bas.ConnectTarget(target); });
  copy += timed(port, "clear", [&] { bas.ClearTarget(); });
  copy += timed(port, "triggers off", [&] { bas.CloseTriggers(); });
  copy += timed(port, "system tables", [&] { bas.CopySystemTables(true); });
  copy += timed(port, "ticked tables", [&] { bas.CopyTickedTables(ticked); });
  copy += timed(port, "triggers on", [&] { bas.OpenTriggers(); });
  copy += timed(port, "counters", [&] { bas.RepairCounters(); });
  if (port.errors) return std::printf("the copy ended with an error: %s\n", port.last.c_str()), 1;
  int64_t copied = 0;
  // Copied rows are counted through the target connection QIMD over every job of the standard
  // copy.
  for (const auto& job : migrate::standard_copy_jobs()) copied += rows_of(bas.QIMD, job.table);

  Figures firebird{copy, copied, platform::peak_memory_kb()};
  std::printf("\n  %-48s %12s %10s %10s\n", "", "rows/s", "seconds", "peak MB");
  print_row("standard -> big-customer on the stand-in", standin);
  if (over_tds) print_row("standard -> big-customer over TDS (ODBC, FreeTDS)", wire);
  print_row("standard -> standard, Firebird to Firebird", firebird);
  // The TDS figure prints 0 when that run was skipped.
  std::printf("  rows: %lld converted on the stand-in, %lld over TDS, %lld copied\n", static_cast<long long>(standin.rows),
              static_cast<long long>(over_tds ? wire.rows : 0), static_cast<long long>(copied));
  // Above 1 the conversion took longer than the copy; 30 seconds against 24 gives 1.25.
  std::printf("  ratio stand-in conversion / Firebird copy (time): %.2f  (goal: at most 1.5)\n", standin.seconds / copy);
  if (over_tds) {
    std::printf("  ratio conversion over TDS / Firebird copy (time): %.2f  (goal: at most 1.5)\n", wire.seconds / copy);
    std::printf("  ratio conversion over TDS / in-process stand-in (time): %.2f\n", wire.seconds / standin.seconds);
  }
  return 0;
}
