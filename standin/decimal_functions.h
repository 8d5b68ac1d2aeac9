// Exact numbers inside SQLite: the collation that orders decimal columns by value and the
// functions the translator emits for arithmetic and sums over them.
#pragma once
#include <sqlite3.h>

#include <optional>

#include "data/value.h"

namespace bm::data::standin {

// Registers the collation BM_DEC and bm_addn, bm_sub, bm_mul, bm_num and the aggregate bm_sum.
void register_decimal_functions(sqlite3* db);

// Exact arithmetic; nullopt when the result does not fit an exact number of 64 bits even with
// its last decimals rounded away (SQL Server's arithmetic overflow).
std::optional<Decimal> decimal_add(const Decimal& a, const Decimal& b);
std::optional<Decimal> decimal_mul(const Decimal& a, const Decimal& b);
// -1, 0, 1 as a is below, equal to or above b.
int decimal_compare(const Decimal& a, const Decimal& b);

}  // namespace bm::data::standin
