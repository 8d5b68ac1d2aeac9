// SQL Server's error number for each message the stand-in raises, so that a caller (and the
// behaviour catalogue) can tell errors apart as on a real server.
#pragma once
#include <string>

#include "data/error.h"

namespace bm::data::standin {

// The number of SQL Server's message that `text` begins with; 0 for the stand-in's own refusals
// ("The SQL Server stand-in cannot emulate ...") and for texts it does not know.
long sqlserver_error_number(const std::string& text);

// The error with its number filled in (unchanged when it has one, or none is known).
DbError numbered(const DbError& e);

}  // namespace bm::data::standin
