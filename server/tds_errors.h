// SQL Server's message numbers for the database layer's errors, so that clients (and the
// SQLSTATE their drivers derive from the number) see what SQL Server would have said.
#pragma once
#include "data/error.h"
#include "server/tds_tokens.h"

namespace bm::server {

ServerMessage message_for(const data::DbError& e);

// Whether SQL Server follows the error with message 3621, "The statement has been terminated."
// (a key, NULL, constraint or length violation by a data change).
bool ends_the_statement(int32_t number);

// Error 18456 as SQL Server sends it for a refused login.
ServerMessage login_failed(const std::string& user);

}  // namespace bm::server
