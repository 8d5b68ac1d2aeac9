// The built-in retail customer '1', which every product database must hold (the till's sales go
// to it). Importers whose clearing deletes every customer put it back after the copy when no
// imported customer took the number.
#pragma once
#include <string>

namespace bm::converters {

class ConverterDM;

// On a standard-edition (Firebird) target.
extern const char* const kRestoreRetailCustomer;
// On a big-customer (SQL Server) target.
extern const char* const kRestoreRetailCustomerSqlServer;

// Puts the retail customer back on the target through `query` (the statement of the target's
// edition, shown when it fails). When an imported customer holds the number '1', it is left as
// it is and a box names it: the till's sales would be booked to that customer.
void restore_retail_customer(ConverterDM& dm, const std::string& query);

}  // namespace bm::converters
