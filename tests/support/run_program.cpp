/*
 * Runs a program of this build through the platform process call and returns its exit code and
 * output. On Windows only the file name is kept, and the program is looked up beside the running
 * test executable.
 */
#include "tests/support/run_program.h"

#include "platform/process.h"
#include "platform/utf8.h"

namespace bm::test {

std::string program_file(const std::string& program) {
#ifdef _WIN32
  return platform::path_utf8(platform::utf8_path(platform::this_program()).parent_path() /
                             platform::utf8_path(program).filename());
#else
  return program;
#endif
}

ProgramRun run_program(const std::string& program, const std::string& args) {
  platform::ProcessRun run = platform::run_process(program_file(program), args);
  return {run.exit_code, run.output};
}

}  // namespace bm::test
