#include "data/drivers/firebird/fb_file_name.h"

#ifndef _WIN32
#include <langinfo.h>

#include <clocale>
#include <cstring>
#endif

namespace bm::data::firebird {

void prepare_utf8_file_names() {
#ifndef _WIN32
  static const bool done = [] {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0) return true;
    // Only the character classification changes; numbers and messages keep their locale.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
    return true;
  }();
  (void)done;
#endif
}

}  // namespace bm::data::firebird
