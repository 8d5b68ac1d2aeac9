/*
 * Switches the C library's text to UTF-8 once per process; later calls do nothing.
 */
#include "data/drivers/firebird/fb_file_name.h"

#include "platform/utf8.h"

namespace bm::data::firebird {

void prepare_utf8_file_names() {
  static const bool done = [] {
    platform::use_utf8_c_library_text();
    return true;
  }();
  (void)done;
}

}  // namespace bm::data::firebird
