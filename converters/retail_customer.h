// The built-in retail customer '1', which every product database must hold (the till's sales go
// to it). Importers whose clearing deletes every customer keep the target's own row of it before
// clearing and put that row back whole after the copy, when no imported customer took the number.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "data/value.h"

namespace bm::converters {

class ConverterDM;
struct ConverterDefinition;
struct Action;

// On a standard-edition (Firebird) target, when no row of it was kept.
extern const char* const kRestoreRetailCustomer;
// On a big-customer (SQL Server) target, likewise.
extern const char* const kRestoreRetailCustomerSqlServer;

// The target's own retail customer as it was before the clearing: every column it has.
struct SavedCustomer {
  std::vector<std::string> columns;
  std::vector<data::Value> values;
};

// Keeps the target's row of customer '1' in the data module (read through `query`); nothing
// when the target has none.
void save_retail_customer(ConverterDM& dm, const std::string& query);

// Puts the retail customer back on the target through `query`: the row kept before the clearing,
// whole, or else the product's built-in values (the statement of the target's edition); a failure
// is shown as the data-error box. When an imported customer holds the number '1', it is left as
// it is and a box names it: the till's sales would be booked to that customer.
void restore_retail_customer(ConverterDM& dm, const std::string& query);

// The two actions around a clearing that deletes every customer, registered as the
// definition's custom operations on its work query `query`.
Action save_retail_customer_action(ConverterDefinition& d, const std::string& query);
Action restore_retail_customer_action(ConverterDefinition& d, const std::string& query);

}  // namespace bm::converters
