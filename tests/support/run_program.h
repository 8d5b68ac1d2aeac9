// Runs a program of this build as a console user would, with its output and exit code.
#pragma once
#include <string>

namespace bm::test {

struct ProgramRun {
  int code = -1;
  std::string out;  // standard output and standard error together
};

// The file of a program of this build: `program` is the path the build gave it; on Windows the
// program beside the running test, where the Windows build puts every program.
std::string program_file(const std::string& program);

// `program` is the path the build gave it; on Windows the program is looked for beside the
// running test instead, where the Windows build puts every program. `args` is the rest of the
// command line, UTF-8.
ProgramRun run_program(const std::string& program, const std::string& args);

}  // namespace bm::test
