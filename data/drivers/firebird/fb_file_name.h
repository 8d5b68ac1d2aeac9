// Database file names reach the engine as UTF-8 (isc_dpb_utf8_filename). The engine turns them
// into the system's own names: on Windows through the system code page, elsewhere through the C
// library's character set, which must then be UTF-8 (a process that never chose a locale runs in
// plain ASCII, where a Chinese path cannot be named at all).
#pragma once

namespace bm::data::firebird {

// Makes the C library's character set UTF-8 where file names are bytes; once per process.
void prepare_utf8_file_names();

}  // namespace bm::data::firebird
