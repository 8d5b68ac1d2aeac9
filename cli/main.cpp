// bookmove-cli: runs the data modules' operations from a console, in the order a technician
// presses the buttons, and prints every message box as the window would show it.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/standard_commands.h"
#include "data/drivers/install.h"
#include "data/drivers/reader_entry.h"
#include "data/stop_request.h"
#include "platform/console.h"
#include "platform/stop_signals.h"

namespace {

// Printed first by print_help, ahead of whichever command sections follow.
const char* kIntro = R"(bookmove-cli — 书店数据转移的控制台版本

用法:
)";

// One section per command: "bookmove-cli COMMAND --help" prints its own.
struct CommandHelp {
  // Matched exactly against the first command-line argument, both to choose a section and to
  // decide whether a command is known for --help.
  const char* command;
  // One command's whole help section. It is written out as it stands, so its indentation is part
  // of the output.
  const char* text;
};
// Sections print in this order. This table only governs help. Running a command is decided by the
// if-chain in main, so a new command needs an entry in both places.
const CommandHelp kCommands[] = {
    {"standard", R"(  bookmove-cli standard --source 源库文件 --target 目标库文件 [--steps 步骤] [--tables 选项表] [--no-system]
                      [--overwrite-target]
      标准版整库复制（主窗口“资料系统,进销单据”页），按技术员按按钮的顺序执行:
        clear         第一步 清除目标空库原始发布数据
        triggers-off  第二步 屏蔽触发器
        system        第三步 执行信息表（部门、仓库、字典、计数器、配置、操作员）
        execute       “执 行”：复制勾选的选项表
        triggers-on   第四步 还原触发器
        counters      第五步 还原数据库的操作值（图书计数器、各生成器）
        rules         第六步 测试规则
      --steps 以逗号分隔，缺省为全部；--tables 以逗号分隔选项表名（如 bas_bookinfo,sal_selldetail），
      缺省为全部；--no-system 相当于不勾选“所有系统信息”。
)"},
    {"maintain", R"(  bookmove-cli maintain --target 目标库文件 --op 操作 [--from 日期时间] [--to 日期时间]
      标准版维护（“标准版维护”页）。操作: upgrade 升级操作, remove 还原升级操作, suppliers 重算主要供应商,
      purchases 重算所有采购, sales 重算所有销售。日期时间写作 "2011-03-01 00:00:00"，
      缺省从 2001-06-10 00:00:00 到今天 23:59:59。维护操作中任何报告失败的提示框（含数据出错框）都使退出码为 1。
)"},
    {"demo", R"(  bookmove-cli demo [--dir 文件夹] [--scale 规模]
      在文件夹（缺省 ./demo）中生成一个示例书店和一个新装的目标库，执行整库复制，最后打印核对报告：每张表的源行数、读取、导入和没有导入的行，没有复制的表，目标库的完整性和结论。
      规模为 1 到 1000 的整数，缺省 20。
)"},
    {"convert", R"(  bookmove-cli convert --converter 代码 [--source 源库] [--target 目标库] [--steps 按钮] [--tables 选项表]
                      [--sqlserver-standin 文件夹 | --sqlserver 地址] [--reject-dir 文件夹] [--overwrite-target]
      一键导入和版本转换：按窗口上按钮的顺序执行（连接源、连接目标、第一步……“执  行”……），
      代码为 GZ、GZ80、RC、QC、GMS、YH、LJ、GY、QIM（标准版到大客户版）、QIM2（大客户版到标准版）。
      --source/--target 缺省为窗口中的默认文本；--steps 以逗号分隔按钮名（如 btnStart,btnTOqim），
      缺省为窗口上所有可用的步骤按钮，不含只在需要时才按的按钮（如 btnISBN13“去掉书号尾巴”，要按时写进 --steps）；
      --tables 缺省为所有可勾选的选项表，不含改变步骤做法的选项（如 cbxhaveValue，要勾选时写进 --tables）。
      不写 --steps 时各窗口按的按钮（按标题顺序）列在本节末尾。
      --sqlserver-standin 用本程序自带的 SQL Server 替身（每个数据库是文件夹中的一个文件），用于演示和测试。
      --sqlserver 连接这个地址上的 SQL Server（如 192.168.1.20,1433 或 主机名\实例名），缺省为本机 (local)。
      有行没有导入时，另打印一行说明并把这些行的键写入 --reject-dir（缺省为当前文件夹）中的日志文件。
)"},
    {"script", R"(  bookmove-cli script --database 数据库 [--create] [--sqlserver-standin 文件夹 | --sqlserver 地址]
                     [--kind firebird|sqlserver] [--dialect 1|3] 脚本文件
      对一个数据库执行脚本文件（UTF-8，或带字节顺序标记的 UTF-16；其他编码的文件在执行前拒绝，并指出行号）。标准版数据库（文件路径）用 isql 式脚本：语句以 ; 结束，可用 SET TERM；
      SQL Server 数据库（数据库名）用 T-SQL，批之间是只有 GO 的行。--create 先建库（标准版缺省 SQL 方言 1、字符集 GBK）。
      数据库名里有路径分隔符或扩展名时是标准版文件，否则是 SQL Server 数据库；--kind 可以明确指定。
      例如在 SQL Server 替身上装入一个厂商的数据库用于演示，或用产品的建库脚本做一个新的目标库。
)"},
    {"serve", R"(  bookmove-cli serve --sqlserver-standin 文件夹 --port 端口 --user 登录名 --password 密码 [--listen 地址]
                    [--port-file 文件] [--trace]
      把 SQL Server 替身的数据库以 TDS（SQL Server 的网络协议，7.3 和 7.4）提供出去，ODBC（FreeTDS、
      Windows 的 SQL Server 驱动）和其他 SQL Server 客户端像连接真的服务器一样连接它。只有一个 SQL 登录
      （--user/--password）；密码不对时如 SQL Server 一样拒绝（错误 18456）。缺省只在 127.0.0.1 上监听，
      --listen 指定别的地址。--port 0 由系统选一个空闲端口，--port-file 把实际端口写进文件。
      一直运行到 Ctrl-C 或 SIGTERM，然后关闭所有连接（未提交的事务回滚）和数据库。
)"},
};

// Always printed after the sections, even when help is asked for a single command.
const char* kClosing = R"(
安全:
  源库和目标库是同一个数据库时（同一个文件，或同一服务器上的同一数据库）不执行任何步骤。
  standard：目标库在要复制的表中有第一步不会清除的行（另一个书店的单据、供应商、会员等）时，什么都不执行，
  并列出这些表；第一步要删除新装库没有的图书或客户时先确认，控制台只在加了 --overwrite-target 时才清除。
  convert：清除目标库的一步之前，目标库已有销售单、进货单或会员时要确认（同上）；第一步不清除目标库的
  转换（YH、GY）不问。
  连接失败时打印数据库给出的原因并停止；某一步以标准错误框结束时，后面的步骤不再执行。
  Ctrl-C、终止信号或关闭终端时在下一个安全点停止：停用的索引重新启用，并说明还剩什么没有做；
  再次运行同一命令即可完成复制。输出管道关闭（如 | head）不会中断复制。

每个提示框打印为一行：[提示] 信息框，[ ] 无标题的数据出错框，[错误] 标准错误框，[问题] 确认框（及其回答）。
数据出错框之后步骤照常继续（与窗口相同），不改变退出码（维护操作除外）。

退出码:
  0  选择的步骤全部执行完毕
  1  因错误停止：连接失败、标准错误框、拒绝执行（同一个数据库、目标库不是新装的空库、没有确认清除）、
     被用户停止（Ctrl-C 等），或维护操作失败
  2  命令行有误（未知的命令或选项、缺少取值、取值不对）
  3  全部执行完毕，但有行没有导入（数目和原因见提示，键写在日志文件中），或核对报告的结论不是“完整”
)";

// `converter`: the code given with --converter, when the help is for "convert" only.
void print_help(const std::string& only, const std::string& converter = {}) {
  // Help goes to stdout through write_text, the same route every other console message in this
  // file takes.
  bm::platform::write_text(stdout, kIntro);
  for (const auto& c : kCommands) {
    // An empty `only` prints every section. main passes an empty string for an unknown command, so
    // its help shows all commands.
    if (!only.empty() && only != c.command) continue;
    bm::platform::write_text(stdout, c.text);
    // Only the convert section is followed by the per-converter list of presses. It is filtered by
    // `converter` when one was given with --converter.
    if (std::string(c.command) == "convert") {
      std::string presses = bm::cli::convert_presses_help(converter);
      // An empty result means the given code has no converter window. The section then says so
      // instead of listing buttons.
      bm::platform::write_text(stdout, presses.empty() ? "      （没有这个代码的转换窗口）\n" : presses);
    }
    bm::platform::write_text(stdout, "\n");
  }
  bm::platform::write_text(stdout, kClosing);
}

// The value after `option`, or empty.
std::string option_value(const std::vector<std::string>& args, const std::string& option) {
  // The bound `i + 1 < args.size()` means an option in last place has no value and yields empty.
  // With repeats, the first occurrence wins.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) return args[i + 1];
  return {};
}

// Looks at every argument, not only the first. "standard --source a --help" therefore prints help
// and runs nothing.
bool wants_help(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Started by another run of this program to read a source database beside it.
  if (auto code = bm::data::run_source_reader_if_asked(argc, argv)) return *code;
  bm::platform::prepare_console();
  // Ctrl-C, a termination request or a closed terminal stop at the next safe point, where what
  // the run switched off is put back; a closed output pipe stops nothing.
  bm::platform::route_stop_requests(&bm::data::request_stop);
  // args[0] is treated as the command, so the program's own name is not part of this list.
  std::vector<std::string> args = bm::platform::command_arguments(argc, argv);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    print_help("");
    // A bare invocation prints help but exits 2 (usage). Asking for help explicitly exits 0.
    return args.empty() ? bm::cli::kExitUsage : bm::cli::kExitDone;
  }
  std::string command = args[0];
  // The command word is removed, so each run_* function sees only its own options. Options would
  // reject the command word as an unknown option.
  args.erase(args.begin());
  if (wants_help(args)) {
    bool known = false;
    for (const auto& c : kCommands) known = known || command == c.command;
    // The --converter value is looked up only for convert. Any other command gets an empty
    // converter.
    print_help(known ? command : "", command == "convert" ? option_value(args, "--converter") : "");
    // An unknown command with --help still prints the full help but exits 2.
    return known ? bm::cli::kExitDone : bm::cli::kExitUsage;
  }
  try {
    // A missing Firebird client is said when a standard-edition database is opened, not before:
    // a run on SQL Server databases alone does not need it.
    bm::data::install_default_drivers();
    // Each run_* returns its own exit code. Anything thrown from them falls to the two handlers
    // below.
    if (command == "standard") return bm::cli::run_standard_copy(args);
    if (command == "maintain") return bm::cli::run_maintenance(args);
    if (command == "demo") return bm::cli::run_demo(args);
    if (command == "convert") return bm::cli::run_convert(args);
    if (command == "script") return bm::cli::run_script_command(args);
    if (command == "serve") return bm::cli::run_serve(args);
    bm::platform::write_text(stderr, "未知的命令: " + command + "（--help 查看用法）\n");
    return bm::cli::kExitUsage;
  } catch (const bm::cli::UsageError& e) {
    // A usage error points to the failing command's own help and maps to exit code 2.
    bm::platform::write_text(stderr, std::string("[错误] ") + e.what() + "（bookmove-cli " + command + " --help 查看用法）\n");
    return bm::cli::kExitUsage;
  } catch (const std::exception& e) {
    // Flushing stdout first keeps the progress lines already printed ahead of the error line when
    // both streams reach the same terminal.
    std::fflush(stdout);
    bm::platform::write_text(stderr, std::string("[错误] ") + e.what() + "\n");
    return bm::cli::kExitStopped;
  }
}
