/*
 * Gives SQLite exact decimal arithmetic, sums and ordering over Decimal values, each a 64-bit
 * count of units and a decimal scale. Operands are brought to a common scale in 128-bit integers
 * and combined. narrow then returns them to 64 bits, dropping decimals with rounding, and yields
 * nullopt on overflow. result turns that nullopt into SQL Server's overflow message. A NULL
 * argument gives NULL before any parsing.
 */
#include "standin/decimal_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "standin/sqlite_values.h"

namespace bm::data::standin {

namespace {

using Wide = __int128;

Wide pow10w(int n) {
  Wide p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// A wide result brought into 64 bits: decimals rounded away (half away from zero) while it
// does not fit.
std::optional<Decimal> narrow(Wide units, int scale) {
  const Wide hi = INT64_MAX, lo = INT64_MIN;
  // Each pass drops one decimal, rounding half away from zero: 10000000000000000005 at scale 2
  // exceeds INT64_MAX and becomes 1000000000000000001 at scale 1. Division truncates toward zero,
  // so a remainder of -5 or below rounds down: -25 gives -3.
  while ((units > hi || units < lo) && scale > 0) {
    Wide q = units / 10, r = units % 10;
    if (r >= 5) ++q;
    if (r <= -5) --q;
    units = q;
    --scale;
  }
  if (units > hi || units < lo) return std::nullopt;
  return Decimal{static_cast<int64_t>(units), scale};
}

const char* kOverflow = "Arithmetic overflow error converting expression to data type numeric.";

void fail(sqlite3_context* ctx, const char* msg) { sqlite3_result_error(ctx, msg, -1); }

// The operands of exact arithmetic; false (with the error set) when one is no number.
bool operands(sqlite3_context* ctx, sqlite3_value** argv, Decimal& a, Decimal& b) {
  for (int k = 0; k < 2; ++k) {
    // A blob gets the type clash message before any parsing is tried; argv[0] fills a and argv[1]
    // fills b.
    if (sqlite3_value_type(argv[k]) == SQLITE_BLOB) {
      fail(ctx, "Operand type clash: varbinary is incompatible with numeric.");
      return false;
    }
    auto d = stored_decimal(argv[k]);
    if (!d) {
      fail(ctx, "Error converting data type varchar to numeric.");
      return false;
    }
    (k ? b : a) = *d;
  }
  return true;
}

bool any_null(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

void result(sqlite3_context* ctx, const std::optional<Decimal>& d) {
  if (!d) return fail(ctx, kOverflow);
  set_decimal_result(ctx, *d);
}

void fn_addn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  Decimal a, b;
  if (operands(ctx, argv, a, b)) result(ctx, decimal_add(a, b));
}

void fn_sub(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  Decimal a, b;
  if (!operands(ctx, argv, a, b)) return;
  // Negating INT64_MIN has no 64-bit result, so it is reported as overflow before the negation.
  if (b.units == INT64_MIN) return fail(ctx, kOverflow);
  b.units = -b.units;
  result(ctx, decimal_add(a, b));
}

void fn_mul(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  Decimal a, b;
  if (operands(ctx, argv, a, b)) result(ctx, decimal_mul(a, b));
}

// bm_num(x): an exact number as SQLite's own arithmetic and the program read it.
void fn_num(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int t = sqlite3_value_type(argv[0]);
  // Non-text values, and texts that do not parse as decimals, pass through unchanged.
  if (t != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
  auto d = stored_decimal(argv[0]);
  if (!d) return sqlite3_result_value(ctx, argv[0]);
  set_decimal_result(ctx, *d);
}

// bm_sum(x): the exact sum of exact numbers.
struct Sum {
  // SQLite zero-fills the aggregate context on first use, so a sum starts at 0 units and scale 0,
  // with no value seen and no error.
  Wide units;
  int scale;
  bool any;
  bool bad;
};

void sum_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* s = static_cast<Sum*>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
  // NULLs are skipped; after one unparsable value the remaining rows are ignored and sum_final
  // reports the conversion error.
  if (!s || s->bad || sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  auto d = stored_decimal(argv[0]);
  if (!d) {
    s->bad = true;
    return;
  }
  // The total moves to the finer scale first: 12.5 (125, scale 1) plus 3.25 (325, scale 2) gives
  // 1250 + 325 = 1575 at scale 2.
  if (d->scale > s->scale) {
    s->units *= pow10w(d->scale - s->scale);
    s->scale = d->scale;
  }
  s->units += static_cast<Wide>(d->units) * pow10w(s->scale - d->scale);
  s->any = true;
}

void sum_final(sqlite3_context* ctx) {
  // With size 0 nothing is allocated, so a group that never reached sum_step yields NULL, just as
  // a group of only NULLs does.
  auto* s = static_cast<Sum*>(sqlite3_aggregate_context(ctx, 0));
  if (s && s->bad) return fail(ctx, "Error converting data type varchar to numeric.");
  if (!s || !s->any) return sqlite3_result_null(ctx);
  result(ctx, narrow(s->units, s->scale));
}

// BM_DEC: decimal texts by value ('12.5' = '12.5000' < '100'); texts that are no number after
// every number, by their bytes.
int compare_dec(void*, int n1, const void* p1, int n2, const void* p2) {
  // Equal bytes are equal without parsing. '12.5' against '100' compares 125 with 1000 at scale 1,
  // giving -1. A number sorts before any non-number, and two non-numbers compare bytewise, with a
  // shorter prefix first.
  if (n1 == n2 && std::memcmp(p1, p2, static_cast<size_t>(n1)) == 0) return 0;
  auto a = parse_decimal(std::string(static_cast<const char*>(p1), static_cast<size_t>(n1)));
  auto b = parse_decimal(std::string(static_cast<const char*>(p2), static_cast<size_t>(n2)));
  if (a && b) return decimal_compare(*a, *b);
  if (a || b) return a ? -1 : 1;
  int c = std::memcmp(p1, p2, static_cast<size_t>(std::min(n1, n2)));
  return c ? c : (n1 < n2 ? -1 : n1 > n2 ? 1 : 0);
}

}  // namespace

std::optional<Decimal> decimal_add(const Decimal& a, const Decimal& b) {
  int scale = std::max(a.scale, b.scale);
  Wide u = static_cast<Wide>(a.units) * pow10w(scale - a.scale) + static_cast<Wide>(b.units) * pow10w(scale - b.scale);
  return narrow(u, scale);
}

std::optional<Decimal> decimal_mul(const Decimal& a, const Decimal& b) {
  // Scales add, and the product of two 64-bit units cannot overflow 128 bits: 1.5 * 2.25 is 15 *
  // 225 = 3375 at scale 3.
  return narrow(static_cast<Wide>(a.units) * static_cast<Wide>(b.units), a.scale + b.scale);
}

int decimal_compare(const Decimal& a, const Decimal& b) {
  int scale = std::max(a.scale, b.scale);
  Wide x = static_cast<Wide>(a.units) * pow10w(scale - a.scale);
  Wide y = static_cast<Wide>(b.units) * pow10w(scale - b.scale);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void register_decimal_functions(sqlite3* db) {
  sqlite3_create_collation_v2(db, "BM_DEC", SQLITE_UTF8, nullptr, compare_dec, nullptr);
  // SQLITE_DETERMINISTIC lets SQLite use these functions in index expressions.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(db, "bm_addn", 2, flags, nullptr, fn_addn, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "bm_sub", 2, flags, nullptr, fn_sub, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "bm_mul", 2, flags, nullptr, fn_mul, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "bm_num", 1, flags, nullptr, fn_num, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "bm_sum", 1, flags, nullptr, nullptr, sum_step, sum_final, nullptr);
}

}  // namespace bm::data::standin
