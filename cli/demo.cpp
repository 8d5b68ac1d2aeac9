// The demo: a sample shop and a freshly installed target in a folder, the whole copy workflow
// between them, and the reconciliation report of where every row of the shop went.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "cli/console_port.h"
#include "cli/exit_codes.h"
#include "cli/standard_commands.h"
#include "migrate/bas_dm.h"
#include "platform/utf8.h"
#include "reconcile/report.h"
#include "tests/fixtures/standard_db.h"

namespace bm::cli {

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int run_demo(const std::vector<std::string>& args) {
  Options o(args, {"--dir", "--scale"});
  std::filesystem::path dir = std::filesystem::absolute(platform::utf8_path(o.get("--dir", "demo")));
  int scale = int_option(o, "--scale", 20, 1, 1000);
  // The demo replaces its own databases: a folder holding anything it did not make is not used.
  const std::filesystem::path mark = dir / ".bookmove-demo";
  std::error_code ec;
  if (std::filesystem::exists(dir, ec)) {
    if (!std::filesystem::is_directory(dir, ec)) throw UsageError("--dir 不是文件夹: " + platform::path_utf8(dir));
    if (!std::filesystem::exists(mark, ec))
      for (const auto& entry : std::filesystem::directory_iterator(dir))
        throw UsageError("文件夹 " + platform::path_utf8(dir) + " 中已有不是演示生成的文件（" +
                         platform::path_utf8(entry.path().filename()) + "），演示不会使用它：请用一个新的或空的文件夹");
  }
  std::filesystem::create_directories(dir);
  std::ofstream(mark) << "bookmove demo\n";
  std::string shop = platform::path_utf8(dir / "shop.fdb"), target = platform::path_utf8(dir / "target.fdb");
  std::filesystem::remove(dir / "shop.fdb");
  std::filesystem::remove(dir / "target.fdb");

  std::printf("示例书店（源）:   %s\n新装数据库（目标）: %s\n", shop.c_str(), target.c_str());
  auto t = std::chrono::steady_clock::now();
  fixtures::create_standard_database(shop);
  {
    data::Connection c("shop", data::DriverKind::INTRBASE, data::profiles::file_profile(shop));
    fixtures::fill_shop(c, scale);
  }
  fixtures::create_standard_database(target);
  std::printf("示例数据已生成（规模 %d，%.1f 秒）\n\n", scale, seconds_since(t));

  ConsolePort port;
  migrate::TBAS_DMFrm dm(port);
  dm.report_dir = platform::path_utf8(dir);
  t = std::chrono::steady_clock::now();
  // The report after "执 行" is made again once the counters are repaired: the demo ends with it.
  port.print_reports = false;
  bool ran = run_copy_steps(dm, port, shop, target, kSteps, all_tables(), true);
  std::printf("\n整个流程用时 %.1f 秒\n", seconds_since(t));
  port.print_reports = true;
  reconcile::Report report;
  bool reported = data::run_step(port, [&] { report = dm.ReportCopy(); });
  bool whole = ran && reported && report.whole() && port.errors() == 0;
  std::printf("%s\n", whole ? "整个书店已完整复制。" : "复制不完整，请查看上面的核对报告。");
  if (whole) return kExitDone;
  return ran && reported ? kExitRowsLeftOut : kExitStopped;
}

}  // namespace bm::cli
