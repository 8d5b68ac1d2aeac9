// The console: arguments as UTF-8, and output that shows Chinese legibly on every system.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace bm::platform {

// The arguments after the program name, as UTF-8 (on Windows read from the wide command line,
// since argv there is in the ANSI code page and loses what it cannot hold).
std::vector<std::string> command_arguments(int argc, char** argv);

// Sets the console up for UTF-8 output and for the cursor sequences of the progress line.
// Does nothing where output goes to a file or a pipe.
void prepare_console();

bool is_terminal(std::FILE* stream);

// Writes UTF-8 text to a stream: to a Windows console window through the wide-character console
// call, so that Chinese shows whatever the console's code page; to files, pipes and the consoles
// of other systems as the UTF-8 bytes themselves.
void write_text(std::FILE* stream, const std::string& utf8);

}  // namespace bm::platform
