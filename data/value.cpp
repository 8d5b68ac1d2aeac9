/*
 * Turns the program's values into text, and reads times, timestamps and exact decimals back from
 * text. A Time keeps its fraction in ten-thousandths of a second. A Decimal is a 64-bit count of
 * units with a scale of digits after the point. to_text(const Value&) sends each kind of Value to
 * its own writer. The parsers return nullopt for any text they cannot read whole rather than
 * guess.
 */
#include "data/value.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace bm::data {

namespace {

// Leap years are divisible by 4 but not by 100, or divisible by 400. m must be 1 to 12; valid_date
// checks the month before calling this.
int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

// Reads exactly `n` digits at `s[i]`.
bool digits(const std::string& s, size_t& i, int n, int& out) {
  // On success `i` is just past the digits. On failure it is left at the bad character, and every
  // caller then gives up.
  out = 0;
  for (int k = 0; k < n; ++k, ++i) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

// The year must be 1 to 9999 and the day must exist in that month, so February 29 passes only in
// leap years.
bool valid_date(const Date& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= days_in_month(d.year, d.month);
}

// Places the point `scale` digits from the right. For units -5 with scale 3: "5" is padded to
// "0005", becomes "0.005", then "-0.005". A negative scale appends zeros, so 12 with scale -2
// gives "1200", while zero stays "0".
std::string to_text(const Decimal& d) {
  bool neg = d.units < 0;
  // Work on the unsigned magnitude so INT64_MIN is handled.
  unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(d.units)
                               : static_cast<unsigned long long>(d.units);
  std::string digits_text = std::to_string(mag);
  if (d.scale > 0) {
    if (digits_text.size() <= static_cast<size_t>(d.scale))
      digits_text.insert(0, d.scale + 1 - digits_text.size(), '0');
    digits_text.insert(digits_text.size() - d.scale, ".");
  } else if (d.scale < 0) {
    if (mag != 0) digits_text.append(-d.scale, '0');
  }
  return neg ? "-" + digits_text : digits_text;
}

std::string to_text(const Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string to_text(const Time& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  std::string out = buf;
  // The fraction is shown as milliseconds by dropping its last digit, so 1235 gives ".123", and a
  // fraction under 10 shows nothing.
  int ms = t.fraction / 10;
  if (ms != 0) {
    std::snprintf(buf, sizeof buf, ".%03d", ms);
    out += buf;
  }
  return out;
}

std::string to_text(const Timestamp& ts) { return to_text(ts.date) + " " + to_text(ts.time); }

namespace {

// NaN and infinities go through std::to_string as they are.
std::string double_text(double v) {
  if (std::isnan(v) || std::isinf(v)) return std::to_string(v);
  // Shortest text that reads back to the same double.
  char buf[64];
  // Precision rises until the text reads back as the same double, and 17 significant digits always
  // do. So 0.1 stops at "0.1", not "0.10000000000000001".
  for (int prec = 1; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string s = buf;
  // Write plain decimals rather than exponents for ordinary magnitudes (money, rates).
  if (s.find('e') != std::string::npos && std::fabs(v) >= 1e-6 && std::fabs(v) < 1e15) {
    // 1e7 first prints as "1e+07". "%.6f" gives "10000000.000000", and trimming the zeros and then
    // the point leaves "10000000".
    std::snprintf(buf, sizeof buf, "%.6f", v);
    s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace

// NULL gives empty text, and Bytes give their raw bytes unchanged.
std::string to_text(const Value& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return double_text(d); }
    std::string operator()(const Decimal& d) const { return to_text(d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Date& d) const { return to_text(d); }
    std::string operator()(const Time& t) const { return to_text(t); }
    std::string operator()(const Timestamp& t) const { return to_text(t); }
    std::string operator()(const Bytes& b) const { return b.data; }
  };
  return std::visit(Visitor{}, v);
}

// Reads hh:mm, then optionally :ss and a fraction. The whole text must be used and each field must
// be in range, so "24:00" and "10:5" both fail.
std::optional<Time> parse_time(const std::string& s) {
  size_t i = 0;
  Time t;
  if (!digits(s, i, 2, t.hour) || i >= s.size() || s[i++] != ':' || !digits(s, i, 2, t.minute))
    return std::nullopt;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!digits(s, i, 2, t.second)) return std::nullopt;
    if (i < s.size() && s[i] == '.') {
      ++i;
      int frac = 0, n = 0;
      // Only the first four fraction digits count; later ones are skipped without rounding. A
      // shorter fraction is scaled up, so ".5" is 5000 and ".123456" is 1234.
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        if (n < 4) {
          frac = frac * 10 + (s[i] - '0');
          ++n;
        }
        ++i;
      }
      if (n == 0) return std::nullopt;
      while (n++ < 4) frac *= 10;
      t.fraction = frac;
    }
  }
  if (i != s.size()) return std::nullopt;
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

// Blanks around the text are cut. The date is a four-digit year, a month and a day, with one
// separator ('-', '/' or '.') used both times. It may be followed by ' ' or 'T' and a time that
// parse_time reads.
std::optional<Timestamp> parse_timestamp(const std::string& text) {
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  s = s.substr(start);
  size_t i = 0;
  Timestamp ts;
  if (!digits(s, i, 4, ts.date.year)) return std::nullopt;
  char sep = i < s.size() ? s[i] : 0;
  if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
  ++i;
  if (!digits(s, i, 2, ts.date.month) || i >= s.size() || s[i++] != sep ||
      !digits(s, i, 2, ts.date.day))
    return std::nullopt;
  if (!valid_date(ts.date)) return std::nullopt;
  // A date alone leaves ts.time as a default Time.
  if (i == s.size()) return ts;
  if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
  auto t = parse_time(s.substr(i + 1));
  if (!t) return std::nullopt;
  ts.time = *t;
  return ts;
}

// Accepts blanks around the number, an optional sign, digits and at most one point. A second point
// or any other character fails, and so does a sign or point with no digit.
std::optional<Decimal> parse_decimal(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return std::nullopt;
  bool neg = false;
  if (text[i] == '+' || text[i] == '-') neg = text[i++] == '-';
  unsigned long long units = 0;
  int scale = 0, count = 0;
  bool point = false, any = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    any = true;
    // Zeros before the first nonzero digit ahead of the point are not counted, so "000123" uses
    // three of the 18 digits. Zeros after the point count because they set the scale.
    if (units == 0 && c == '0' && !point) continue;  // leading zeros
    if (++count > 18) {
      // Trailing zeros after the point carry no value and may be dropped.
      if (point && c == '0') continue;
      // A 19th digit only where the 64-bit range still holds the number (a money value
      // of 922337203685477.5807).
      unsigned long long limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
      // Suppose the first 18 digits read as 922337203685477580. A 19th digit of 7 passes, because
      // (limit - 7) / 10 equals that number. A digit of 8 fails for a positive number but passes
      // for a negative one, whose limit is one larger.
      if (count > 19 || units > (limit - static_cast<unsigned long long>(c - '0')) / 10) return std::nullopt;
    }
    units = units * 10 + (c - '0');
    if (point) ++scale;
  }
  if (!any) return std::nullopt;
  // Negating through unsigned keeps a magnitude of 2^63 from overflowing before the cast, so it
  // can reach INT64_MIN.
  Decimal d{neg ? static_cast<int64_t>(0ULL - units) : static_cast<int64_t>(units), scale};
  return d;
}

// Divides units by ten to the scale: Decimal{150,2} gives 1.5.
double to_double(const Decimal& d) { return static_cast<double>(d.units) / std::pow(10.0, d.scale); }

}  // namespace bm::data
