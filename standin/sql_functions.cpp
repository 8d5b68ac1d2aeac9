/*
 * Registers SQLite scalar functions and a case-insensitive collation that give translated T-SQL
 * SQL Server's behavior: arithmetic that follows its conversion rules and errors, string functions
 * that count characters rather than bytes, CAST and CONVERT through store_value, date parts, and
 * text styles. Functions that need the session (variables, object ids, warnings, the prestored
 * flag) reach it through the FunctionHost passed as user data at registration. register_functions
 * must run on a connection before translated SQL that calls bm_ functions is prepared.
 * register_user_function adds one SQLite function per user-defined scalar function and routes
 * calls back to the host. Failures are reported with sqlite3_result_error carrying SQL Server's
 * message, and functions that can throw catch the exception and report its text the same way.
 */
#include "standin/sql_functions.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>

#include "standin/decimal_functions.h"
#include "standin/sqlite_values.h"
#include "standin/tsql_types.h"
#include "data/error.h"
#include "platform/local_time.h"

namespace bm::data::standin {

namespace {

// The host is the user data given in register_functions. User functions carry a UserFunction
// instead, so this is valid only inside the built-in functions.
FunctionHost* host_of(sqlite3_context* ctx) { return static_cast<FunctionHost*>(sqlite3_user_data(ctx)); }

// The length is passed explicitly; SQLite copies the message, so a temporary string is enough.
void fail(sqlite3_context* ctx, const std::string& msg) {
  sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
}

// Code points of UTF-8 text.
std::vector<std::string> chars_of(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two,
    // below 0xF0 three, else four. substr clips a sequence cut short at the end. "aé" splits into
    // two elements.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string join(const std::vector<std::string>& cs, size_t from, size_t count) {
  std::string out;
  // The range is clipped to the vector's end, so a start past the end gives an empty string.
  for (size_t i = from; i < cs.size() && i < from + count; ++i) out += cs[i];
  return out;
}

std::string text_arg(sqlite3_value* v) {
  Value x = from_sqlite(v);
  // Text is returned as stored; any other value goes through value_text.
  if (auto* s = std::get_if<std::string>(&x)) return *s;
  return value_text(x);
}

bool any_null(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// A text operand of arithmetic converted to the type of the other operand, as SQL Server does
// by data type precedence.
bool numeric_operand(sqlite3_context* ctx, sqlite3_value* v, bool want_int, Value& out) {
  // Text is stored as bigint or float by store_value. On failure the error is set on the context
  // and false is returned, so the caller must return without setting a result. Blobs are refused,
  // and integers and doubles pass through unchanged.
  Value x = from_sqlite(v);
  if (auto* s = std::get_if<std::string>(&x)) {
    SqlType t;
    t.name = want_int ? "bigint" : "float";
    Stored st = store_value(x, t);
    if (!st.error.empty()) {
      fail(ctx, want_int ? "Conversion failed when converting the varchar value '" + *s + "' to data type int."
                         : "Error converting data type varchar to numeric.");
      return false;
    }
    out = st.value;
    return true;
  }
  if (std::holds_alternative<Bytes>(x)) {
    fail(ctx, "Operand type clash: varbinary is incompatible with arithmetic.");
    return false;
  }
  out = x;
  return true;
}

// Two texts or two blobs concatenate; any other pair is arithmetic. Integer and text operands
// convert to bigint, and a float operand makes both float. '12' + 3 gives 15, 1.5 + '2' gives 3.5,
// and 'a' + 3 fails with the int conversion error.
void fn_add(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
  if (ta == SQLITE_TEXT && tb == SQLITE_TEXT) {
    std::string s = text_arg(argv[0]) + text_arg(argv[1]);
    return sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  if (ta == SQLITE_BLOB && tb == SQLITE_BLOB) {
    std::string s = std::get<Bytes>(from_sqlite(argv[0])).data + std::get<Bytes>(from_sqlite(argv[1])).data;
    return sqlite3_result_blob(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  bool want_int = (ta == SQLITE_INTEGER || ta == SQLITE_TEXT) && (tb == SQLITE_INTEGER || tb == SQLITE_TEXT);
  Value a, b;
  if (!numeric_operand(ctx, argv[0], want_int, a) || !numeric_operand(ctx, argv[1], want_int, b)) return;
  auto* ia = std::get_if<int64_t>(&a);
  auto* ib = std::get_if<int64_t>(&b);
  if (ia && ib) {
    int64_t r;
    // Overflow of two bigints is detected before it wraps and reported as SQL Server's overflow
    // error.
    if (__builtin_add_overflow(*ia, *ib, &r)) return fail(ctx, "Arithmetic overflow error converting expression to data type bigint.");
    return sqlite3_result_int64(ctx, r);
  }
  double da = ia ? static_cast<double>(*ia) : std::get<double>(a);
  double db = ib ? static_cast<double>(*ib) : std::get<double>(b);
  sqlite3_result_double(ctx, da + db);
}

void fn_div(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
  bool want_int = (ta == SQLITE_INTEGER || ta == SQLITE_TEXT) && (tb == SQLITE_INTEGER || tb == SQLITE_TEXT);
  Value a, b;
  if (!numeric_operand(ctx, argv[0], want_int, a) || !numeric_operand(ctx, argv[1], want_int, b)) return;
  auto* ia = std::get_if<int64_t>(&a);
  auto* ib = std::get_if<int64_t>(&b);
  // The zero test follows conversion, so a divisor of '0' or 0.0 is caught as well as the integer
  // 0.
  if ((ib && *ib == 0) || (!ib && std::get<double>(b) == 0.0)) return fail(ctx, "Divide by zero error encountered.");
  // C++ division truncates toward zero: 7 / 2 is 3 and -7 / 2 is -3.
  if (ia && ib) return sqlite3_result_int64(ctx, *ia / *ib);  // integer division truncates
  double da = ia ? static_cast<double>(*ia) : std::get<double>(a);
  double db = ib ? static_cast<double>(*ib) : std::get<double>(b);
  sqlite3_result_double(ctx, da / db);
}

void result_text(sqlite3_context* ctx, const std::string& s) {
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void fn_len(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  // Trailing blanks are dropped before counting code points, so 'ab  ' has length 2.
  sqlite3_result_int64(ctx, static_cast<int64_t>(chars_of(rtrim_blanks(text_arg(argv[0]))).size()));
}

void fn_left_right(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool right) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[1]);
  // A negative length is an error, while a length past the end is clipped: LEFT('abc', 5) gives
  // 'abc'.
  if (n < 0) return fail(ctx, std::string("Invalid length parameter passed to the ") + (right ? "right" : "left") + " function.");
  auto cs = chars_of(text_arg(argv[0]));
  size_t count = std::min<size_t>(static_cast<size_t>(n), cs.size());
  // RIGHT starts count characters before the end; count never exceeds the size, so the start
  // cannot underflow.
  result_text(ctx, right ? join(cs, cs.size() - count, count) : join(cs, 0, count));
}
void fn_left(sqlite3_context* c, int n, sqlite3_value** a) { fn_left_right(c, n, a, false); }
void fn_right(sqlite3_context* c, int n, sqlite3_value** a) { fn_left_right(c, n, a, true); }

void fn_substring(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  int64_t start = sqlite3_value_int64(argv[1]);
  int64_t len = sqlite3_value_int64(argv[2]);
  if (len < 0) return fail(ctx, "Invalid length parameter passed to the substring function.");
  auto cs = chars_of(text_arg(argv[0]));
  // Positions before 1 still consume length: start 0 with length 3 gives the first two characters,
  // and start -1 with length 2 gives an empty string.
  int64_t from = std::max<int64_t>(start, 1);
  int64_t to = start + len;  // exclusive
  if (to <= from) return result_text(ctx, "");
  result_text(ctx, join(cs, static_cast<size_t>(from - 1), static_cast<size_t>(to - from)));
}

// A false ok means numeric_operand has already set an error result, and the returned 0 must not be
// used.
double number_arg(sqlite3_context* ctx, sqlite3_value* v, bool& ok) {
  Value x;
  ok = numeric_operand(ctx, v, false, x);
  if (!ok) return 0;
  if (auto* i = std::get_if<int64_t>(&x)) return static_cast<double>(*i);
  return std::get<double>(x);
}

void fn_floor(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  // Integers are returned unchanged, keeping them integers instead of turning them into doubles.
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
  bool ok;
  double d = number_arg(ctx, argv[0], ok);
  if (ok) sqlite3_result_double(ctx, std::floor(d));
}

void fn_ceiling(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
  bool ok;
  double d = number_arg(ctx, argv[0], ok);
  if (ok) sqlite3_result_double(ctx, std::ceil(d));
}

// Integers with non-negative digits are unchanged. For negative digits the factor 10^-digits is
// capped at 10^18, the value is cut toward zero, then moved half away from zero unless the third
// argument asks to truncate. ROUND(1250, -2) gives 1300, ROUND(-1250, -2) gives -1300, and with
// truncation 1200.
void fn_round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  int digits = sqlite3_value_int(argv[1]);
  bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
    int64_t v = sqlite3_value_int64(argv[0]);
    if (digits >= 0) return sqlite3_result_int64(ctx, v);
    int64_t f = 1;
    for (int i = 0; i < -digits && i < 18; ++i) f *= 10;
    int64_t q = v / f * f;
    if (!truncate && std::llabs(v - q) * 2 >= f) q += v < 0 ? -f : f;
    return sqlite3_result_int64(ctx, q);
  }
  bool ok;
  double d = number_arg(ctx, argv[0], ok);
  if (!ok) return;
  if (truncate) {
    double f = std::pow(10.0, digits);
    // The scaled value is rounded to six places by round_decimal before trunc, so binary error
    // just below a whole number does not lose a unit.
    return sqlite3_result_double(ctx, std::trunc(round_decimal(d * f, 6)) / f);
  }
  sqlite3_result_double(ctx, round_decimal(d, digits));
}

// Local time with milliseconds from the clock, where the fraction field gets the milliseconds
// times ten. It is registered as non-deterministic so SQLite evaluates it on every call.
void fn_getdate(sqlite3_context* ctx, int, sqlite3_value**) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm = platform::local_time(t);
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  Timestamp ts{{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec, ms * 10}};
  result_text(ctx, datetime_text(ts));
}

// Both texts are lowered, so the search ignores case. It works on code points and returns a
// one-based position. A start below 1 counts as 1, an empty needle gives 0, and a start past the
// end gives 0. CHARINDEX('b', 'ABCb') gives 2.
void fn_charindex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  auto needle = chars_of(lower(text_arg(argv[0])));
  auto hay = chars_of(lower(text_arg(argv[1])));
  int64_t start = argc > 2 ? std::max<int64_t>(sqlite3_value_int64(argv[2]), 1) : 1;
  if (needle.empty()) return sqlite3_result_int64(ctx, 0);
  for (size_t i = static_cast<size_t>(start - 1); i + needle.size() <= hay.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < needle.size() && match; ++k) match = hay[i + k] == needle[k];
    if (match) return sqlite3_result_int64(ctx, static_cast<int64_t>(i + 1));
  }
  sqlite3_result_int64(ctx, 0);
}

void fn_datalength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int t = sqlite3_value_type(argv[0]);
  if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (t == SQLITE_TEXT) {
    // Bytes in code page 936, trailing blanks included.
    std::string s = text_arg(argv[0]);
    // The trailing 'x' places any trailing blanks before a non-blank character; its one byte is
    // then subtracted.
    size_t n = gbk_bytes(s + "x") - 1;
    return sqlite3_result_int64(ctx, static_cast<int64_t>(n));
  }
  // Integers always count 4 bytes and floats 8, whatever their value; blobs count their bytes.
  if (t == SQLITE_INTEGER) return sqlite3_result_int64(ctx, 4);
  if (t == SQLITE_FLOAT) return sqlite3_result_int64(ctx, 8);
  sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
}

// CHAR(n): the character of code n. Codes above 127 are half of a double-byte character in code
// page 936, which no text of the stand-in can hold alone.
void fn_char(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[0]);
  // Codes outside 0 to 255 give NULL rather than an error.
  if (n < 0 || n > 255) return sqlite3_result_null(ctx);
  if (n > 127)
    return fail(ctx, "The SQL Server stand-in cannot emulate CHAR(" + std::to_string(n) +
                         "): a single byte above 127 is half of a character in code page 936.");
  result_text(ctx, std::string(1, static_cast<char>(n)));
}

// NCHAR(n): the Unicode character of code n (UTF-16 code unit, surrogates refused as NULL).
void fn_nchar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[0]);
  // Codes above 0xFFFF and the surrogate range 0xD800 to 0xDFFF give NULL.
  if (n < 0 || n > 0xFFFF || (n >= 0xD800 && n <= 0xDFFF)) return sqlite3_result_null(ctx);
  std::string out;
  auto c = static_cast<uint32_t>(n);
  // UTF-8 encoding: one byte below 0x80, two below 0x800, otherwise three. 0x4E2D becomes E4 B8
  // AD.
  if (c < 0x80) out += static_cast<char>(c);
  else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  result_text(ctx, out);
}

// ASCII(text): the code of the first character; a Chinese character gives its first byte in code
// page 936, which the stand-in does not keep: refused.
void fn_ascii(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::string s = text_arg(argv[0]);
  // An empty text gives NULL, and only a first byte up to 127 is answered.
  if (s.empty()) return sqlite3_result_null(ctx);
  auto c = static_cast<unsigned char>(s[0]);
  if (c > 127) return fail(ctx, "The SQL Server stand-in cannot emulate ASCII() of a character outside ASCII.");
  sqlite3_result_int(ctx, c);
}

// Money as text (CAST, CONVERT): style 0 two decimals, 1 two decimals with commas every three
// digits, 2 and 126 four decimals; rounded half away from zero.
void fn_money_text(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  auto d = stored_decimal(argv[0]);
  // A value that is not a stored decimal is returned as its text, without any style applied.
  if (!d) return result_text(ctx, text_arg(argv[0]));
  int style = argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL ? sqlite3_value_int(argv[1]) : 0;
  int scale = (style == 2 || style == 126) ? 4 : 2;
  Decimal v = *d;
  // Raising the scale multiplies the units; lowering it divides by ten and rounds the dropped
  // digit half away from zero. 2.5 in style 2 becomes 25000 units at scale 4, that is "2.5000".
  while (v.scale < scale) {
    v.units *= 10;
    ++v.scale;
  }
  while (v.scale > scale) {
    int64_t q = v.units / 10, r = v.units % 10;
    if (r >= 5) ++q;
    if (r <= -5) --q;
    v.units = q;
    --v.scale;
  }
  std::string text = to_text(v);
  if (style == 1) {
    size_t start = text[0] == '-' ? 1 : 0;
    size_t point = text.find('.');
    // Commas go in every three digits leftward from the point, skipping a leading sign:
    // "1234567.50" becomes "1,234,567.50" and "-1234.00" becomes "-1,234.00".
    for (size_t k = point; k > start + 3; k -= 3) text.insert(k - 3, ",");
  }
  result_text(ctx, text);
}

void date_part(sqlite3_context* ctx, sqlite3_value* v, int part) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  SqlType t;
  t.name = "datetime";
  // The value is normalized by storing it as datetime, then its stored text is parsed again. Part
  // 0 is the year, 1 the month and 2 the day.
  Stored st = store_value(from_sqlite(v), t);
  if (!st.error.empty()) return fail(ctx, st.error);
  auto ts = parse_sql_datetime(std::get<std::string>(st.value), nullptr);
  sqlite3_result_int(ctx, part == 0 ? ts->date.year : part == 1 ? ts->date.month : ts->date.day);
}
void fn_year(sqlite3_context* c, int, sqlite3_value** a) { date_part(c, a[0], 0); }
void fn_month(sqlite3_context* c, int, sqlite3_value** a) { date_part(c, a[0], 1); }
void fn_day(sqlite3_context* c, int, sqlite3_value** a) { date_part(c, a[0], 2); }

// The type named by a constant argument ('numeric(18,4)'). SQLite drops a function's auxiliary
// data whenever a trigger program ends, that is after every row; the few type texts of a
// database are kept here instead.
const SqlType* type_arg(sqlite3_context*, sqlite3_value** argv, int index) {
  // The cache is keyed by the exact type text and is never emptied. Its pointers stay valid
  // because unordered_map nodes do not move when the map grows.
  thread_local std::unordered_map<std::string, SqlType> types;
  const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[index]));
  std::string text(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(argv[index])));
  auto it = types.find(text);
  if (it == types.end()) it = types.emplace(text, type_from_text(text)).first;
  return &it->second;
}

// bm_store(value, 'type'): the value as a column of that type stores it, or SQL Server's error.
void fn_store(sqlite3_context* ctx, int, sqlite3_value** argv) {
  try {
    SqlType local;
    const SqlType* t = type_arg(ctx, argv, 1);
    if (!t) { local = type_from_text(text_arg(argv[1])); t = &local; }
    Stored st = store_value(from_sqlite(argv[0]), *t);
    if (!st.error.empty()) return fail(ctx, st.error);
    // A decimal column keeps the digits: its canonical text at the column's scale.
    if (auto* d = std::get_if<Decimal>(&st.value)) return result_text(ctx, to_text(*d));
    set_result(ctx, st.value);
  } catch (const std::exception& e) {
    fail(ctx, e.what());
  }
}

std::string convert_text(const Value& v, int style) {
  auto* s = std::get_if<std::string>(&v);
  // Values that are not text, or calls with no style (negative), use value_text. Text that does
  // not parse as a datetime is returned unchanged.
  if (!s || style < 0) return value_text(v);
  auto ts = parse_sql_datetime(*s, nullptr);
  if (!ts) return *s;
  std::string full = datetime_text(*ts);
  std::string ymd = full.substr(0, 10);
  switch (style) {
    // The styles cut pieces from datetime_text, relying on the date filling its first ten
    // characters and hh:mi:ss starting at position 11. Style 112 drops the date's separators,
    // while 102 and 111 use '.' and '/'.
    case 20: case 120: return full.substr(0, 19);
    case 21: case 121: return full;
    case 23: return ymd;
    case 112: return ymd.substr(0, 4) + ymd.substr(5, 2) + ymd.substr(8, 2);
    case 102: return ymd.substr(0, 4) + "." + ymd.substr(5, 2) + "." + ymd.substr(8, 2);
    case 111: return ymd.substr(0, 4) + "/" + ymd.substr(5, 2) + "/" + ymd.substr(8, 2);
    case 8: case 108: return full.substr(11, 8);
    default: return *s;
  }
}

// bm_cast(value, 'type' [, style]): CAST and CONVERT. Character targets cut silently, as
// SQL Server's CAST does; other targets convert as a column store does.
void fn_cast(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    SqlType t = type_from_text(text_arg(argv[1]));
    Value v = from_sqlite(argv[0]);
    // Character targets never fail: the text is cut to fit. Every other target converts through
    // store_value and can return its error.
    if (t.family() == SqlType::Family::Text) {
      int style = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int(argv[2]) : -1;
      std::string s = convert_text(v, style);
      int limit = t.max_chars();
      if (limit > 0) {
        auto cs = chars_of(s);
        std::string out;
        size_t used = 0;
        for (auto& c : cs) {
          // Unicode types count code points. Other types count bytes, where any multi-byte code
          // point takes two, so varchar(3) keeps "a" plus one wide character and drops a following
          // "b". A limit of zero or less leaves the text whole.
          size_t w = t.is_unicode() ? 1 : (c.size() == 1 ? 1 : 2);
          if (used + w > static_cast<size_t>(limit)) break;
          used += w;
          out += c;
        }
        s = out;
      }
      return result_text(ctx, s);
    }
    Stored st = store_value(v, t);
    if (!st.error.empty()) return fail(ctx, st.error);
    set_result(ctx, st.value);
  } catch (const std::exception& e) {
    fail(ctx, e.what());
  }
}

void fn_isnumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int t = sqlite3_value_type(argv[0]);
  if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_result_int(ctx, 1);
  // Integers and floats give 1. NULL and blobs give 0, and text gives 1 only when it is non-empty
  // and stores as a float.
  if (t != SQLITE_TEXT) return sqlite3_result_int(ctx, 0);
  SqlType f;
  f.name = "float";
  std::string s = text_arg(argv[0]);
  sqlite3_result_int(ctx, !s.empty() && store_value(Value(s), f).error.empty());
}

// The argument is the whole error message. It is non-deterministic so SQLite does not evaluate it
// ahead of time.
void fn_raise(sqlite3_context* ctx, int, sqlite3_value** argv) { fail(ctx, text_arg(argv[0])); }

void fn_keytext(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string out;
  for (int i = 0; i < argc; ++i) {
    if (i) out += ", ";
    // NULL prints as <NULL> and values are separated by ", ", so (1, NULL) gives "1, <NULL>". The
    // argument count is variable.
    out += sqlite3_value_type(argv[i]) == SQLITE_NULL ? "<NULL>" : text_arg(argv[i]);
  }
  result_text(ctx, out);
}

void fn_getvar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  try {
    set_result(ctx, host_of(ctx)->get_variable(text_arg(argv[0])));
  } catch (const std::exception& e) {
    fail(ctx, e.what());
  }
}

void fn_setvar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  try {
    Value v = from_sqlite(argv[1]);
    host_of(ctx)->set_variable(text_arg(argv[0]), v);
    // The assigned value is also the result, so an assignment can sit inside a SELECT expression.
    set_result(ctx, v);
  } catch (const std::exception& e) {
    fail(ctx, e.what());
  }
}

// OBJECT_ID('name' [, 'type']): NULL when there is no such object, or one of another type.
void fn_object_id(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  std::string type = argc > 1 ? text_arg(argv[1]) : std::string();
  while (!type.empty() && type.back() == ' ') type.pop_back();
  auto id = host_of(ctx)->object_id(text_arg(argv[0]), type);
  if (id) sqlite3_result_int64(ctx, *id);
  else sqlite3_result_null(ctx);
}

// QUOTENAME('name' [, 'quote']): the name as a delimited identifier, the closing character
// doubled; NULL for more than 128 characters or a quote other than [ ] " ' ( ) < > { } `.
void fn_quotename(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  std::string name = text_arg(argv[0]);
  std::string quote = argc > 1 ? text_arg(argv[1]) : "[";
  static const char* pairs[] = {"[]", "][", "\"\"", "''", "()", ")(", "<>", "><", "{}", "}{", "``"};
  const char* pair = nullptr;
  for (auto* p : pairs)
    if (quote.size() == 1 && quote[0] == p[0]) pair = p;
  if (!pair || chars_of(name).size() > 128) return sqlite3_result_null(ctx);
  // A closing character is mapped to its opener, and then the matching closer is derived. With ']'
  // the opener is '[' and the closer ']', so 'a]b' becomes "[a]]b]".
  char open = pair[0] == ']' || pair[0] == ')' || pair[0] == '>' || pair[0] == '}' ? pair[1] : pair[0];
  char close = open == '[' ? ']' : open == '(' ? ')' : open == '<' ? '>' : open == '{' ? '}' : open;
  std::string out(1, open);
  for (char c : name) {
    out += c;
    if (c == close) out += c;
  }
  out += close;
  sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// IDENT_CURRENT('table'): the last identity value the table handed out, or its seed while it has
// handed out none; NULL for a table without an identity column.
void fn_ident_current(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  sqlite3_stmt* st = nullptr;
  // The statement reads the catalog tables through the calling connection. It takes the last value
  // once one has been handed out and the seed before that; a table without an identity column
  // returns no row, hence NULL.
  const char* sql =
      "SELECT CASE WHEN i.used THEN i.last ELSE c.seed END FROM bm_columns c"
      " LEFT JOIN bm_identity i ON i.tbl = c.tbl WHERE c.tbl = ?1 AND c.is_identity";
  if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), sql, -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return sqlite3_result_error(ctx, "IDENT_CURRENT: the catalog cannot be read", -1);
  }
  std::string table = text_arg(argv[0]);
  // Any schema or database prefix is dropped after the last dot, so 'dbo.t' looks up 't'.
  if (auto dot = table.rfind('.'); dot != std::string::npos) table = table.substr(dot + 1);
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
    sqlite3_result_int64(ctx, sqlite3_column_int64(st, 0));
  else
    sqlite3_result_null(ctx);
  sqlite3_finalize(st);
}

// The host's flag is returned as an integer. It is non-deterministic because the flag is session
// state.
void fn_prestored(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, host_of(ctx)->prestored()); }

void fn_ignored_dup(sqlite3_context* ctx, int, sqlite3_value**) {
  // The warning goes to the host, and the 1 lets the call sit inside a query's expression.
  host_of(ctx)->warning("Duplicate key was ignored.");
  sqlite3_result_int(ctx, 1);
}

// Trailing blanks are ignored and each byte is compared after tolower, so 'Ab ' equals 'aB'. After
// an equal prefix the shorter text sorts first.
int collate_ci(void*, int la, const void* a, int lb, const void* b) {
  const unsigned char* pa = static_cast<const unsigned char*>(a);
  const unsigned char* pb = static_cast<const unsigned char*>(b);
  while (la > 0 && pa[la - 1] == ' ') --la;
  while (lb > 0 && pb[lb - 1] == ' ') --lb;
  int n = std::min(la, lb);
  for (int i = 0; i < n; ++i) {
    int ca = std::tolower(pa[i]), cb = std::tolower(pb[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

// Binds one registered SQLite function to the host and to the name the host knows the routine by;
// create_routine passes the name lowered.
struct UserFunction {
  FunctionHost* host;
  std::string name;
};

void fn_user(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* uf = static_cast<UserFunction*>(sqlite3_user_data(ctx));
  try {
    std::vector<Value> args;
    for (int i = 0; i < argc; ++i) args.push_back(from_sqlite(argv[i]));
    // All arguments are converted to Values and the host runs the routine; its exceptions become
    // SQL errors.
    set_result(ctx, uf->host->call_user_function(uf->name, args));
  } catch (const std::exception& e) {
    fail(ctx, e.what());
  }
}

}  // namespace

void register_functions(sqlite3* db, FunctionHost* host) {
  sqlite3_create_collation(db, "BM_CI", SQLITE_UTF8, nullptr, collate_ci);
  register_decimal_functions(db);
  struct Entry {
    const char* name;
    int nargs;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  // Entries sharing a name with different argument counts are separate SQLite overloads, such as
  // bm_round with 2 or 3 arguments. Functions marked non-deterministic read the clock or session
  // state, or raise errors.
  const Entry entries[] = {
      {"bm_add", 2, fn_add, true},          {"bm_div", 2, fn_div, true},
      {"bm_len", 1, fn_len, true},          {"bm_left", 2, fn_left, true},
      {"bm_right", 2, fn_right, true},      {"bm_substring", 3, fn_substring, true},
      {"bm_floor", 1, fn_floor, true},      {"bm_ceiling", 1, fn_ceiling, true},
      {"bm_round", 2, fn_round, true},      {"bm_round", 3, fn_round, true},
      {"bm_getdate", 0, fn_getdate, false}, {"bm_charindex", 2, fn_charindex, true},
      {"bm_charindex", 3, fn_charindex, true}, {"bm_datalength", 1, fn_datalength, true},
      {"bm_year", 1, fn_year, true},        {"bm_month", 1, fn_month, true},
      {"bm_day", 1, fn_day, true},          {"bm_store", 2, fn_store, true},
      {"bm_cast", 2, fn_cast, true},        {"bm_cast", 3, fn_cast, true},
      {"bm_isnumeric", 1, fn_isnumeric, true}, {"bm_raise", 1, fn_raise, false},
      {"bm_keytext", -1, fn_keytext, true}, {"bm_getvar", 1, fn_getvar, false},
      {"bm_setvar", 2, fn_setvar, false},   {"bm_object_id", 1, fn_object_id, false},
      {"bm_object_id", 2, fn_object_id, false}, {"bm_ident_current", 1, fn_ident_current, false}, {"bm_ignored_dup", 0, fn_ignored_dup, false},
      {"bm_prestored", 0, fn_prestored, false},
      {"bm_char", 1, fn_char, true},         {"bm_nchar", 1, fn_nchar, true},
      {"bm_ascii", 1, fn_ascii, true},       {"bm_money_text", 1, fn_money_text, true},
      {"bm_money_text", 2, fn_money_text, true},
      {"bm_quotename", 1, fn_quotename, true}, {"bm_quotename", 2, fn_quotename, true},
  };
  // Every built-in function gets the same host as user data, which host_of reads back.
  for (const auto& e : entries)
    sqlite3_create_function_v2(db, e.name, e.nargs,
                               SQLITE_UTF8 | (e.deterministic ? SQLITE_DETERMINISTIC : 0), host,
                               e.fn, nullptr, nullptr, nullptr);
}

// Each call allocates one UserFunction that SQLite owns. Its destructor lambda runs when the
// function is replaced, as ALTER does by registering the same name and argument count, or when the
// connection closes.
void register_user_function(sqlite3* db, FunctionHost* host, const std::string& name, int nargs) {
  auto* uf = new UserFunction{host, name};
  sqlite3_create_function_v2(db, name.c_str(), nargs, SQLITE_UTF8, uf, fn_user, nullptr, nullptr,
                             [](void* p) { delete static_cast<UserFunction*>(p); });
}

}  // namespace bm::data::standin
