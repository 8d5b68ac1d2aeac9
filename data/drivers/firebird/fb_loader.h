// The Firebird client library (fbclient.dll, libfbclient.so), loaded when the first database
// is opened: the program starts without it and says clearly what is missing.
#pragma once
#include <firebird/Interface.h>

#include <string>

namespace bm::data::firebird {

// The client's master interface. A DbError of kind Connection, naming the library and the
// system's reason, when it cannot be loaded. $BOOKMOVE_FBCLIENT names a library file to use
// instead of the system's.
Firebird::IMaster* load_master();

// Why the client cannot be loaded, or "" when it can (it stays loaded then).
std::string client_problem();

}  // namespace bm::data::firebird
