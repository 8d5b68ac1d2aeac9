/*
 * Decides at start-up whether this run is a source reader that serves its parent, or a program
 * that records its own path for starting readers.
 */
#include "data/drivers/reader_entry.h"

#include <cstring>

#include "data/drivers/install.h"
#include "data/drivers/source_reader/reader_serve.h"
#include "data/drivers/source_reader/reader_session.h"
#include "data/drivers/source_reader/reader_wire.h"
#include "platform/process.h"

namespace bm::data {

std::optional<int> run_source_reader_if_asked(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], source_reader::kReaderArgument) == 0) {
    install_default_drivers();
    return source_reader::serve_parent();
  }
  source_reader::set_reader_program(platform::this_program());
  return std::nullopt;
}

}  // namespace bm::data
