// A connection whose database is read by a helper process of this program (the source reader)
// instead of by this process. The embedded Firebird engine runs the attachments of one process
// one at a time, but two processes side by side: a copy whose source is read in the reader while
// this process writes the target reads and writes at once. The reader streams the rows of a
// result ahead of the copy through its pipe.
//
// The session behaves as the driver's own session does (statements, results, errors with their
// codes and context); a reader that ends while it is used fails the call with an error that says
// so, and every call after it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"

namespace bm::data::source_reader {

// The program that can serve as a reader: a program's main names itself when it handles the
// reader's command-line word (reader_entry.h). Empty: none, and no reader is started. A reader
// kept from an earlier step (its connection closed) ends when the program changes.
void set_reader_program(const std::string& path);
std::string reader_program();

// Opens the database of a connection of `kind` with `params` in a new reader. Null when no reader
// program is known, it cannot be started or it cannot open the database; `why` then says why.
std::unique_ptr<Session> open_in_reader(DriverKind kind, const std::vector<std::string>& params, std::string& why);

// The text of the error raised when the reader ends while it is used.
inline constexpr const char* kReaderGone = "读取源数据库的辅助进程意外结束，源数据库的行没有读完";

}  // namespace bm::data::source_reader
