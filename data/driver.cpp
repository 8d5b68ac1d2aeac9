/*
 * Default Statement and Session behaviour that drivers fall back on, and the lookup of NAME=value
 * lines in a parameter list.
 */
#include "data/driver.h"

#include "data/ascii_case.h"

namespace bm::data {

size_t Statement::execute_many(const std::vector<std::vector<Value>>& rows,
                               std::optional<DbError>& failure) {
  failure.reset();
  size_t done = 0;
  for (const auto& row : rows) {
    try {
      execute(row);
    } catch (const DbError& e) {
      failure = e;
      // Only the rows before the failing one count: a failure on the third of five rows returns 2.
      return done;
    }
    ++done;
  }
  return done;
}

std::unique_ptr<Statement> Session::prepare_insert(const std::string& table,
                                                   const std::vector<std::string>& columns) {
  std::string cols, marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    // Columns {A, B} on table T give "INSERT INTO T (A, B) VALUES (?, ?)", with each name written
    // through quote_identifier.
    cols += (i ? ", " : "") + quote_identifier(columns[i]);
    marks += i ? ", ?" : "?";
  }
  return prepare("INSERT INTO " + quote_identifier(table) + " (" + cols + ") VALUES (" + marks + ")");
}

std::string param_value(const std::vector<std::string>& params, const std::string& name) {
  for (const auto& line : params) {
    auto eq = line.find('=');
    // The '=' must fall right after a name of the same length, so "USER NAMES=x" never matches
    // "USER NAME".
    if (eq == std::string::npos || eq != name.size()) continue;
    if (iequals(std::string_view(line).substr(0, eq), name)) return line.substr(eq + 1);
  }
  return {};
}

}  // namespace bm::data
