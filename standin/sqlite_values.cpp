/*
 * Moves values between the program's Value variant and SQLite, and holds a column type's storage
 * rules. store_value converts a value to what a column of the type keeps, or returns SQL Server's
 * conversion or overflow message; read_value turns what SQLite hands back into the type's Value
 * again. Decimals go to SQLite as a REAL when that double reads back to the same digits, otherwise
 * as text; dates and times are kept as text in the layout datetime_text writes and
 * parse_sql_datetime reads. Text limits are measured in GBK bytes or UTF-16 units, without
 * trailing blanks.
 */
#include "standin/sqlite_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "data/value.h"

namespace bm::data::standin {

// NULL and any unknown type become monostate. Text and blobs are copied with their byte count, so
// embedded zero bytes are kept; a zero-length blob can come back as a null pointer and then gives
// empty Bytes.
Value from_sqlite(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                         static_cast<size_t>(sqlite3_value_bytes(v)));
    case SQLITE_BLOB: {
      const char* p = static_cast<const char*>(sqlite3_value_blob(v));
      return Bytes{std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)))};
    }
    default: return std::monostate{};
  }
}

Value column_value(sqlite3_stmt* stmt, int col) { return from_sqlite(sqlite3_column_value(stmt, col)); }

// SQLITE_TRANSIENT makes SQLite copy the bytes, needed because the strings built here die on
// return. Timestamps, dates and times are returned as text, and a Value of any kind not listed
// becomes NULL.
void set_result(sqlite3_context* ctx, const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) sqlite3_result_int64(ctx, *i);
  else if (auto* d = std::get_if<double>(&v)) sqlite3_result_double(ctx, *d);
  else if (auto* s = std::get_if<std::string>(&v))
    sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  else if (auto* b = std::get_if<Bytes>(&v))
    sqlite3_result_blob(ctx, b->data.data(), static_cast<int>(b->data.size()), SQLITE_TRANSIENT);
  else if (auto* dec = std::get_if<Decimal>(&v))
    set_decimal_result(ctx, *dec);
  else if (auto* ts = std::get_if<Timestamp>(&v)) {
    std::string s = datetime_text(*ts);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  } else if (std::holds_alternative<Date>(v) || std::holds_alternative<Time>(v)) {
    std::string s = value_text(v);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  } else
    sqlite3_result_null(ctx);
}

// Integers, doubles and bytes bind natively and a null binds NULL; every other kind, decimals and
// dates included, binds as the text value_text gives it.
int bind_value(sqlite3_stmt* stmt, int index, const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return sqlite3_bind_int64(stmt, index, *i);
  if (auto* d = std::get_if<double>(&v)) return sqlite3_bind_double(stmt, index, *d);
  if (auto* b = std::get_if<Bytes>(&v))
    return sqlite3_bind_blob(stmt, index, b->data.data(), static_cast<int>(b->data.size()), SQLITE_TRANSIENT);
  if (is_null(v)) return sqlite3_bind_null(stmt, index);
  std::string s = value_text(v);
  return sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The fraction is held in ten-thousandths of a second, so dividing by 10 gives milliseconds: 1234
// prints as ".123".
std::string datetime_text(const Timestamp& ts) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", ts.date.year, ts.date.month,
                ts.date.day, ts.time.hour, ts.time.minute, ts.time.second, ts.time.fraction / 10);
  return buf;
}

std::string value_text(const Value& v) {
  if (auto* d = std::get_if<double>(&v)) {
    char buf[40];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  if (auto* ts = std::get_if<Timestamp>(&v)) return datetime_text(*ts);
  if (auto* t = std::get_if<Time>(&v)) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t->hour, t->minute, t->second, t->fraction / 10);
    return buf;
  }
  if (auto* b = std::get_if<Bytes>(&v)) return b->data;
  return to_text(v);
}

// Only spaces are dropped; tabs and other blanks stay.
std::string rtrim_blanks(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

size_t gbk_bytes(const std::string& utf8) {
  size_t n = 0;
  // Continuation bytes (0x80 to 0xBF) add nothing. Example: "a" followed by one three-byte
  // character and a trailing blank counts 1 + 2 = 3.
  for (unsigned char c : rtrim_blanks(utf8)) {
    if (c < 0x80) ++n;          // ASCII: one byte
    else if (c >= 0xC0) n += 2; // a lead byte: the character takes two bytes in GBK
  }
  return n;
}

size_t utf16_units(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : rtrim_blanks(utf8)) {
    // A four-byte sequence needs a surrogate pair: "a" followed by one four-byte character counts
    // 3.
    if (c < 0x80 || (c >= 0xC0 && c < 0xF0)) ++n;
    else if (c >= 0xF0) n += 2;
  }
  return n;
}

double round_decimal(double v, int scale) {
  char buf[64];
  // The value first goes through its 15-digit text, so the digits it was written with decide the
  // rounding.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  double exact = std::strtod(buf, nullptr);
  double f = std::pow(10.0, scale);
  double scaled = exact * f;
  // The digits of the shortest form decide: nudge away from zero before rounding.
  double r = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9) * std::max(1.0, std::fabs(scaled)) * 1e-6);
  return r / f;
}

namespace {

// No overflow check: the caller passes at most 18.
int64_t pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The decimal digits a double stands for: the shortest of 15 or 17 significant digits that
// reads back as the same double (a value stored from "99999999999.99" reads as that text).
std::optional<Decimal> decimal_of_double(double d) {
  // NaN and infinities have no digits.
  if (!std::isfinite(d)) return std::nullopt;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  // Example: 0.1 prints as "0.1" at 15 digits, which reads back as the same double, so those
  // digits are kept; when 15 digits do not read back, 17 are used.
  if (std::strtod(buf, nullptr) != d) std::snprintf(buf, sizeof buf, "%.17g", d);
  std::string text = buf;
  if (text.find_first_of("eE") != std::string::npos) {
    // Very large or very small: written out in full, to 18 digits after the point at most.
    std::snprintf(buf, sizeof buf, "%.18f", d);
    text = buf;
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (auto p = parse_decimal(text)) return p;
  // More than 18 digits: the digits that matter for an 18-digit column are the leading ones.
  std::snprintf(buf, sizeof buf, "%.0f", d);
  return parse_decimal(buf);
}

// An exact number brought to `scale` digits after the point, rounding half away from zero;
// nullopt when the result does not fit 18 digits.
std::optional<Decimal> to_scale(Decimal d, int scale) {
  // Example: 12.345 (units 12345, scale 3) to scale 2: q = 1234, r = 5, so 1235, i.e. 12.35; for
  // -12.345, r is -5 and the result -12.35. Raising the scale multiplies by 10 per step and gives
  // nullopt where that would leave 64 bits.
  while (d.scale > scale) {
    int64_t q = d.units / 10, r = d.units % 10;
    if (r >= 5) ++q;
    if (r <= -5) --q;
    d.units = q;
    --d.scale;
  }
  while (d.scale < scale) {
    if (d.units > INT64_MAX / 10 || d.units < INT64_MIN / 10) return std::nullopt;
    d.units *= 10;
    ++d.scale;
  }
  return d;
}

// Whether an exact number at its column's scale fits the column: p digits for decimal(p,s),
// the 64-bit range for money, +-214,748.3647 for smallmoney.
bool fits_exact(const Decimal& d, const SqlType& type) {
  // smallmoney's limit applies to its units at scale 4, i.e. plus or minus 214,748.3647 or
  // -214,748.3648.
  if (type.name == "smallmoney") return d.units >= -2147483648LL && d.units <= 2147483647LL;
  if (type.precision >= 19) return true;  // to_scale kept it within 64 bits
  // Example: decimal(5,2) takes units below 100000, so 999.99 fits and 1000.00 does not.
  return d.units < pow10(type.precision) && d.units > -pow10(type.precision);
}

// A number's text at `scale` decimals, rounded half away from zero on its digits, also where
// the text has more digits than 64 bits hold (99999999999999.99994 to four decimals).
std::optional<Decimal> parse_at_scale(const std::string& text, int scale) {
  // Text that parse_decimal reads is scaled exactly; otherwise the text is cut `scale` digits
  // after the point and the next digit decides. Example: "123.456789012345678901234" at scale 2 is
  // cut to "123.45", and the next digit 6 rounds it to 123.46.
  if (auto d = parse_decimal(text)) return to_scale(*d, scale);
  size_t point = text.find('.');
  size_t cut = point + 1 + static_cast<size_t>(scale);
  // Without a point, or with no digit past the cut, there is nothing to round on.
  if (point == std::string::npos || cut >= text.size()) return std::nullopt;
  char next = text[cut];
  std::optional<Decimal> d = parse_decimal(text.substr(0, cut));
  if (!d || next < '0' || next > '9' || !(d = to_scale(*d, scale))) return std::nullopt;
  if (next >= '5') {
    // The sign is found as a '-' before the point; a step past the 64-bit limit gives nullopt.
    bool neg = text.find('-') < point;
    if (d->units == (neg ? INT64_MIN : INT64_MAX)) return std::nullopt;
    d->units += neg ? -1 : 1;
  }
  return d;
}

bool parse_int_text(const std::string& text, int64_t& out) {
  std::string s = text;
  size_t b = s.find_first_not_of(" \t");
  // Spaces and tabs are trimmed, then an optional sign and digits only: "4.0" and "1e3" are
  // rejected, and strtoll's errno catches values beyond 64 bits.
  if (b == std::string::npos) { out = 0; return true; }  // '' converts to 0
  size_t e = s.find_last_not_of(" \t");
  s = s.substr(b, e - b + 1);
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  if (i >= s.size()) return false;
  for (size_t j = i; j < s.size(); ++j)
    if (s[j] < '0' || s[j] > '9') return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno) return false;
  out = v;
  return true;
}

bool parse_number_text(const std::string& text, double& out) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  if (!*s) return false;
  char* end = nullptr;
  out = std::strtod(s, &end);
  while (end && *end == ' ') ++end;
  return end && *end == '\0' && std::isfinite(out);
}

int days_in_month(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap years: divisible by 4 but not by 100, or divisible by 400. m must be 1 to 12;
  // parse_sql_datetime checks the month before calling.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return d[m - 1];
}

Timestamp from_days(double days) {
  // Days since 1900-01-01 (SQL Server's number form of a datetime).
  int64_t whole = static_cast<int64_t>(std::floor(days));
  double frac = days - static_cast<double>(whole);
  // civil_from_days (Howard Hinnant), counted from 1970-01-01 (25567 days after 1900-01-01)
  int64_t z = whole - 25567 + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  Timestamp ts;
  // With months counted from March, January and February belong to the following year.
  ts.date = {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
  // Rounded to milliseconds; fraction is held in ten-thousandths, hence the factor 10.
  int64_t ms = std::llround(frac * 86400000.0);
  ts.time.hour = static_cast<int>(ms / 3600000);
  ts.time.minute = static_cast<int>(ms / 60000 % 60);
  ts.time.second = static_cast<int>(ms / 1000 % 60);
  ts.time.fraction = static_cast<int>(ms % 1000) * 10;
  return ts;
}

}  // namespace

// Example: 12.34 at scale 2 becomes the double 12.34, which reads back as 12.34, so a REAL is
// returned; 12345678901234567.89 does not survive a double and is returned as its exact text.
void set_decimal_result(sqlite3_context* ctx, const Decimal& d) {
  double x = to_double(d);
  std::optional<Decimal> back = decimal_of_double(x);
  if (back && to_scale(*back, d.scale) == d) return sqlite3_result_double(ctx, x);
  std::string s = to_text(d);
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Blobs and NULL give nullopt; text that parse_decimal refuses is tried as a double, e.g. "1e3".
std::optional<Decimal> stored_decimal(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Decimal{sqlite3_value_int64(v), 0};
    case SQLITE_FLOAT: return decimal_of_double(sqlite3_value_double(v));
    case SQLITE_TEXT: {
      std::string s(reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
      if (auto d = parse_decimal(s)) return d;
      double x = 0;
      if (parse_number_text(s, x)) return decimal_of_double(x);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<Timestamp> parse_sql_datetime(const std::string& text, bool* out_of_range) {
  // out_of_range is set only for text in a valid layout whose parts are out of range, e.g. month
  // 13 or year 1700, so callers can pick SQL Server's out-of-range message.
  if (out_of_range) *out_of_range = false;
  std::string s = text;
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) {
    return Timestamp{};  // '' converts to 1900-01-01 00:00:00
  }
  s = rtrim_blanks(s.substr(b));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  int frac = 0;
  size_t pos = 0;
  // Reads between count_min and count_max digits at pos; true when at least count_min were read.
  auto digits = [&](int count_min, int count_max, int& out) {
    size_t start = pos;
    out = 0;
    while (pos < s.size() && pos - start < static_cast<size_t>(count_max) && std::isdigit(static_cast<unsigned char>(s[pos])))
      out = out * 10 + (s[pos++] - '0');
    return pos - start >= static_cast<size_t>(count_min);
  };
  // Exactly eight digits is the unseparated yyyymmdd form.
  if (s.size() >= 8 && s.find_first_not_of("0123456789") == std::string::npos && s.size() == 8) {
    y = std::stoi(s.substr(0, 4)); mo = std::stoi(s.substr(4, 2)); d = std::stoi(s.substr(6, 2));
    pos = 8;
  } else {
    if (!digits(4, 4, y)) return std::nullopt;
    if (pos >= s.size() || (s[pos] != '-' && s[pos] != '/' && s[pos] != '.')) return std::nullopt;
    // The same separator, '-', '/' or '.', must also stand between month and day.
    char sep = s[pos++];
    if (!digits(1, 2, mo)) return std::nullopt;
    if (pos >= s.size() || s[pos] != sep) return std::nullopt;
    ++pos;
    if (!digits(1, 2, d)) return std::nullopt;
  }
  if (pos < s.size()) {
    // Any run of spaces and 'T's separates date from time; hours and minutes are required, seconds
    // and a fraction optional.
    if (s[pos] != ' ' && s[pos] != 'T') return std::nullopt;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) ++pos;
    if (!digits(1, 2, h)) return std::nullopt;
    if (pos >= s.size() || s[pos] != ':') return std::nullopt;
    ++pos;
    if (!digits(1, 2, mi)) return std::nullopt;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      if (!digits(1, 2, sec)) return std::nullopt;
      if (pos < s.size() && s[pos] == '.') {
        ++pos;
        size_t start = pos;
        int f = 0;
        if (!digits(1, 7, f)) return std::nullopt;
        size_t n = pos - start;
        // The fraction is brought to four digits: ".5" gives 5000 and ".1234567" gives 1234, with
        // the further digits dropped.
        for (size_t k = n; k < 4; ++k) f *= 10;
        for (size_t k = 4; k < n; ++k) f /= 10;
        frac = f;
      }
    }
    // Anything left after the time fails.
    if (pos != s.size()) return std::nullopt;
  }
  // The month is tested before days_in_month is called, by the order of the || tests; the year
  // range is datetime's, 1753 to 9999.
  if (mo < 1 || mo > 12 || d < 1 || y < 1753 || y > 9999 || d > days_in_month(y, mo) || h > 23 ||
      mi > 59 || sec > 59) {
    if (out_of_range) *out_of_range = true;
    return std::nullopt;
  }
  return Timestamp{{y, mo, d}, {h, mi, sec, frac}};
}

Stored store_value(const Value& v, const SqlType& type) {
  // NULL is stored as it is for any type.
  if (is_null(v)) return {v, ""};
  using F = SqlType::Family;
  const auto* text = std::get_if<std::string>(&v);
  switch (type.family()) {
    case F::Integer: {
      int64_t n = 0;
      if (auto* i = std::get_if<int64_t>(&v)) n = *i;
      else if (auto* d = std::get_if<double>(&v)) {
        // Beyond about 9.2e18 in size a double does not fit int64; smaller ones are truncated
        // toward zero, so 2.9 stores 2 and -2.9 stores -2.
        if (std::fabs(*d) >= 9.2e18) return {{}, "Arithmetic overflow error converting expression to data type " + type.name + "."};
        n = static_cast<int64_t>(std::trunc(*d));
      } else if (text) {
        if (!parse_int_text(*text, n))
          return {{}, "Conversion failed when converting the varchar value '" + *text +
                          "' to data type " + type.name + "."};
      } else
        return {{}, "Implicit conversion from data type varbinary to " + type.name + " is not allowed."};
      // bit keeps 0 or 1: any nonzero number, such as 5, stores 1.
      if (type.name == "bit") return {static_cast<int64_t>(n != 0), ""};
      int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
      // bigint keeps the full 64-bit range.
      if (type.name == "tinyint") lo = 0, hi = 255;
      else if (type.name == "smallint") lo = -32768, hi = 32767;
      else if (type.name == "int") lo = -2147483648LL, hi = 2147483647LL;
      if (n < lo || n > hi)
        return {{}, "Arithmetic overflow error converting expression to data type " + type.name + "."};
      return {n, ""};
    }
    case F::Float: {
      double d = 0;
      if (auto* i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
      else if (auto* x = std::get_if<double>(&v)) d = *x;
      else if (auto* dec = std::get_if<Decimal>(&v)) d = to_double(*dec);
      else if (text) {
        if (!parse_number_text(*text, d)) return {{}, "Error converting data type varchar to float."};
      } else
        return {{}, "Implicit conversion from data type varbinary to " + type.name + " is not allowed."};
      return {d, ""};
    }
    case F::Decimal: {
      // Exact: the digits given, rounded half away from zero to the column's scale on the
      // decimal digits, never on a binary fraction; more digits before the point than the
      // precision allows is an overflow.
      std::optional<Decimal> d;
      if (auto* i = std::get_if<int64_t>(&v)) d = Decimal{*i, 0};
      else if (auto* x = std::get_if<double>(&v)) d = decimal_of_double(*x);
      else if (auto* dec = std::get_if<Decimal>(&v)) d = *dec;
      else if (text) {
        // Text is first taken exactly on its own digits; forms only strtod reads, such as "1e3",
        // go through a double.
        d = parse_at_scale(*text, type.scale);
        double x = 0;
        if (!d && parse_number_text(*text, x)) d = decimal_of_double(x);
        if (!d) return {{}, "Error converting data type varchar to numeric."};
      } else
        return {{}, "Implicit conversion from data type varbinary to " + type.name + " is not allowed."};
      // Example: decimal(5,2) given "123.456" stores 123.46 (units 12346); "1234.5" needs units
      // 123450, more than 5 digits, and overflows.
      if (!d || !(d = to_scale(*d, type.scale)) || !fits_exact(*d, type))
        return {{}, "Arithmetic overflow error converting numeric to data type " +
                        std::string(type.name == "decimal" ? "numeric" : type.name) + "."};
      return {*d, ""};
    }
    case F::Text: {
      std::string s = text ? *text : value_text(v);
      if (std::holds_alternative<Bytes>(v)) s = std::get<Bytes>(v).data;
      // Only a positive limit is checked; otherwise any length is kept.
      int limit = type.max_chars();
      if (limit > 0) {
        // Trailing blanks do not count, so "ab   " fits char(2).
        size_t used = type.is_unicode() ? utf16_units(s) : gbk_bytes(s);
        if (used > static_cast<size_t>(limit)) return {{}, "String or binary data would be truncated."};
        if (type.name == "char" || type.name == "nchar") {
          s = rtrim_blanks(s);
          size_t have = type.is_unicode() ? utf16_units(s) : gbk_bytes(s);
          // Example: char(5) given "ab" stores "ab   ".
          s.append(static_cast<size_t>(limit) - have, ' ');  // char(n) is padded with blanks
        }
      }
      return {s, ""};
    }
    case F::DateTime:
    case F::Date:
    case F::Time: {
      Timestamp ts;
      if (text) {
        if (type.family() == F::Time) {
          // A bare time is read after a fixed date, which is then dropped: "12:30" becomes
          // 12:30:00.
          auto t = parse_sql_datetime("1900-01-01 " + rtrim_blanks(*text), nullptr);
          if (!t) return {{}, "Conversion failed when converting date and/or time from character string."};
          return {value_text(t->time), ""};
        }
        bool range = false;
        auto parsed = parse_sql_datetime(*text, &range);
        if (!parsed)
          return {{}, range ? "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."
                            : "Conversion failed when converting date and/or time from character string."};
        ts = *parsed;
      } else if (auto* i = std::get_if<int64_t>(&v)) {
        // Numbers count days from 1900-01-01, as from_days reads them.
        ts = from_days(static_cast<double>(*i));
      } else if (auto* d = std::get_if<double>(&v)) {
        ts = from_days(*d);
      } else {
        return {{}, "Implicit conversion from data type varbinary to " + type.name + " is not allowed."};
      }
      if (type.family() == F::Date) return {to_text(ts.date), ""};
      if (type.family() == F::Time) return {value_text(ts.time), ""};
      if (type.name == "smalldatetime") {
        // Rounds up from 29.9985 seconds: 10:15:30 stores 10:16, while 10:15:29.998 stays 10:15; a
        // round-up at 23:59 carries into the next day, month and year.
        if (ts.time.second >= 30 || (ts.time.second == 29 && ts.time.fraction >= 9985)) {
          // smalldatetime rounds to the nearest minute
          int64_t minutes = ts.time.hour * 60 + ts.time.minute + 1;
          ts.time.second = 0;
          ts.time.fraction = 0;
          if (minutes >= 24 * 60) {
            minutes -= 24 * 60;
            ts.date.day += 1;
            if (ts.date.day > days_in_month(ts.date.year, ts.date.month)) {
              ts.date.day = 1;
              if (++ts.date.month > 12) { ts.date.month = 1; ++ts.date.year; }
            }
          }
          ts.time.hour = static_cast<int>(minutes / 60);
          ts.time.minute = static_cast<int>(minutes % 60);
        }
        ts.time.second = 0;
        ts.time.fraction = 0;
      }
      return {datetime_text(ts), ""};
    }
    case F::Binary:
      // Only bytes go into a binary column; any other value gets the CONVERT message.
      if (std::holds_alternative<Bytes>(v)) return {v, ""};
      return {{}, "Implicit conversion from data type varchar to " + type.name +
                      " is not allowed. Use the CONVERT function to run this query."};
    // Other families keep the value unchanged.
    default: return {v, ""};
  }
}

Value read_value(const Value& stored, const SqlType& type) {
  // NULL reads as NULL for every type.
  if (is_null(stored)) return stored;
  using F = SqlType::Family;
  switch (type.family()) {
    case F::Integer:
      // A REAL in an integer column is truncated toward zero.
      if (auto* d = std::get_if<double>(&stored)) return static_cast<int64_t>(*d);
      return stored;
    case F::Decimal: {
      std::optional<Decimal> d;
      if (auto* i = std::get_if<int64_t>(&stored)) d = Decimal{*i, 0};
      else if (auto* x = std::get_if<double>(&stored)) d = decimal_of_double(*x);
      else if (auto* s = std::get_if<std::string>(&stored)) d = parse_decimal(*s);
      else if (auto* dec = std::get_if<Decimal>(&stored)) d = *dec;
      // Unreadable storage is returned as it is; a value that cannot be brought to the type's
      // scale keeps its own scale.
      if (!d) return stored;
      if (auto scaled = to_scale(*d, type.scale)) return *scaled;
      return *d;
    }
    case F::Float:
      if (auto* i = std::get_if<int64_t>(&stored)) return static_cast<double>(*i);
      return stored;
    case F::DateTime:
    case F::Date:
    case F::Time:
      if (auto* s = std::get_if<std::string>(&stored)) {
        if (type.family() == F::Time) {
          // Times are stored as text without a date, so a fixed date is put before them for
          // parsing.
          auto t = parse_sql_datetime("1900-01-01 " + *s, nullptr);
          return t ? Value(t->time) : stored;
        }
        auto ts = parse_sql_datetime(*s, nullptr);
        if (!ts) return stored;
        if (type.family() == F::Date) return ts->date;
        return *ts;
      }
      return stored;
    case F::Binary:
      // Text in a binary column is read as its bytes.
      if (auto* s = std::get_if<std::string>(&stored)) return Bytes{*s};
      return stored;
    default: return stored;
  }
}

}  // namespace bm::data::standin
