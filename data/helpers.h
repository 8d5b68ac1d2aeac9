// The four query helpers: run or open one statement on a query; a failure is swallowed or shown
// as the data-error box, never passed on.
#pragma once
#include <string>

#include "data/message_port.h"
#include "data/query.h"

namespace bm::data {

// Each returns whether the statement ran; a caller that reports success checks it.
bool ExecQuiet(Query& query, const std::string& statement);
bool ExecShow(MessagePort& port, Query& query, const std::string& statement);
bool OpenQuiet(Query& query, const std::string& statement);
bool OpenShow(MessagePort& port, Query& query, const std::string& statement);

}  // namespace bm::data
