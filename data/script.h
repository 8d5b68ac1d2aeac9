// Runs a database script of the isql kind through a connection: statements end with the current
// terminator (";" until "SET TERM"), "--" and "/* */" comments are skipped, "SET SQL DIALECT"
// and "COMMIT" lines are taken care of by the connection (every statement is committed when it
// has run). Used to build product databases for tests and demos.
#pragma once
#include <string>
#include <vector>

#include "data/connection.h"

namespace bm::data {

// One statement of a script and the line of the file where it starts (1-based).
struct ScriptStatement {
  std::string text;
  size_t line = 0;
};

// The statements of a script, in order, without their terminators.
std::vector<std::string> split_script(const std::string& text);
std::vector<ScriptStatement> split_script_lines(const std::string& text);

// Runs every statement, each committed as it runs; the first failure raises an error that names
// the statement, its line in the file and how many statements were committed before it. Returns
// how many statements ran.
size_t run_script(Connection& connection, const std::string& text);

// The batches of a T-SQL script: the text between lines holding only "GO" (any case), blank
// batches left out.
std::vector<std::string> split_tsql_batches(const std::string& text);
std::vector<ScriptStatement> split_tsql_batch_lines(const std::string& text);
// Runs every batch; the first failure raises an error that names the batch. Returns how many ran.
size_t run_tsql_script(Connection& connection, const std::string& text);

}  // namespace bm::data
