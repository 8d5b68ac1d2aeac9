#include "tests/support/run_program.h"

#include "platform/process.h"
#include "platform/utf8.h"

namespace bm::test {

ProgramRun run_program(const std::string& program, const std::string& args) {
#ifdef _WIN32
  // The Windows build puts every program beside the tests.
  std::string file = platform::path_utf8(platform::utf8_path(platform::this_program()).parent_path() /
                                         platform::utf8_path(program).filename());
#else
  const std::string& file = program;
#endif
  platform::ProcessRun run = platform::run_process(file, args);
  return {run.exit_code, run.output};
}

}  // namespace bm::test
