// Values on the wire: how a result column is described (COLMETADATA) and its values written
// (ROW), and how a parameter's type and value are read from an RPC request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/driver.h"
#include "server/tds_bytes.h"

namespace bm::server {

enum TdsType : uint8_t {
  kNull = 0x1F,
  kImage = 0x22,
  kText = 0x23,
  kGuid = 0x24,
  kVarBinary = 0x25,
  kIntN = 0x26,
  kVarChar = 0x27,
  kBinary = 0x2D,
  kChar = 0x2F,
  kInt1 = 0x30,
  kBit = 0x32,
  kInt2 = 0x34,
  kInt4 = 0x38,
  kDateTime4 = 0x3A,
  kFloat4 = 0x3B,
  kMoney = 0x3C,
  kDateTime = 0x3D,
  kFloat8 = 0x3E,
  kNText = 0x63,
  kBitN = 0x68,
  kDecimalN = 0x6A,
  kNumericN = 0x6C,
  kFloatN = 0x6D,
  kMoneyN = 0x6E,
  kDateTimeN = 0x6F,
  kMoney4 = 0x7A,
  kInt8 = 0x7F,
  kDateN = 0x28,
  kTimeN = 0x29,
  kDateTime2N = 0x2A,
  kDateTimeOffsetN = 0x2B,
  kBigVarBinary = 0xA5,
  kBigVarChar = 0xA7,
  kBigBinary = 0xAD,
  kBigChar = 0xAF,
  kNVarChar = 0xE7,
  kNChar = 0xEF,
};

// One result column as the wire describes it.
struct WireColumn {
  std::string name;
  uint8_t type = kNVarChar;
  uint32_t length = 0;  // bytes: 1/2/4/8 for fixed kinds, the maximum for texts and binaries
  uint8_t precision = 0, scale = 0;
  bool nullable = true;
  bool identity = false;
};

// The wire form of a column; `first` (the first row's value, or null) settles what the
// column's declaration leaves open (a computed decimal's scale).
WireColumn wire_column(const data::ColumnInfo& c, const data::Value* first);
// The wire form of a column of a declared type ("money", "varchar" of 20, "smalldatetime"; see
// the stand-in's SqlType): the type SQL Server itself describes such a column with. An empty
// name (a computed column) falls back to wire_column(c, first), with a whole number that fits
// 32 bits sent as int, as SQL Server types COUNT(*), LEN() and integer literals.
WireColumn declared_wire_column(const std::string& type, int length, const data::ColumnInfo& c,
                                const data::Value* first);

void write_colmetadata(Writer& w, const std::vector<WireColumn>& cols, uint32_t tds_version);
// A ROW token. A value that the column's type cannot hold raises DbError.
void write_row(Writer& w, const std::vector<WireColumn>& cols, const std::vector<data::Value>& row);
// One value in the column's wire form (also used for output parameters).
void write_value(Writer& w, const WireColumn& c, const data::Value& v);
// TYPE_INFO of a column.
void write_type_info(Writer& w, const WireColumn& c);

// Reads TYPE_INFO and then the value that follows it (RPC parameters). A type this server does
// not take raises DbError; a malformed one ProtocolError.
data::Value read_typed_value(Reader& r, uint32_t tds_version);

// Text to code page 936 for a char/varchar value; characters GBK cannot hold become '?', as
// SQL Server stores them in a code page 936 column.
std::string to_gbk_lossy(const std::string& utf8);

// SQL Server's datetime: days since 1900-01-01 and three-hundredths of a second.
void datetime_parts(const data::Timestamp& ts, int32_t& days, uint32_t& ticks);
data::Timestamp datetime_from_parts(int32_t days, uint32_t ticks);

}  // namespace bm::server
