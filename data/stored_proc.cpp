/*
 * Collects named integer parameters and calls a stored procedure with them on the connection's
 * session. A name that iequals matches an earlier one replaces that value in place; any other name
 * is added at the end.
 */
#include "data/stored_proc.h"

#include "data/ascii_case.h"

namespace bm::data {

StoredProc::StoredProc(std::string component, Connection& connection, std::string procedure)
    : component_(std::move(component)), connection_(&connection), procedure_(std::move(procedure)) {}

void StoredProc::set_param(const std::string& name, int64_t value) {
  for (auto& p : params_) {
    if (iequals(p.first, name)) {
      p.second = value;
      return;
    }
  }
  params_.emplace_back(name, value);
}

void StoredProc::exec_proc() { connection_->session().call_procedure(procedure_, params_); }

}  // namespace bm::data
