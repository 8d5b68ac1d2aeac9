// The console's exit codes (written out in --help).
#pragma once

namespace bm::cli {

inline constexpr int kExitDone = 0;         // every chosen step ran to its end
inline constexpr int kExitStopped = 1;      // stopped: a failed connect, the standard error box,
                                            // a refusal, or a maintenance operation that failed
inline constexpr int kExitUsage = 2;        // the command line is wrong
inline constexpr int kExitRowsLeftOut = 3;  // everything ran, but rows were left out (see the
                                            // reject logs and the lines that say how many)

}  // namespace bm::cli
