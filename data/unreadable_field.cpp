#include "data/unreadable_field.h"

namespace bm::data {

std::string unreadable_field(Query& source, int64_t row) {
  // Firebird reads one row of an ordered result again as a derived table with ROWS n TO n.
  if (source.connection().kind() != DriverKind::INTRBASE || row < 1) return {};
  try {
    std::string sql = source.sql_text();
    std::string n = std::to_string(row);
    Session& session = source.connection().session();
    Query probe("unreadable_field", source.connection());
    std::string first_failing;
    bool any_read = false;
    for (const auto& field : source.fields()) {
      try {
        probe.set_sql("SELECT " + session.quote_identifier(field.name) + " FROM (" + sql + ") BM_ROW ROWS " + n +
                      " TO " + n);
        probe.open();
        probe.close();
        any_read = true;
      } catch (const DbError&) {
        probe.close();
        if (first_failing.empty()) first_failing = field.name;
      }
    }
    // When no field reads on its own, the row cannot be read this way at all: nothing is told.
    if (any_read) return first_failing;
  } catch (const DbError&) {
  }
  return {};
}

}  // namespace bm::data
