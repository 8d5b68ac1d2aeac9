/*
 * Converts between the driver's values and the TDS wire formats. For result sets, wire_column and
 * declared_wire_column choose a wire type for each column, and write_colmetadata describes the
 * columns. write_row then writes each value through write_value, which converts, range-checks and
 * cuts it to the column's size, throwing DbError when it cannot convert. For parameters,
 * read_typed_value reads a type description and then the value in that type's layout, returning
 * NULL as Value{}. datetime values travel as days since 1900 plus 1/300-second ticks, and times
 * are held in ten-thousandths of a second.
 */
#include "server/tds_types.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/encoding.h"
#include "server/tds_login.h"
#include "server/tds_tokens.h"

namespace bm::server {

using data::ColumnInfo;
using data::ColumnType;
using data::DbError;
using data::Value;

namespace {

constexpr uint16_t kNullLength = 0xFFFF;
constexpr uint64_t kPlpNull = 0xFFFFFFFFFFFFFFFFull;
// One datetime tick is 1/300 second, so a day has 25,920,000 ticks.
constexpr uint32_t kTicksPerDay = 300u * 86400u;

// Powers of ten from 10^0 to 10^18, the largest power an int64_t holds.
const int64_t kPow10[] = {1LL,
                          10LL,
                          100LL,
                          1000LL,
                          10000LL,
                          100000LL,
                          1000000LL,
                          10000000LL,
                          100000000LL,
                          1000000000LL,
                          10000000000LL,
                          100000000000LL,
                          1000000000000LL,
                          10000000000000LL,
                          100000000000000LL,
                          1000000000000000LL,
                          10000000000000000LL,
                          100000000000000000LL,
                          1000000000000000000LL};

// Always throws, showing the value as text and marking the error as a value problem.
[[noreturn]] void conversion_failed(const Value& v, const char* type) {
  throw DbError("Conversion failed when converting the value '" + data::to_text(v) + "' to data type " + type +
                    ".",
                DbError::Kind::ValueProblem);
}

// Days from 1900-01-01 to a date (proleptic Gregorian), and back.
int32_t days_since_1900(int y, int m, int d) {
  // Counts days from 1970-01-01 using years that start in March, so a leap day falls at a year's
  // end. Subtracting the count for 1900-01-01 gives 1 for 1900-01-02 and -1 for 1899-12-31.
  auto civil = [](int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  return static_cast<int32_t>(civil(y, m, d) - civil(1900, 1, 1));
}

data::Date date_from_days(int64_t days) {
  // The civil calendar counted from 1970-01-01 (day -25567 is 1900-01-01), shifted to 0000-03-01.
  const int64_t z = days - 25567 + 719468;
  // Eras of 400 years (146097 days) use floor division, so negative day counts land in the right
  // era. Example: day 0 gives 1900-01-01.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Doubles truncate toward zero and must be below 9.2e18 in size; NaN fails that test too. Decimals
// drop their fraction, also toward zero. A blank string reads as 0, and any other string must be
// wholly a base-10 integer within range.
std::optional<int64_t> as_int(const Value& v) {
  if (auto i = std::get_if<int64_t>(&v)) return *i;
  if (auto d = std::get_if<double>(&v)) {
    if (!(std::fabs(*d) < 9.2e18)) return std::nullopt;
    return static_cast<int64_t>(*d);
  }
  if (auto d = std::get_if<data::Decimal>(&v)) return d->units / kPow10[std::min(d->scale, 18)];
  if (auto s = std::get_if<std::string>(&v)) {
    std::string t = trimmed(*s);
    if (t.empty()) return int64_t{0};
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(t.c_str(), &end, 10);
    if (errno == 0 && end && *end == '\0') return n;
  }
  return std::nullopt;
}

// Unlike as_int, a blank string gives no value here; any other string must parse as a whole.
std::optional<double> as_double(const Value& v) {
  if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto d = std::get_if<data::Decimal>(&v)) return data::to_double(*d);
  if (auto s = std::get_if<std::string>(&v)) {
    std::string t = trimmed(*s);
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    if (!t.empty() && end && *end == '\0') return d;
  }
  return std::nullopt;
}

// The value as units of 10^-scale, rounded half away from zero.
std::optional<int64_t> as_units(const Value& v, int scale) {
  data::Decimal d;
  if (auto i = std::get_if<int64_t>(&v)) {
    d = {*i, 0};
  } else if (auto x = std::get_if<data::Decimal>(&v)) {
    d = *x;
  } else if (auto f = std::get_if<double>(&v)) {
    // Doubles are scaled by 10^scale and rounded half away from zero; a magnitude of 9.2e18 or
    // more, or NaN, gives no value.
    double u = std::round(*f * std::pow(10.0, scale));
    if (!(std::fabs(u) < 9.2e18)) return std::nullopt;
    return static_cast<int64_t>(u);
  } else if (auto s = std::get_if<std::string>(&v)) {
    auto p = data::parse_decimal(*s);
    if (!p) return std::nullopt;
    d = *p;
  } else {
    return std::nullopt;
  }
  // Example with scale 2: 12.345 (units 12345, scale 3) divides by 10 into 1234 with remainder 5,
  // which rounds up to 1235; -12.345 gives -1235. A value with fewer decimals is multiplied up
  // instead, and a product past INT64_MAX gives no value.
  if (d.scale < 0 || d.scale > 18) return std::nullopt;
  if (d.scale > scale) {
    int64_t div = kPow10[d.scale - scale];
    int64_t q = d.units / div, r = d.units % div;
    if (2 * (r < 0 ? -r : r) >= div) q += d.units < 0 ? -1 : 1;
    return q;
  }
  int64_t mul = kPow10[scale - d.scale];
  if (d.units != 0 && std::llabs(d.units) > INT64_MAX / mul) return std::nullopt;
  return d.units * mul;
}

// A date alone gets midnight, and a time alone gets 1900-01-01; strings are parsed after trimming.
std::optional<data::Timestamp> as_timestamp(const Value& v) {
  if (auto t = std::get_if<data::Timestamp>(&v)) return *t;
  if (auto d = std::get_if<data::Date>(&v)) return data::Timestamp{*d, {}};
  if (auto t = std::get_if<data::Time>(&v)) return data::Timestamp{{1900, 1, 1}, *t};
  if (auto s = std::get_if<std::string>(&v)) return data::parse_timestamp(trimmed(*s));
  return std::nullopt;
}

// Values that are neither bytes nor strings go as their text form.
std::string as_bytes(const Value& v) {
  if (auto b = std::get_if<data::Bytes>(&v)) return b->data;
  if (auto s = std::get_if<std::string>(&v)) return *s;
  return data::to_text(v);
}

// At most `limit` bytes of GBK text, never cutting a double-byte character.
std::string cut_gbk(const std::string& s, size_t limit) {
  if (s.size() <= limit) return s;
  size_t i = 0;
  while (i < s.size()) {
    // Any byte from 0x81 up is taken as a lead byte with one trail byte. Example: with limit 3,
    // "a" followed by two double-byte characters keeps "a" and the first character, 3 bytes.
    size_t n = static_cast<uint8_t>(s[i]) >= 0x81 ? 2 : 1;
    if (i + n > limit) break;
    i += n;
  }
  return s.substr(0, i);
}

std::string cut_utf16(const std::string& s, size_t limit) {
  if (s.size() <= limit) return s;
  // Rounds the limit down to whole UTF-16 units, so 5 becomes 4; if the last unit kept is a high
  // surrogate, it is dropped too.
  size_t n = limit & ~size_t{1};
  // Never keep half of a surrogate pair.
  if (n >= 2) {
    unsigned last = static_cast<uint8_t>(s[n - 2]) | static_cast<uint8_t>(s[n - 1]) << 8;
    if (last >= 0xD800 && last < 0xDC00) n -= 2;
  }
  return s.substr(0, n);
}

// Gives the magnitude bytes for a decimal of this precision; the wire length adds one sign byte.
int decimal_bytes(int precision) { return precision <= 9 ? 4 : precision <= 19 ? 8 : precision <= 28 ? 12 : 16; }

// Non-null text, ntext and image values are preceded by a length byte of 16, a 16-byte text
// pointer and eight zero bytes.
void write_text_pointer(Writer& w) {
  w.u8(16);
  w.bytes(std::string(16, '\x01'));
  w.bytes(std::string(8, '\0'));
}

}  // namespace

// Converts the whole string when it can. Otherwise each UTF-8 sequence, sized from its lead byte,
// is converted alone, and one with no GBK form becomes "?". A byte that cannot start a sequence is
// taken as one byte.
std::string to_gbk_lossy(const std::string& utf8) {
  if (auto whole = data::utf8_to_gbk(utf8)) return *whole;
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<uint8_t>(utf8[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    auto one = data::utf8_to_gbk(utf8.substr(i, n));
    out += one ? *one : std::string("?");
    i += n;
  }
  return out;
}

void datetime_parts(const data::Timestamp& ts, int32_t& days, uint32_t& ticks) {
  days = days_since_1900(ts.date.year, ts.date.month, ts.date.day);
  // Fractions in ten-thousandths become ticks rounded to the nearest: 0.5 s (5000) gives (15000 +
  // 50) / 100 = 150 ticks.
  int64_t t = (int64_t{ts.time.hour} * 3600 + ts.time.minute * 60 + ts.time.second) * 300 +
              (int64_t{ts.time.fraction} * 3 + 50) / 100;
  // Rounding just before midnight can reach a whole day, which carries into the next date.
  if (t >= kTicksPerDay) {
    ++days;
    t -= kTicksPerDay;
  }
  ticks = static_cast<uint32_t>(t);
}

data::Timestamp datetime_from_parts(int32_t days, uint32_t ticks) {
  data::Timestamp ts;
  ts.date = date_from_days(days);
  // Ticks become whole seconds here and milliseconds below. Example: one leftover tick gives (1000
  // + 150) / 300 = 3 ms, stored as 30.
  uint32_t secs = ticks / 300;
  ts.time.hour = static_cast<int>(secs / 3600);
  ts.time.minute = static_cast<int>(secs / 60 % 60);
  ts.time.second = static_cast<int>(secs % 60);
  // Milliseconds as SQL Server shows them (.000, .003, .007), in ten-thousandths.
  ts.time.fraction = static_cast<int>((ticks % 300 * 1000 + 150) / 300 * 10);
  return ts;
}

// Chooses a wire type from the driver's column description. `first`, the first row's value or
// null, is used only to refine a decimal's scale. Kinds not listed go as nvarchar of 8000 bytes.
WireColumn wire_column(const ColumnInfo& c, const Value* first) {
  WireColumn w;
  w.name = c.name;
  w.nullable = c.nullable;
  w.identity = c.identity;
  switch (c.type) {
    case ColumnType::Integer:
      w.type = kIntN;
      w.length = c.bits == 16 ? 2 : c.bits == 32 ? 4 : 8;
      break;
    case ColumnType::Decimal: {
      w.type = kDecimalN;
      int precision = c.precision > 0 && c.precision <= 38 ? c.precision : 38;
      int scale = c.scale;
      // Without a declared precision a decimal goes as precision 38 with its first value's scale,
      // and the scale is clamped to 0..18. Example: a first value of 1.25 gives decimal(38,2) with
      // 17 bytes, 16 plus the sign byte.
      if (c.precision <= 0 && first)
        if (auto d = std::get_if<data::Decimal>(first)) scale = d->scale;
      w.precision = static_cast<uint8_t>(precision);
      w.scale = static_cast<uint8_t>(std::clamp(scale, 0, std::min(precision, 18)));
      w.length = static_cast<uint32_t>(decimal_bytes(precision) + 1);
      break;
    }
    case ColumnType::Float:
      w.type = kFloatN;
      w.length = 8;
      break;
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::Timestamp:
      w.type = kDateTimeN;
      w.length = 8;
      break;
    case ColumnType::Text:
      // A byte length up to 8000 gives GBK varchar. Otherwise a character length up to 4000 gives
      // nvarchar at two bytes a character, and a longer or unknown length gives nvarchar of 8000
      // bytes.
      if (c.byte_length > 0 && c.byte_length <= 8000) {
        w.type = kBigVarChar;
        w.length = static_cast<uint32_t>(c.byte_length);
      } else if (c.char_length > 0 && c.char_length <= 4000) {
        w.type = kNVarChar;
        w.length = static_cast<uint32_t>(c.char_length * 2);
      } else {
        w.type = kNVarChar;
        w.length = 8000;
      }
      break;
    case ColumnType::TextBlob:
      w.type = kNText;
      w.length = 0x7FFFFFFE;
      break;
    case ColumnType::BinaryBlob:
      if (c.byte_length > 0 && c.byte_length <= 8000) {
        w.type = kBigVarBinary;
        w.length = static_cast<uint32_t>(c.byte_length);
      } else {
        w.type = kImage;
        w.length = 0x7FFFFFFF;
      }
      break;
    default:
      w.type = kNVarChar;
      w.length = 8000;
      break;
  }
  return w;
}

WireColumn declared_wire_column(const std::string& type, int length, const ColumnInfo& c, const Value* first) {
  WireColumn w = wire_column(c, first);
  auto fixed = [&](uint8_t t, uint32_t bytes) {
    w.type = t;
    w.length = bytes;
  };
  const bool limited = length > 0 && length <= 8000;
  // An undeclared column whose first value is an integer within int range goes as a 4-byte int.
  if (type.empty()) {
    if (first)
      if (auto i = std::get_if<int64_t>(first); i && *i >= INT32_MIN && *i <= INT32_MAX) fixed(kIntN, 4);
  } else if (type == "bit") {
    fixed(kBitN, 1);
  } else if (type == "tinyint") {
    fixed(kIntN, 1);
  } else if (type == "smallint") {
    fixed(kIntN, 2);
  } else if (type == "int") {
    fixed(kIntN, 4);
  } else if (type == "bigint") {
    fixed(kIntN, 8);
  } else if (type == "money") {
    fixed(kMoneyN, 8);
  } else if (type == "smallmoney") {
    fixed(kMoneyN, 4);
  } else if (type == "real") {
    fixed(kFloatN, 4);
  } else if (type == "float") {
    fixed(kFloatN, 8);
  } else if (type == "datetime") {
    fixed(kDateTimeN, 8);
  } else if (type == "smalldatetime") {
    fixed(kDateTimeN, 4);
  } else if ((type == "char" || type == "varchar") && limited) {
    fixed(type == "char" ? kBigChar : kBigVarChar, static_cast<uint32_t>(length));
  } else if ((type == "nchar" || type == "nvarchar") && length > 0 && length <= 4000) {
    fixed(type == "nchar" ? kNChar : kNVarChar, static_cast<uint32_t>(length * 2));
  } else if ((type == "binary" || type == "varbinary") && limited) {
    fixed(type == "binary" ? kBigBinary : kBigVarBinary, static_cast<uint32_t>(length));
  } else if (type == "text") {
    fixed(kText, 0x7FFFFFFF);
  } else if (type == "image") {
    fixed(kImage, 0x7FFFFFFF);
  }
  return w;
}

// Writes the type byte and that type's parameters. Fixed-size nullable types get one length byte,
// decimals get length, precision and scale, character and binary types a two-byte length, and
// large objects four bytes. Character types add the collation, and any other type writes only its
// type byte.
void write_type_info(Writer& w, const WireColumn& c) {
  w.u8(c.type);
  switch (c.type) {
    case kIntN:
    case kFloatN:
    case kDateTimeN:
    case kMoneyN:
    case kBitN: w.u8(c.length); break;
    case kDecimalN:
    case kNumericN:
      w.u8(c.length);
      w.u8(c.precision);
      w.u8(c.scale);
      break;
    case kBigVarChar:
    case kBigChar:
    case kNVarChar:
    case kNChar:
      w.u16(c.length);
      w.bytes(collation_bytes());
      break;
    case kBigVarBinary:
    case kBigBinary: w.u16(c.length); break;
    case kText:
    case kNText:
      w.u32(c.length);
      w.bytes(collation_bytes());
      break;
    case kImage: w.u32(c.length); break;
    default: break;
  }
}

// The user type field takes four bytes from TDS 7.2 and two before; the flags mark nullability and
// identity, with 0x08 always set.
void write_colmetadata(Writer& w, const std::vector<WireColumn>& cols, uint32_t tds_version) {
  w.u8(kColMetadata);
  w.u16(static_cast<unsigned>(cols.size()));
  for (const WireColumn& c : cols) {
    if (tds_version >= kTds72) {
      w.u32(0);
    } else {
      w.u16(0);
    }
    unsigned flags = (c.nullable ? 0x01 : 0) | 0x08 /* updateable: unknown */ | (c.identity ? 0x10 : 0);
    if (c.type == kBigVarChar || c.type == kNVarChar || c.type == kNText || c.type == kText) flags |= 0x00;
    w.u16(flags);
    write_type_info(w, c);
    if (c.type == kText || c.type == kNText || c.type == kImage) {
      // The table a large-object column comes from (its parts); none is named here.
      if (tds_version >= kTds72) {
        w.u8(0);
      } else {
        w.u16(0);
      }
    }
    w.b_varchar(c.name);
  }
}

// Writes one value in the layout write_type_info announced. NULL becomes a zero length byte for
// fixed-size and large-object types and 0xFFFF for two-byte-length types. A value that cannot
// convert, or an integer out of range, throws DbError.
void write_value(Writer& w, const WireColumn& c, const Value& v) {
  const bool null = data::is_null(v);
  switch (c.type) {
    case kIntN: {
      if (null) return w.u8(0);
      auto i = as_int(v);
      const char* type = c.length == 8 ? "bigint" : c.length == 4 ? "int" : c.length == 2 ? "smallint" : "tinyint";
      if (!i) conversion_failed(v, type);
      // Example: a 2-byte column given 40000 throws an overflow error, and a 1-byte column takes
      // only 0..255.
      const int64_t low = c.length == 1 ? 0 : c.length == 2 ? INT16_MIN : c.length == 4 ? INT32_MIN : INT64_MIN;
      const int64_t high = c.length == 1 ? 255 : c.length == 2 ? INT16_MAX : c.length == 4 ? INT32_MAX : INT64_MAX;
      if (*i < low || *i > high) throw DbError("Arithmetic overflow error converting expression to data type " + std::string(type) + ".");
      w.u8(c.length);
      if (c.length == 1) w.u8(static_cast<uint8_t>(*i));
      else if (c.length == 2) w.u16(static_cast<uint16_t>(*i));
      else if (c.length == 4) w.u32(static_cast<uint32_t>(*i));
      else w.u64(static_cast<uint64_t>(*i));
      return;
    }
    case kBitN: {
      if (null) return w.u8(0);
      auto i = as_int(v);
      if (!i) conversion_failed(v, "bit");
      w.u8(1);
      w.u8(*i != 0 ? 1 : 0);
      return;
    }
    case kFloatN: {
      if (null) return w.u8(0);
      auto d = as_double(v);
      if (!d) conversion_failed(v, c.length == 4 ? "real" : "float");
      w.u8(static_cast<uint8_t>(c.length));
      if (c.length == 4) {
        float f = static_cast<float>(*d);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        w.u32(bits);
      } else {
        uint64_t bits;
        std::memcpy(&bits, &*d, sizeof bits);
        w.u64(bits);
      }
      return;
    }
    case kMoneyN: {
      // Ten-thousandths: money as its high and then its low 32 bits, smallmoney as 32 bits.
      if (null) return w.u8(0);
      // Example: 1.5 becomes 15000 units, sent as high word 0 and low word 15000.
      auto u = as_units(v, 4);
      if (!u || (c.length == 4 && (*u < INT32_MIN || *u > INT32_MAX)))
        conversion_failed(v, c.length == 4 ? "smallmoney" : "money");
      w.u8(static_cast<uint8_t>(c.length));
      if (c.length == 4) {
        w.u32(static_cast<uint32_t>(*u));
      } else {
        auto bits = static_cast<uint64_t>(*u);
        w.u32(static_cast<uint32_t>(bits >> 32));
        w.u32(static_cast<uint32_t>(bits));
      }
      return;
    }
    case kDecimalN:
    case kNumericN: {
      if (null) return w.u8(0);
      auto u = as_units(v, c.scale);
      if (!u) conversion_failed(v, "numeric");
      // The sign byte is 1 for positive and zero values and 0 for negative ones, followed by the
      // magnitude in 4 or 8 bytes with zero bytes up to n. Example: 12.34 in decimal(10,2) is 1234
      // units sent with length 9.
      int n = decimal_bytes(c.precision);
      w.u8(static_cast<unsigned>(n + 1));
      w.u8(*u < 0 ? 0 : 1);
      uint64_t mag = *u < 0 ? 0 - static_cast<uint64_t>(*u) : static_cast<uint64_t>(*u);
      if (n == 4) {
        w.u32(static_cast<uint32_t>(mag));
      } else {
        w.u64(mag);
        for (int k = 8; k < n; ++k) w.u8(0);
      }
      return;
    }
    case kDateTimeN: {
      if (null) return w.u8(0);
      auto ts = as_timestamp(v);
      if (!ts) conversion_failed(v, "datetime");
      int32_t days;
      uint32_t ticks;
      datetime_parts(*ts, days, ticks);
      if (c.length == 4) {
        // smalldatetime: days since 1900 and minutes of the day (the value is stored rounded).
        uint32_t minutes = ticks / (300 * 60);
        // smalldatetime holds only days 0 through 65535 after 1900; other dates fail conversion.
        if (days < 0 || days > 0xFFFF) conversion_failed(v, "smalldatetime");
        w.u8(4);
        w.u16(static_cast<uint16_t>(days));
        w.u16(static_cast<uint16_t>(minutes));
        return;
      }
      w.u8(8);
      w.u32(static_cast<uint32_t>(days));
      w.u32(ticks);
      return;
    }
    case kBigVarChar:
    case kBigChar: {
      if (null) return w.u16(kNullLength);
      // Text is converted to GBK, with unmappable characters as "?", and cut to the column's byte
      // length without splitting a character.
      std::string b = cut_gbk(to_gbk_lossy(data::to_text(v)), c.length);
      w.u16(static_cast<unsigned>(b.size()));
      w.bytes(b);
      return;
    }
    case kNVarChar:
    case kNChar: {
      if (null) return w.u16(kNullLength);
      // Text becomes UTF-16LE and is cut to the column's byte length without splitting a surrogate
      // pair.
      std::string b = cut_utf16(utf8_to_utf16le(data::to_text(v)), c.length);
      w.u16(static_cast<unsigned>(b.size()));
      w.bytes(b);
      return;
    }
    case kBigVarBinary:
    case kBigBinary: {
      if (null) return w.u16(kNullLength);
      std::string b = as_bytes(v).substr(0, c.length);
      w.u16(static_cast<unsigned>(b.size()));
      w.bytes(b);
      return;
    }
    case kText:
    case kNText:
    case kImage: {
      if (null) return w.u8(0);
      // Large objects are sent whole, never cut: image as raw bytes, ntext as UTF-16LE and text as
      // GBK.
      std::string b = c.type == kImage ? as_bytes(v)
                      : c.type == kNText ? utf8_to_utf16le(data::to_text(v))
                                         : to_gbk_lossy(data::to_text(v));
      write_text_pointer(w);
      w.u32(static_cast<uint32_t>(b.size()));
      w.bytes(b);
      return;
    }
    default: throw DbError("A result column of a type this server cannot send.");
  }
}

// Values missing from the end of a row are written as Value{}, which read_typed_value also returns
// for NULL.
void write_row(Writer& w, const std::vector<WireColumn>& cols, const std::vector<Value>& row) {
  w.u8(kRow);
  for (size_t i = 0; i < cols.size(); ++i) write_value(w, cols[i], i < row.size() ? row[i] : Value{});
}

// ---- parameters ----

namespace {

// Holds one parameter's type description: the type byte, declared length, precision and scale,
// whether the value comes in PLP chunks, and the five collation bytes of character types.
struct TypeInfo {
  uint8_t type = 0;
  uint32_t length = 0;
  uint8_t precision = 0, scale = 0;
  bool plp = false;
  std::string collation;
};

// A two-byte length of 0xFFFF marks a max type sent as PLP. An unknown type throws DbError, not
// ProtocolError, so it fails the request rather than the connection.
TypeInfo read_type_info(Reader& r) {
  TypeInfo t;
  t.type = r.u8();
  switch (t.type) {
    case kNull:
    case kInt1:
    case kBit:
    case kInt2:
    case kInt4:
    case kInt8:
    case kDateTime4:
    case kFloat4:
    case kMoney:
    case kDateTime:
    case kFloat8:
    case kMoney4:
    case kDateN: break;
    case kIntN:
    case kBitN:
    case kFloatN:
    case kMoneyN:
    case kDateTimeN:
    case kGuid: t.length = r.u8(); break;
    case kTimeN:
    case kDateTime2N:
    case kDateTimeOffsetN: t.scale = r.u8(); break;
    case kDecimalN:
    case kNumericN:
      t.length = r.u8();
      t.precision = r.u8();
      t.scale = r.u8();
      break;
    case kBigVarChar:
    case kBigChar:
    case kNVarChar:
    case kNChar:
      t.length = r.u16();
      t.plp = t.length == 0xFFFF;
      t.collation = r.bytes(5);
      break;
    case kBigVarBinary:
    case kBigBinary:
      t.length = r.u16();
      t.plp = t.length == 0xFFFF;
      break;
    case kVarChar:
    case kChar:
      t.length = r.u8();
      t.collation = r.bytes(5);  // never sent by 7.x clients without it
      break;
    case kVarBinary:
    case kBinary: t.length = r.u8(); break;
    case kText:
    case kNText:
      t.length = r.u32();
      t.collation = r.bytes(5);
      break;
    case kImage: t.length = r.u32(); break;
    default:
      throw DbError("A parameter of a type this server does not take (TDS type " + std::to_string(t.type) + ").");
  }
  return t;
}

// A PLP value (varchar(max) and the like): chunks until a zero-length one.
std::optional<std::string> read_plp(Reader& r) {
  // The total length is read only to spot the NULL marker; the value is the chunks joined up to a
  // zero-length one.
  uint64_t total = r.u64();
  if (total == kPlpNull) return std::nullopt;
  std::string out;
  for (;;) {
    uint32_t chunk = r.u32();
    if (chunk == 0) break;
    out += r.bytes(chunk);
  }
  return out;
}

// Text of a char/varchar/text parameter: code page 936 unless the collation says UTF-8.
std::string client_text(const std::string& bytes, const std::string& collation) {
  // The 0x04 flag of the fourth collation byte marks UTF-8 text, which passes through unchanged;
  // without a five-byte collation the bytes are read as GBK.
  bool utf8 = collation.size() == 5 && (static_cast<uint8_t>(collation[3]) & 0x04);
  return utf8 ? bytes : data::gbk_to_utf8(bytes);
}

Value read_fixed_int(Reader& r, size_t n) {
  switch (n) {
    // One byte is read unsigned and wider sizes are sign-extended; any other size is a
    // ProtocolError, which ends the connection.
    case 1: return int64_t{r.u8()};
    case 2: return int64_t{static_cast<int16_t>(r.u16())};
    case 4: return int64_t{static_cast<int32_t>(r.u32())};
    case 8: return static_cast<int64_t>(r.u64());
    default: throw ProtocolError("an integer parameter of " + std::to_string(n) + " bytes");
  }
}

Value read_money(Reader& r, size_t n) {
  int64_t units;
  if (n == 4) {
    units = static_cast<int32_t>(r.u32());
  } else if (n == 8) {
    // The high 32 bits come first. Units are ten-thousandths, so hi 0 and lo 15000 give 1.5000.
    uint64_t hi = r.u32(), lo = r.u32();
    units = static_cast<int64_t>(hi << 32 | lo);
  } else {
    throw ProtocolError("a money parameter of " + std::to_string(n) + " bytes");
  }
  return data::Decimal{units, 4};
}

Value read_float(Reader& r, size_t n) {
  if (n == 4) {
    uint32_t b = r.u32();
    float f;
    std::memcpy(&f, &b, 4);
    return static_cast<double>(f);
  }
  if (n == 8) {
    uint64_t b = r.u64();
    double d;
    std::memcpy(&d, &b, 8);
    return d;
  }
  throw ProtocolError("a float parameter of " + std::to_string(n) + " bytes");
}

Value read_datetime(Reader& r, size_t n) {
  if (n == 4) {
    uint16_t days = r.u16(), minutes = r.u16();
    // smalldatetime minutes become ticks at 60 × 300 ticks a minute.
    return datetime_from_parts(days, static_cast<uint32_t>(minutes) * 60 * 300);
  }
  if (n == 8) {
    auto days = static_cast<int32_t>(r.u32());
    uint32_t ticks = r.u32();
    // The ticks must fall within one day.
    if (ticks >= kTicksPerDay) throw ProtocolError("a datetime past the end of its day");
    return datetime_from_parts(days, ticks);
  }
  throw ProtocolError("a datetime parameter of " + std::to_string(n) + " bytes");
}

// time(n) as units of 10^-scale seconds in 3 to 5 bytes; date as days since 0001-01-01.
data::Time read_time(Reader& r, uint8_t scale) {
  if (scale > 7) throw ProtocolError("a time scale above 7");
  // Scales 0-2 use 3 bytes, 3-4 use 4 and 5-7 use 5, read low byte first.
  size_t n = scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
  uint64_t units = 0;
  for (size_t k = 0; k < n; ++k) units |= static_cast<uint64_t>(r.u8()) << (8 * k);
  // To ten-thousandths of a second.
  uint64_t tenk = scale >= 4 ? (units + kPow10[scale - 4] / 2) / kPow10[scale - 4] : units * kPow10[4 - scale];
  data::Time t;
  uint64_t secs = tenk / 10000;
  if (secs >= 86400) throw ProtocolError("a time past the end of its day");
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  t.fraction = static_cast<int>(tenk % 10000);
  return t;
}

data::Date read_date(Reader& r) {
  // Three bytes, low byte first.
  uint32_t days = r.u8() | r.u8() << 8 | r.u8() << 16;
  // 0001-01-01 is 693595 days before 1900-01-01.
  return date_from_days(static_cast<int64_t>(days) - 693595);
}

Value read_decimal(Reader& r, size_t n, uint8_t scale) {
  // FreeTDS sends as few bytes as the precision needs (Sybase's sizes), not 5, 9, 13 or 17.
  if (n < 2 || n > 17) throw ProtocolError("a decimal parameter of " + std::to_string(n) + " bytes");
  // n counts the sign byte, and a first byte of 1 means positive. Only the low eight magnitude
  // bytes may be non-zero, and the magnitude may reach 2^63 only when negative, so the value fits
  // an int64_t; a scale beyond 18 is also refused.
  bool positive = r.u8() == 1;
  uint64_t lo = 0;
  bool too_big = false;
  for (size_t k = 0; k + 1 < n; ++k) {
    uint8_t b = r.u8();
    if (k < 8) lo |= static_cast<uint64_t>(b) << (8 * k);
    else if (b) too_big = true;
  }
  const uint64_t limit = positive ? static_cast<uint64_t>(INT64_MAX) : static_cast<uint64_t>(INT64_MAX) + 1;
  if (too_big || lo > limit || scale > 18)
    throw DbError("Arithmetic overflow: a decimal parameter beyond the 64-bit range.", DbError::Kind::ValueProblem);
  return data::Decimal{positive ? static_cast<int64_t>(lo) : static_cast<int64_t>(0 - lo), scale};
}

}  // namespace

// Fixed-size types carry no length and are read directly. After them come PLP values, then large
// objects with a four-byte length (0xFFFFFFFF is NULL), then character and binary types with a
// two-byte length (0xFFFF is NULL), and last the types with a one-byte length, where zero is NULL.
// Character types become UTF-8 text and binary ones Bytes.
Value read_typed_value(Reader& r, uint32_t tds_version) {
  TypeInfo t = read_type_info(r);
  switch (t.type) {
    case kNull: return Value{};
    case kInt1: return read_fixed_int(r, 1);
    case kBit: return int64_t{r.u8() ? 1 : 0};
    case kInt2: return read_fixed_int(r, 2);
    case kInt4: return read_fixed_int(r, 4);
    case kInt8: return read_fixed_int(r, 8);
    case kFloat4: return read_float(r, 4);
    case kFloat8: return read_float(r, 8);
    case kMoney: return read_money(r, 8);
    case kMoney4: return read_money(r, 4);
    case kDateTime: return read_datetime(r, 8);
    case kDateTime4: return read_datetime(r, 4);
    default: break;
  }
  if (t.plp) {
    auto b = read_plp(r);
    if (!b) return Value{};
    if (t.type == kNVarChar || t.type == kNChar) return utf16le_to_utf8(*b);
    if (t.type == kBigVarChar || t.type == kBigChar) return client_text(*b, t.collation);
    return data::Bytes{*b};
  }
  if (t.type == kText || t.type == kNText || t.type == kImage) {
    uint32_t n = r.u32();
    if (n == 0xFFFFFFFF) return Value{};
    std::string b = r.bytes(n);
    if (t.type == kNText) return utf16le_to_utf8(b);
    if (t.type == kText) return client_text(b, t.collation);
    return data::Bytes{b};
  }
  if (t.type == kBigVarChar || t.type == kBigChar || t.type == kNVarChar || t.type == kNChar ||
      t.type == kBigVarBinary || t.type == kBigBinary) {
    uint16_t n = r.u16();
    if (n == kNullLength) return Value{};
    std::string b = r.bytes(n);
    if (t.type == kNVarChar || t.type == kNChar) return utf16le_to_utf8(b);
    if (t.type == kBigVarChar || t.type == kBigChar) return client_text(b, t.collation);
    return data::Bytes{b};
  }
  // The rest carry a one-byte length; zero is NULL.
  size_t n = r.u8();
  if (n == 0) return Value{};
  switch (t.type) {
    case kIntN: return read_fixed_int(r, n);
    case kBitN: return int64_t{r.u8() ? 1 : 0};
    case kFloatN: return read_float(r, n);
    case kMoneyN: return read_money(r, n);
    case kDateTimeN: return read_datetime(r, n);
    case kDecimalN:
    case kNumericN: return read_decimal(r, n, t.scale);
    case kVarChar:
    case kChar: return client_text(r.bytes(n), t.collation);
    case kVarBinary:
    case kBinary: return data::Bytes{r.bytes(n)};
    // A GUID is passed on as its raw bytes.
    case kGuid: {
      std::string g = r.bytes(n);
      return data::Bytes{g};
    }
    case kDateN: {
      (void)n;
      return data::Date(read_date(r));
    }
    case kTimeN: return read_time(r, t.scale);
    case kDateTime2N: {
      // A datetime2 value is the time at its scale followed by the date.
      data::Time tm = read_time(r, t.scale);
      data::Date d = read_date(r);
      return data::Timestamp{d, tm};
    }
    default:
      (void)tds_version;
      throw DbError("A parameter of a type this server does not take (TDS type " + std::to_string(t.type) + ").");
  }
}

}  // namespace bm::server
