/*
 * Fits a value read from a source to a destination column before it is written. fit_value turns
 * NULL, and empty text bound for a non-text column, into NULL. Any other value goes to a fitter
 * for the column type, which returns either the value to store or a FitProblem text. Exact numbers
 * pass through exact_of, rescale and in_range. Text is measured in characters and bytes, and dates
 * and times are parsed, checked and brought to the column's time precision. When a value is stored
 * otherwise than read, the optional `change` is set for the caller to count, and shown_value gives
 * the short escaped form that problem texts quote.
 */
#include "data/value_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "data/encoding.h"

namespace bm::data {

namespace {

using Result = std::variant<Value, FitProblem>;

Result problem(const std::string& text) { return FitProblem{text}; }

// Computes ten to the n by repeated multiplication; an n of 0 or less gives 1.
int64_t pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

const char* type_word(const ColumnInfo& c) {
  switch (c.type) {
    case ColumnType::Integer: return "integer";
    case ColumnType::Decimal: return "numeric";
    case ColumnType::Float: return "floating";
    case ColumnType::Text: return "text";
    case ColumnType::Date: return "date";
    case ColumnType::Time: return "time";
    case ColumnType::Timestamp: return "date-time";
    default: return "blob";
  }
}

// Problem texts quote at most this many characters of a value, or half as many bytes of a blob,
// each shown as two hex digits.
constexpr size_t kShownChars = 40;

std::string hex_byte(unsigned char c) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[c >> 4], digits[c & 15]};
}

// Length of the UTF-8 character starting at s[i]; 0 when the bytes there are not one.
size_t utf8_char_length(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // A lead byte 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and 11110xxx four. Each
  // following byte must be 10xxxxxx and inside the string.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

std::string shown(const Value& v) { return shown_value(v, true); }

// Rescales an exact number to `scale` digits after the point; nullopt when digits would be lost
// or the result overflows.
std::optional<int64_t> rescale(const Decimal& d, int scale) {
  // Scaling up multiplies after an overflow check; scaling down succeeds only when the division is
  // exact. Decimal{125,2} becomes 1250 at scale 3 but nullopt at scale 0.
  if (d.scale == scale) return d.units;
  if (d.scale < scale) {
    int64_t f = pow10(scale - d.scale);
    if (d.units != 0 && std::llabs(d.units) > std::numeric_limits<int64_t>::max() / f)
      return std::nullopt;
    return d.units * f;
  }
  int64_t f = pow10(d.scale - scale);
  if (d.units % f != 0) return std::nullopt;
  return d.units / f;
}

// The exact number a value stands for, or a problem text.
// A double read from a column that declares a scale for it, as the exact number it stands for:
// its shortest decimal form (15 significant digits, what was typed in) rounded half away from
// zero to that scale.
// `rounded` is set when digits other than zeros were dropped.
std::optional<Decimal> declared_decimal(double f, int scale, bool& rounded) {
  // Only a finite double with a source scale of 1 to 18 is read this way. Otherwise exact_of falls
  // back to plain scaling.
  if (!std::isfinite(f) || scale <= 0 || scale > 18) return std::nullopt;
  char buf[64];
  // Fifteen significant digits drop the binary noise: 0.1+0.2 prints "0.3", which parses as {3,1}
  // and is then only rescaled.
  std::snprintf(buf, sizeof buf, "%.15g", f);
  if (auto d = parse_decimal(buf)) {
    // Each pass drops one digit and rounds half away from zero. For 1.005 at scale 2, {1005,3}
    // gives quotient 100 and remainder 5, hence {101,2} with `rounded` set; -1.005 gives -101.
    while (d->scale > scale) {
      int64_t q = d->units / 10, r = d->units % 10;
      if (r != 0) rounded = true;
      d->units = q + (r >= 5 ? 1 : r <= -5 ? -1 : 0);
      --d->scale;
    }
    if (auto units = rescale(*d, scale)) return Decimal{*units, scale};
    return std::nullopt;
  }
  // This is reached when %.15g wrote an exponent, which parse_decimal does not read.
  double scaled = std::round(f * static_cast<double>(pow10(scale)));
  if (std::fabs(scaled) >= 9.2e18) return std::nullopt;
  return Decimal{static_cast<int64_t>(scaled), scale};
}

std::variant<Decimal, FitProblem> exact_of(const Value& v, const ColumnInfo& col, int want_scale,
                                           const ColumnInfo* source, FitChange* change) {
  // Integers and decimals pass unchanged; the caller's rescale decides whether their scale fits.
  if (auto* i = std::get_if<int64_t>(&v)) return Decimal{*i, 0};
  if (auto* d = std::get_if<Decimal>(&v)) return *d;
  if (auto* s = std::get_if<std::string>(&v)) {
    auto d = parse_decimal(*s);
    if (!d) return FitProblem{shown(v) + " is not a number"};
    return *d;
  }
  if (auto* f = std::get_if<double>(&v)) {
    if (!std::isfinite(*f)) return FitProblem{shown(v) + " is not a finite number"};
    if (source && source->type == ColumnType::Float) {
      bool rounded = false;
      if (auto d = declared_decimal(*f, source->scale, rounded)) {
        if (rounded && change) *change = FitChange::Rounded;
        return *d;
      }
    }
    // The double is scaled to the wanted digits and must land on a whole number within the
    // tolerance. 123.45 at scale 2 is accepted as 12345; 0.125 at scale 2 gives 12.5 and fails.
    double scaled = *f * static_cast<double>(pow10(want_scale));
    if (std::fabs(scaled) >= 9.2e18) return FitProblem{shown(v) + " is out of range"};
    double rounded = std::nearbyint(scaled);
    // A float carries about 15 significant digits: a difference below that is its own noise.
    double tolerance = std::max(1e-6, std::fabs(scaled) * 1e-12);
    if (std::fabs(scaled - rounded) > tolerance)
      return FitProblem{shown(v) + " would lose digits after the point"};
    return Decimal{static_cast<int64_t>(rounded), want_scale};
  }
  return FitProblem{shown(v) + " is not a number"};
}

// The exact numbers a column holds, in units of its scale: its storage type's range where the
// database limits them so, else its declared digits.
bool in_range(int64_t units, const ColumnInfo& col, int default_bits) {
  // Storage bits give a two's-complement range: 16 bits allow -32768 to 32767 units. With no bits,
  // precision 5 allows -99999 to 99999 units, so 123.45 fits NUMERIC(5,2). Integers default to 64
  // bits, which accept every int64_t; decimals default to 0 and use their precision.
  int bits = col.bits ? col.bits : default_bits;
  if (bits > 0 && bits < 64) {
    int64_t lim = int64_t{1} << (bits - 1);
    return units >= -lim && units < lim;
  }
  if (bits == 0 && col.precision > 0 && col.precision < 19) {
    int64_t lim = pow10(col.precision);
    return units > -lim && units < lim;
  }
  return true;
}

Result fit_integer(const Value& v, const ColumnInfo& col, const ColumnInfo* source, FitChange* change) {
  // Scale 0: "12.00" becomes 12, while 12.5 fails as losing digits.
  auto e = exact_of(v, col, 0, source, change);
  if (auto* p = std::get_if<FitProblem>(&e)) return *p;
  auto units = rescale(std::get<Decimal>(e), 0);
  if (!units) return problem(shown(v) + " would lose digits after the point");
  if (!in_range(*units, col, 64)) return problem(shown(v) + " is out of range");
  return Value{*units};
}

Result fit_decimal(const Value& v, const ColumnInfo& col, const ColumnInfo* source, FitChange* change) {
  auto e = exact_of(v, col, col.scale, source, change);
  if (auto* p = std::get_if<FitProblem>(&e)) return *p;
  auto units = rescale(std::get<Decimal>(e), col.scale);
  if (!units) return problem(shown(v) + " would lose digits after the point");
  if (!in_range(*units, col, 0)) return problem(shown(v) + " is out of range");
  return Value{Decimal{*units, col.scale}};
}

Result fit_float(const Value& v) {
  if (auto* f = std::get_if<double>(&v)) return Value{*f};
  if (auto* i = std::get_if<int64_t>(&v)) return Value{static_cast<double>(*i)};
  if (auto* d = std::get_if<Decimal>(&v)) return Value{to_double(*d)};
  // Text that parse_decimal rejects, such as "1e5", is tried with strtod, which must consume the
  // whole text.
  if (auto* s = std::get_if<std::string>(&v)) {
    auto d = parse_decimal(*s);
    if (!d) {
      char* end = nullptr;
      double x = std::strtod(s->c_str(), &end);
      if (end && end != s->c_str() && *end == '\0') return Value{x};
      return problem(shown(v) + " is not a number");
    }
    return Value{to_double(*d)};
  }
  return problem(shown(v) + " is not a number");
}

Result fit_text(const Value& v, const ColumnInfo& col) {
  std::string text = to_text(v);
  size_t chars = utf8_length(text);
  auto too_long = [&](size_t n, const char* unit, int limit) {
    return problem(shown(v) + " has " + std::to_string(n) + " " + unit + ", more than " +
                   std::to_string(limit));
  };
  // Blanks beyond the column's width carry nothing and are cut, as the databases do.
  auto cut_blanks = [&](size_t keep_chars) {
    std::string t = text;
    while (utf8_length(t) > keep_chars && !t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  // Into a 5-character column, "abc   " loses one blank and becomes "abc  ", while "abcdef" stays
  // 6 characters and fails.
  if (col.char_length > 0 && chars > static_cast<size_t>(col.char_length)) {
    text = cut_blanks(col.char_length);
    chars = utf8_length(text);
    if (chars > static_cast<size_t>(col.char_length))
      return too_long(chars, "characters", col.char_length);
  }
  // Only non-ASCII text is converted for counting, since ASCII text has the same byte count either
  // way; the stored value stays the UTF-8 text.
  if (col.byte_length > 0 && !is_ascii(text)) {
    // The database keeps this column in code page 936.
    auto gbk = utf8_to_gbk(text);
    if (!gbk) return problem(shown(v) + " has a character that code page 936 cannot hold");
    if (gbk->size() > static_cast<size_t>(col.byte_length))
      return too_long(gbk->size(), "bytes", col.byte_length);
  } else if (col.byte_length > 0 && text.size() > static_cast<size_t>(col.byte_length)) {
    return too_long(text.size(), "bytes", col.byte_length);
  }
  return Value{std::move(text)};
}

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

// One second later, the date too when the day ends.
void add_second(Timestamp& ts) {
  // A carry runs through every field, so the last second of a year's last day becomes midnight on
  // the first day of the next year.
  Time& t = ts.time;
  Date& d = ts.date;
  if (++t.second < 60) return;
  t.second = 0;
  if (++t.minute < 60) return;
  t.minute = 0;
  if (++t.hour < 24) return;
  t.hour = 0;
  if (++d.day <= days_in_month(d.year, d.month)) return;
  d.day = 1;
  if (++d.month <= 12) return;
  d.month = 1;
  ++d.year;
}

// The time as a column that keeps `ticks` steps per second stores it. SQL Server's datetime
// (300) gets milliseconds from the driver and rounds them half up to its 1/300 second, which it
// shows as .000, .003 or .007: 59.999 becomes the next second.
Timestamp to_ticks(Timestamp ts, int ticks) {
  int frac = ts.time.fraction;  // ten-thousandths
  // At 5 ms, the steps are (15+5)/10 = 2 and the fraction is 21/3*10 = 70, shown as .007. At 999
  // ms, the steps are 300 and the fraction is 10000, which becomes the next second.
  if (ticks == 300) {
    int ms = frac / 10;
    int steps = (ms * 3 + 5) / 10;
    frac = (steps * 10 + 1) / 3 * 10;
  } else if (ticks > 0 && ticks < 10000 && 10000 % ticks == 0) {
    // Other tick counts must divide 10000 and round half up to a whole step: at 100 ticks a
    // fraction of 1235 becomes 1200. Tick counts that do not divide 10000 leave the fraction
    // unchanged.
    int step = 10000 / ticks;
    frac = (frac + step / 2) / step * step;
  }
  if (frac >= 10000) {
    frac = 0;
    add_second(ts);
  }
  ts.time.fraction = frac;
  return ts;
}

// Timestamps, dates and date text become one Timestamp. A Time, or a time taken from text, goes
// only into a time column.
Result fit_datetime(const Value& v, const ColumnInfo& col, FitChange* change) {
  Timestamp ts;
  if (auto* t = std::get_if<Timestamp>(&v)) {
    ts = *t;
  } else if (auto* d = std::get_if<Date>(&v)) {
    ts.date = *d;
  } else if (auto* tm = std::get_if<Time>(&v)) {
    if (col.type == ColumnType::Time) return Value{*tm};
    return problem(shown(v) + " is a time without a date");
  } else if (auto* s = std::get_if<std::string>(&v)) {
    if (col.type == ColumnType::Time) {
      if (auto t = parse_time(*s)) return Value{*t};
      // A full timestamp in text gives its time of day to a time column.
      if (auto full = parse_timestamp(*s)) return Value{full->time};
      return problem(shown(v) + " is not a valid time");
    }
    auto p = parse_timestamp(*s);
    if (!p) return problem(shown(v) + " is not a valid date");
    ts = *p;
  } else {
    return problem(shown(v) + " is not a date");
  }
  if (!valid_date(ts.date)) return problem(shown(v) + " is not a valid date");
  // earliest_year applies only to date and date-time columns.
  if (col.earliest_year > 0 && ts.date.year < col.earliest_year && col.type != ColumnType::Time)
    return problem(shown(v) + " is before " + std::to_string(col.earliest_year) +
                   "-01-01, the earliest date the column holds");
  switch (col.type) {
    case ColumnType::Date:
      // A date column takes a timestamp only when its time of day equals the default Time.
      if (!(ts.time == Time{})) return problem(shown(v) + " would lose its time of day");
      return Value{ts.date};
    case ColumnType::Time: return Value{ts.time};
    default:
      // Only a nonzero fraction is brought to the column's ticks, so whole seconds are stored as
      // they are.
      if (col.time_ticks > 0 && ts.time.fraction != 0) {
        Timestamp stored = to_ticks(ts, col.time_ticks);
        // Rounding up from the last second of year 9999 carries into year 10000, which valid_date
        // rejects.
        if (!valid_date(stored.date)) return problem(shown(v) + " is after the last moment the column holds");
        if (!(stored == ts) && change) *change = FitChange::TimeCut;
        return Value{stored};
      }
      return Value{ts};
  }
}

}  // namespace

// A blob shows as 0x followed by the hex of at most 20 bytes. Other values show their text, cut at
// 40 characters. Each control byte or stray non-UTF-8 byte is written as \xHH and counts as one
// character, and "..." marks a cut.
std::string shown_value(const Value& v, bool quoted) {
  std::string out;
  bool cut = false;
  if (auto* b = std::get_if<Bytes>(&v)) {
    out = "0x";
    size_t n = std::min(b->data.size(), kShownChars / 2);
    for (size_t i = 0; i < n; ++i) out += hex_byte(static_cast<unsigned char>(b->data[i]));
    cut = n < b->data.size();
    return out + (cut ? "..." : "");
  }
  std::string t = to_text(v);
  size_t chars = 0;
  for (size_t i = 0; i < t.size();) {
    if (chars == kShownChars) {
      cut = true;
      break;
    }
    size_t n = utf8_char_length(t, i);
    unsigned char c = static_cast<unsigned char>(t[i]);
    // For example, a tab becomes \x09.
    if (n == 0 || (n == 1 && (c < 0x20 || c == 0x7F))) {
      out += "\\x" + hex_byte(c);  // a control character or a byte that is no character
      n = 1;
    } else {
      out.append(t, i, n);
    }
    i += n;
    ++chars;
  }
  if (cut) out += "...";
  return quoted ? "'" + out + "'" : out;
}

std::variant<Value, FitProblem> fit_value(const Value& value, const ColumnInfo& col, const ColumnInfo* source,
                                          FitChange* change) {
  // NULL is accepted when the column is nullable or is an identity column; otherwise it becomes a
  // problem that names the column's type word.
  if (is_null(value) ||
      (std::holds_alternative<std::string>(value) && std::get<std::string>(value).empty() &&
       col.type != ColumnType::Text && col.type != ColumnType::TextBlob)) {
    // Empty text into a number or date column is NULL.
    if (!col.nullable && !col.identity)
      return problem(std::string("NULL into a NOT NULL ") + type_word(col) + " column");
    return Value{};
  }
  switch (col.type) {
    case ColumnType::Integer: return fit_integer(value, col, source, change);
    case ColumnType::Decimal: return fit_decimal(value, col, source, change);
    case ColumnType::Float: return fit_float(value);
    case ColumnType::Text: return fit_text(value, col);
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::Timestamp: return fit_datetime(value, col, change);
    case ColumnType::TextBlob:
      // A text blob takes a blob's bytes as text without checking them; other values go through
      // to_text.
      if (std::holds_alternative<Bytes>(value)) return Value{std::get<Bytes>(value).data};
      return Value{to_text(value)};
    case ColumnType::BinaryBlob: {
      // Bytes as they are: no code page applies.
      Bytes b = std::holds_alternative<Bytes>(value) ? std::get<Bytes>(value) : Bytes{to_text(value)};
      if (col.byte_length > 0 && b.data.size() > static_cast<size_t>(col.byte_length))
        return problem(shown(value) + " has " + std::to_string(b.data.size()) + " bytes, more than " +
                       std::to_string(col.byte_length));
      return Value{std::move(b)};
    }
    // Column types without a fitter get the value unchanged.
    case ColumnType::Other: return value;
  }
  return value;
}

}  // namespace bm::data
