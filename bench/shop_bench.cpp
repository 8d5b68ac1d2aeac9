// Whole-shop benchmark: the console command a technician types, timed as the technician waits for
// it, from its start to the report printed:
//   bookmove-cli standard --source SHOP --target FRESH
// FRESH made from the fixture scripts as a newly installed database is made, against the engine's
// own way of moving a whole database, gbak backup followed by gbak restore of the same shop. Each
// is run three times and the best run counts; the time of each step is the best run's. The load
// average before the runs says whether the machine was quiet.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/drivers/install.h"
#include "data/query.h"
#include "migrate/standard_copy_plan.h"
#include "platform/child_process.h"
#include "platform/process.h"
#include "tests/fixtures/standard_db.h"

using namespace bm;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string load_average() {
  std::ifstream f("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(f >> one >> five >> fifteen)) return "not known on this system";
  return one + " " + five + " " + fifteen + " (1, 5, 15 minutes)";
}

int64_t rows_of(data::Connection& c, const std::string& table) {
  data::Query q("count", c);
  q.set_sql("select count(*) from " + table);
  q.open();
  return std::stoll(q.field_text(q.fields().at(0).name));
}

int64_t copied_rows(const std::string& db) {
  data::Connection c("count", data::DriverKind::INTRBASE, data::profiles::file_profile(db));
  int64_t sum = 0;
  for (const auto& job : migrate::standard_copy_jobs()) sum += rows_of(c, job.table);
  return sum;
}

// gbak of the Debian package, embedded (local paths, no server).
bool gbak(const std::string& args) {
  return platform::run_process("gbak", "-user SYSDBA -password 415903 " + args).exit_code == 0;
}

// One run of the console command: its parts, timed by the lines it prints as they come.
struct ConsoleRun {
  bool ok = false;
  std::string output;
  double total = 0;
  std::vector<std::pair<std::string, double>> parts;
};

ConsoleRun run_console(const std::string& shop, const std::string& target) {
  ConsoleRun run;
  std::string why;
  auto t0 = Clock::now();
  auto cli = platform::ChildProcess::start(BM_CLI, {"standard", "--source", shop, "--target", target}, why);
  if (!cli) {
    run.output = why;
    return run;
  }
  // Each part ends where the next begins: "== step" lines; within "execute" the last job's box,
  // the report's heading and the end of the report.
  std::string part = "connect", pending;
  double part_start = 0, last_box = 0;
  bool in_execute = false, reported = false;
  auto close_part = [&](const std::string& next, double at) {
    run.parts.emplace_back(part, at - part_start);
    part = next;
    part_start = at;
  };
  char buf[4096];
  for (size_t n; (n = cli->read_some(buf, sizeof buf)) > 0;) {
    double now = seconds_since(t0);
    pending.append(buf, n);
    run.output.append(buf, n);
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
      std::string line = pending.substr(0, eol);
      if (line.rfind("== ", 0) == 0) {
        close_part(line.substr(3), now);
        in_execute = line == "== execute";
        reported = false;
      } else if (in_execute && !reported && line.rfind("核对报告", 0) == 0) {
        close_part("execute: indexes on again, report made", last_box);
        close_part("execute: report printed", now);
        reported = true;
      } else if (in_execute && !reported && line.rfind("[提示] ", 0) == 0) {
        if (part == "execute") part = "execute: copy jobs";
        last_box = now;
      }
    }
  }
  int code = cli->finish(600000);
  run.total = seconds_since(t0);
  close_part("", run.total);
  run.ok = code == 0;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 200, runs = 3;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) scale = std::atoi(argv[++i]);
    else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else {
      std::printf("usage: shop_bench [--scale N] [--dir FOLDER] [--runs K]   (scale 20 is the demo shop; best of K, 3)\n");
      return a == "--help" ? 0 : 2;
    }
  }
  if (scale < 1 || runs < 1) {
    std::printf("--scale and --runs must be whole numbers from 1\n");
    return 2;
  }
  std::printf("bookmove whole-shop benchmark, scale %d; load average before the runs: %s\n", scale,
              load_average().c_str());
  if (dir.empty()) dir = (std::filesystem::temp_directory_path() / "bookmove-shop-bench").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  dir = std::filesystem::absolute(dir).string();
  // The console writes its report files into its working folder: this one.
  std::filesystem::current_path(dir);
  data::install_default_drivers();

  std::string shop = dir + "/shop.fdb", fresh = dir + "/fresh.fdb", backup = dir + "/shop.fbk";
  auto t = Clock::now();
  fixtures::create_standard_database(shop);
  {
    data::Connection c("shop", data::DriverKind::INTRBASE, data::profiles::file_profile(shop));
    fixtures::fill_shop(c, scale);
  }
  // A newly installed database, as the product's scripts make one; each run gets its own copy.
  fixtures::create_standard_database(fresh);
  std::printf("  shop and fresh target made in %.1f s\n", seconds_since(t));

  double best_backup = 0, best_restore = 0, best_engine = 1e300;
  for (int r = 0; r < runs; ++r) {
    std::string restored = dir + "/restored" + std::to_string(r) + ".fdb";
    std::filesystem::remove(backup);
    t = Clock::now();
    if (!gbak("-b " + shop + " " + backup)) return std::printf("gbak backup failed\n"), 1;
    double b = seconds_since(t);
    t = Clock::now();
    if (!gbak("-c " + backup + " " + restored)) return std::printf("gbak restore failed\n"), 1;
    double c = seconds_since(t);
    std::filesystem::remove(restored);
    std::printf("  gbak run %d: backup %.2f s + restore %.2f s = %.2f s\n", r + 1, b, c, b + c);
    if (b + c < best_engine) best_engine = b + c, best_backup = b, best_restore = c;
  }

  ConsoleRun best;
  best.total = 1e300;
  std::string best_target;
  for (int r = 0; r < runs; ++r) {
    std::string target = dir + "/target" + std::to_string(r) + ".fdb";
    std::filesystem::copy_file(fresh, target, std::filesystem::copy_options::overwrite_existing);
    ConsoleRun run = run_console(shop, target);
    if (!run.ok) {
      std::printf("the console command did not end as complete (exit code not 0):\n%s\n", run.output.c_str());
      return 1;
    }
    std::printf("  console run %d: %.2f s\n", r + 1, run.total);
    if (run.total < best.total) best = run, best_target = target;
  }

  int64_t rows = copied_rows(best_target);
  std::printf("\n  %-44s %10s\n", "bookmove-cli standard, best run, by step", "seconds");
  for (const auto& [name, sec] : best.parts) std::printf("    %-42s %10.2f\n", name.c_str(), sec);
  std::string head = "best of " + std::to_string(runs);
  std::printf("\n  %-44s %12s %10s\n", head.c_str(), "rows/s", "seconds");
  std::printf("  %-44s %12.0f %10.2f\n", "console command, start to report printed", rows / best.total, best.total);
  std::printf("  %-44s %12.0f %10.2f\n", "gbak backup + restore", rows / best_engine, best_engine);
  std::printf("  %-44s %12s %10.2f\n", "  of which backup", "", best_backup);
  std::printf("  %-44s %12s %10.2f\n", "  of which restore", "", best_restore);
  std::printf("  rows copied: %lld; ratio (console time / backup + restore time): %.2f  (goal: at most 1.0)\n",
              static_cast<long long>(rows), best.total / best_engine);
  return 0;
}
