/*
 * Wraps one T-SQL text for repeated runs on its session: the markers are counted once, and each
 * run hands the kept plan and result set to the session.
 */
#include "standin/standin_statement.h"

#include "standin/sqlite_values.h"
#include "data/error.h"

namespace bm::data::standin {

StandinStatement::StandinStatement(StandinSession& session, std::string sql)
    : session_(session), sql_(std::move(sql)) {
  params_ = session_.count_params(sql_);
}

void StandinStatement::execute(const std::vector<Value>& params) {
  if (params.size() != params_)
    throw DbError("The statement has " + std::to_string(params_) + " parameter markers but " +
                  std::to_string(params.size()) + " values were given.");
  // Rows left from a previous run are closed before the session reuses the plan's statement.
  result_.close();
  session_.execute(sql_, params, result_, &plan_, rows_);
}

bool StandinStatement::fetch(std::vector<Value>& row) { return session_.fetch(result_, row); }

}  // namespace bm::data::standin
