// The built-in retail customer '1' of a standard-edition target, which every product database must
// hold (the till's sales go to it). Importers whose clearing deletes every customer put it back
// after the copy when no imported customer took the number.
#pragma once

namespace bm::converters {

extern const char* const kRestoreRetailCustomer;

}  // namespace bm::converters
