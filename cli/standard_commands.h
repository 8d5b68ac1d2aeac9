// The console's commands for the standard edition: the whole-shop copy, the maintenance
// operations, and the demo that shows a whole shop arriving.
#pragma once
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace bm::migrate {
class TBAS_DMFrm;
}

namespace bm::cli {

class ConsolePort;

// The copy tab's steps, in the order a technician presses them.
extern const std::vector<std::string> kSteps;
// Stops at a failed connect, at a step that ends with the standard error box and at a refusal to
// clear the target: false then.
bool run_copy_steps(migrate::TBAS_DMFrm& dm, ConsolePort& port, const std::string& source,
                    const std::string& target, const std::vector<std::string>& steps,
                    const std::set<std::string>& ticked, bool all_system_info);
std::set<std::string> all_tables();

// Each returns the process exit code (cli/exit_codes.h).
int run_standard_copy(const std::vector<std::string>& args);
int run_maintenance(const std::vector<std::string>& args);
int run_demo(const std::vector<std::string>& args);
int run_convert(const std::vector<std::string>& args);
// For "convert --help": per converter (or only the one with code `only`), the buttons and boxes
// a run without --steps and --tables presses and ticks, and those it leaves to be named.
std::string convert_presses_help(const std::string& only);
int run_script_command(const std::vector<std::string>& args);
int run_serve(const std::vector<std::string>& args);

// A command line the console cannot run: wrong option, missing or bad value (exit code 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Options are "--name value" pairs; an unknown option or a missing value throws.
struct Options {
  Options(const std::vector<std::string>& args, const std::vector<std::string>& known,
          const std::vector<std::string>& flags = {});
  bool has(const std::string& name) const;
  std::string get(const std::string& name, const std::string& fallback = {}) const;
  std::vector<std::pair<std::string, std::string>> values;
};

std::vector<std::string> split_list(const std::string& text);
// A whole number option within [low, high]; a clear message otherwise.
int int_option(const Options& o, const std::string& name, int fallback, int low, int high);
// The SQL Server the big-customer connections reach: the stand-in of --sqlserver-standin FOLDER,
// the server at --sqlserver ADDRESS ("host,port" or "host\\instance"), or without either this
// machine's default instance. Both at once is a usage error.
void choose_sqlserver(const Options& o);
// The option that lets the console clear a target holding a shop's documents.
inline constexpr const char* kOverwriteOption = "--overwrite-target";

}  // namespace bm::cli
