/*
 * Encodes and decodes the wire bodies. A Writer appends values, rows, column descriptions, errors
 * and tables field by field, and a Reader reads them back in exactly the same order, so each
 * Writer method and its Reader counterpart must change together. Each value starts with a one-byte
 * Tag. Texts and byte strings carry a u32 length, and lists carry a u32 count before their items.
 * A Reader throws DbError when the body runs out or a tag is unknown.
 */
#include "data/drivers/source_reader/reader_wire.h"

namespace bm::data::source_reader {

namespace {
// The tag numbers are what travel and Reader::value switches on them, so the order here fixes the
// format.
enum Tag : uint8_t { kNull, kInt, kFloat, kDecimal, kText, kDate, kTime, kTimestamp, kBytes };

// Years travel as u32 and come back through int32_t, so a negative year round-trips by two's
// complement; month and day take one byte each.
void put_date(Writer& w, const Date& d) {
  w.u32(static_cast<uint32_t>(d.year));
  w.u8(static_cast<uint8_t>(d.month));
  w.u8(static_cast<uint8_t>(d.day));
}
void put_time(Writer& w, const Time& t) {
  w.u8(static_cast<uint8_t>(t.hour));
  w.u8(static_cast<uint8_t>(t.minute));
  w.u8(static_cast<uint8_t>(t.second));
  w.u32(static_cast<uint32_t>(t.fraction));
}
Date get_date(Reader& r) {
  Date d;
  d.year = static_cast<int32_t>(r.u32());
  d.month = r.u8();
  d.day = r.u8();
  return d;
}
Time get_time(Reader& r) {
  Time t;
  t.hour = r.u8();
  t.minute = r.u8();
  t.second = r.u8();
  t.fraction = static_cast<int32_t>(r.u32());
  return t;
}
}  // namespace

// The case numbers are the positions of the alternatives in Value and must follow its order; each
// case writes its tag, then the payload that Reader::value expects for that tag.
void Writer::value(const Value& v) {
  switch (v.index()) {
    case 0: u8(kNull); break;
    case 1: u8(kInt); i64(std::get<int64_t>(v)); break;
    case 2: u8(kFloat); f64(std::get<double>(v)); break;
    case 3: {
      const auto& d = std::get<Decimal>(v);
      u8(kDecimal);
      i64(d.units);
      u32(static_cast<uint32_t>(d.scale));
      break;
    }
    case 4: u8(kText); text(std::get<std::string>(v)); break;
    case 5: u8(kDate); put_date(*this, std::get<Date>(v)); break;
    case 6: u8(kTime); put_time(*this, std::get<Time>(v)); break;
    case 7: {
      const auto& ts = std::get<Timestamp>(v);
      u8(kTimestamp);
      put_date(*this, ts.date);
      put_time(*this, ts.time);
      break;
    }
    case 8: u8(kBytes); text(std::get<Bytes>(v).data); break;
  }
}

void Writer::values(const std::vector<Value>& row) {
  u32(static_cast<uint32_t>(row.size()));
  for (const auto& v : row) value(v);
}

// Five booleans share one byte: nullable 1, has_default 2, identity 4, computed 8, array 16, so a
// nullable identity column writes 5.
void Writer::column(const ColumnInfo& c) {
  text(c.name);
  u8(static_cast<uint8_t>(c.type));
  u32(static_cast<uint32_t>(c.bits));
  u32(static_cast<uint32_t>(c.precision));
  u32(static_cast<uint32_t>(c.scale));
  u32(static_cast<uint32_t>(c.char_length));
  u32(static_cast<uint32_t>(c.byte_length));
  u8(static_cast<uint8_t>((c.nullable ? 1 : 0) | (c.has_default ? 2 : 0) | (c.identity ? 4 : 0) | (c.computed ? 8 : 0) |
                          (c.array ? 16 : 0)));
  u32(static_cast<uint32_t>(c.earliest_year));
  u32(static_cast<uint32_t>(c.time_ticks));
}

void Writer::columns(const std::vector<ColumnInfo>& cols) {
  u32(static_cast<uint32_t>(cols.size()));
  for (const auto& c : cols) column(c);
}

// Only the database text and the context lines travel, not the composed full text; Reader::error
// rebuilds that text with add_context.
void Writer::error(const DbError& e) {
  text(e.text());
  u8(static_cast<uint8_t>(e.kind()));
  i64(e.native_code());
  text(e.sqlstate());
  u32(static_cast<uint32_t>(e.context().size()));
  for (const auto& line : e.context()) text(line);
}

void Writer::table(const TableInfo& t) {
  text(t.name);
  columns(t.columns);
  u32(static_cast<uint32_t>(t.primary_key.size()));
  for (const auto& k : t.primary_key) text(k);
}

const char* Reader::take(size_t n) {
  // The remaining length is checked before advancing, so a short body throws instead of reading
  // past the end; a default-built Reader has no bytes and throws on any nonzero take.
  if (static_cast<size_t>(end_ - p_) < n) throw DbError("The source reader's answer ended early");
  const char* p = p_;
  p_ += n;
  return p;
}

Value Reader::value() {
  switch (u8()) {
    case kNull: return Value{};
    case kInt: return i64();
    case kFloat: return f64();
    case kDecimal: {
      Decimal d;
      d.units = i64();
      d.scale = static_cast<int32_t>(u32());
      return d;
    }
    case kText: return text();
    case kDate: return get_date(*this);
    case kTime: return get_time(*this);
    case kTimestamp: {
      Timestamp ts;
      ts.date = get_date(*this);
      ts.time = get_time(*this);
      return ts;
    }
    case kBytes: return Bytes{text()};
    default: throw DbError("The source reader sent a value of an unknown kind");
  }
}

// Resizes the caller's row to the sent count, so a vector reused across rows also drops stale
// trailing values.
void Reader::values(std::vector<Value>& row) {
  uint32_t n = u32();
  row.resize(n);
  for (uint32_t i = 0; i < n; ++i) row[i] = value();
}

ColumnInfo Reader::column() {
  ColumnInfo c;
  c.name = text();
  c.type = static_cast<ColumnType>(u8());
  c.bits = static_cast<int>(u32());
  c.precision = static_cast<int>(u32());
  c.scale = static_cast<int>(u32());
  c.char_length = static_cast<int>(u32());
  c.byte_length = static_cast<int>(u32());
  uint8_t flags = u8();
  c.nullable = flags & 1;
  c.has_default = flags & 2;
  c.identity = flags & 4;
  c.computed = flags & 8;
  c.array = flags & 16;
  c.earliest_year = static_cast<int>(u32());
  c.time_ticks = static_cast<int>(u32());
  return c;
}

std::vector<ColumnInfo> Reader::columns() {
  std::vector<ColumnInfo> cols(u32());
  for (auto& c : cols) c = column();
  return cols;
}

// Each field is read in its own statement because every read advances the cursor, and function
// arguments have no fixed evaluation order.
DbError Reader::error() {
  std::string text_ = text();
  auto kind = static_cast<DbError::Kind>(u8());
  long native = static_cast<long>(i64());
  std::string sqlstate = text();
  DbError e(text_, kind, native, sqlstate);
  uint32_t n = u32();
  for (uint32_t i = 0; i < n; ++i) e.add_context(text());
  return e;
}

TableInfo Reader::table() {
  TableInfo t;
  t.name = text();
  t.columns = columns();
  uint32_t n = u32();
  for (uint32_t i = 0; i < n; ++i) t.primary_key.push_back(text());
  return t;
}

}  // namespace bm::data::source_reader
