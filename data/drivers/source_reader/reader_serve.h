// The source reader's side: this program started by another run of itself with the reader's
// word on its command line. It opens the database the parent names, with the driver installed
// for its kind, answers the parent's requests over its standard input and output, and reads the
// rows of an open result ahead on a thread of its own while the parent works on the rows before
// them. Between copy steps it waits with its connection closed, so that the parent can open the
// database again (starting a reader costs the engine's start, a good part of a second). It ends
// when the parent says so or goes away, and closes its connection before it does.
#pragma once

namespace bm::data::source_reader {

// Serves the parent until it quits or goes; the process's exit code.
int serve_parent();

}  // namespace bm::data::source_reader
