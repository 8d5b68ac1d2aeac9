// Other programs started from this one, and what this process holds in memory.
#pragma once
#include <string>

namespace bm::platform {

struct ProcessRun {
  int exit_code = -1;  // -1 when the program did not end by itself
  std::string output;  // standard output and standard error together
};

// Runs `program` with the command line `arguments` (UTF-8, quoted as a shell would need it) and
// waits for it to end.
ProcessRun run_process(const std::string& program, const std::string& arguments);

// A program started to run beside this one, its output going to a file.
struct Background {
#ifdef _WIN32
  void* handle = nullptr;
  unsigned long id = 0;  // its process group too: Ctrl-Break reaches it alone
#else
  int pid = -1;
#endif
};
Background start_background(const std::string& program, const std::string& arguments,
                            const std::string& output_file);
// Ends it at once, as a power loss would (no chance to clean up).
void kill_hard(Background& p);
// Asks it to stop as Ctrl-C does (on Windows Ctrl-Break, which reaches one program's group; it
// shares this program's console). False where the system cannot send that.
bool interrupt(Background& p);
// Waits for it to end: its exit code, -1 when it did not end by itself.
int wait_for(Background& p);

// The file of the running program, UTF-8.
std::string this_program();

// Resident memory of this process in kB: now, and the peak since start or since the last reset.
long resident_memory_kb();
long peak_memory_kb();
// Starts a new peak where the system allows it (Linux); elsewhere the peak stays the process's.
void reset_peak_memory();

}  // namespace bm::platform
