// The catalog procedures ODBC drivers call for SQLColumns and SQLPrimaryKeys (sp_columns,
// sp_pkeys), answered from the database's own description of its tables.
#include "data/ascii_case.h"
#include "server/tds_session.h"

namespace bm::server {

using data::ColumnInfo;
using data::ColumnType;
using data::DbError;
using data::Value;

namespace {

// A parameter by name (without regard to case) or else by position.
std::string argument(const RpcCall& call, const char* name, size_t position) {
  // Named parameters are matched first, without regard to case; a positional one counts only when
  // it is unnamed. A null value counts as not given, and a parameter not given yields an empty
  // string.
  for (const RpcParam& p : call.params)
    if (data::iequals(p.name, name) && !data::is_null(p.value)) return data::to_text(p.value);
  if (position < call.params.size() && call.params[position].name.empty() && !data::is_null(call.params[position].value))
    return data::to_text(call.params[position].value);
  return {};
}

WireColumn text_column(const char* name, uint32_t chars = 128) {
  WireColumn c;
  c.name = name;
  c.type = kNVarChar;
  c.length = chars * 2;
  return c;
}

WireColumn int_column(const char* name, uint32_t bytes) {
  WireColumn c;
  c.name = name;
  c.type = kIntN;
  c.length = bytes;
  return c;
}

// One sp_columns row's type figures: data_type also goes out as DATA_TYPE; for date and time types
// sql_data_type is 9 with datetime_sub 1, 2 or 3, and for the others it repeats data_type.
struct OdbcType {
  int64_t data_type;  // the ODBC 3 type code
  std::string name;
  int64_t precision, length, scale;
  int64_t sql_data_type, datetime_sub;
};

OdbcType odbc_type(const ColumnInfo& c) {
  // Integers are bigint at 64 bits, int at 32 and smallint at any other width. A decimal of
  // unknown precision is reported as 38, its length the precision plus two (10 gives 12). Text
  // with a byte length is varchar; with a character length, nvarchar of twice as many bytes; with
  // neither, an unbounded varchar.
  switch (c.type) {
    case ColumnType::Integer:
      if (c.bits == 64) return {-5, "bigint", 19, 8, 0, -5, 0};
      if (c.bits == 32) return {4, "int", 10, 4, 0, 4, 0};
      return {5, "smallint", 5, 2, 0, 5, 0};
    case ColumnType::Decimal: {
      int p = c.precision > 0 ? c.precision : 38;
      return {3, "decimal", p, p + 2, c.scale, 3, 0};
    }
    case ColumnType::Float: return {6, "float", 15, 8, 0, 6, 0};
    case ColumnType::Text:
      if (c.byte_length > 0) return {12, "varchar", c.byte_length, c.byte_length, 0, 12, 0};
      if (c.char_length > 0) return {-9, "nvarchar", c.char_length, c.char_length * 2, 0, -9, 0};
      return {12, "varchar", 2147483647, 2147483647, 0, 12, 0};
    case ColumnType::TextBlob: return {-1, "text", 2147483647, 2147483647, 0, -1, 0};
    case ColumnType::BinaryBlob:
      if (c.byte_length > 0) return {-3, "varbinary", c.byte_length, c.byte_length, 0, -3, 0};
      return {-4, "image", 2147483647, 2147483647, 0, -4, 0};
    case ColumnType::Date: return {91, "date", 10, 6, 0, 9, 1};
    case ColumnType::Time: return {92, "time", 16, 12, 7, 9, 2};
    case ColumnType::Timestamp: return {93, "datetime", 23, 16, 3, 9, 3};
    default: return {-9, "nvarchar", 4000, 8000, 0, -9, 0};
  }
}

}  // namespace

bool TdsSession::catalog_procedure(const RpcCall& call, bool& ok) {
  std::string name = call.name;
  // Only the part after the last dot is compared, so a qualified name such as dbo.sp_columns is
  // answered too; any other procedure returns false and is left to the caller, with `ok`
  // untouched.
  if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  if (data::iequals(name, "sp_columns")) {
    sp_columns(call);
  } else if (data::iequals(name, "sp_pkeys")) {
    sp_pkeys(call);
  } else {
    return false;
  }
  ok = true;
  return true;
}

void TdsSession::write_result_set(const std::vector<WireColumn>& cols,
                                  const std::vector<std::vector<Value>>& rows, bool in_proc) {
  // Metadata, rows, then a DONE carrying the row count; inside a procedure call it is DONEINPROC
  // with more to follow, else a final DONE.
  write_colmetadata(reply_.out(), cols, version_);
  for (const auto& row : rows) write_row(reply_.out(), cols, row);
  done(in_proc ? kDoneInProc : kDone, static_cast<uint16_t>(kDoneCount | (in_proc ? kDoneMore : kDoneFinal)),
       rows.size());
}

void TdsSession::sp_columns(const RpcCall& call) {
  std::string table = argument(call, "@table_name", 0);
  std::string column = argument(call, "@column_name", 3);
  std::vector<WireColumn> cols = {
      text_column("TABLE_QUALIFIER"), text_column("TABLE_OWNER"), text_column("TABLE_NAME"),
      text_column("COLUMN_NAME"),     int_column("DATA_TYPE", 2), text_column("TYPE_NAME"),
      int_column("PRECISION", 4),     int_column("LENGTH", 4),    int_column("SCALE", 2),
      int_column("RADIX", 2),         int_column("NULLABLE", 2),  text_column("REMARKS", 254),
      text_column("COLUMN_DEF", 4000), int_column("SQL_DATA_TYPE", 2), int_column("SQL_DATETIME_SUB", 2),
      int_column("CHAR_OCTET_LENGTH", 4), int_column("ORDINAL_POSITION", 4), text_column("IS_NULLABLE", 254),
      int_column("SS_DATA_TYPE", 1)};
  std::vector<std::vector<Value>> rows;
  data::TableInfo info;
  bool found = true;
  try {
    info = db_->describe_table(table);
  } catch (const DbError&) {
    found = false;  // no such table: no rows, as SQL Server answers
  }
  if (found) {
    // The position counts every column, so ORDINAL_POSITION stays the column's place in the table
    // when the filter skips others.
    int64_t position = 0;
    for (const ColumnInfo& c : info.columns) {
      ++position;
      // An empty name or "%" takes every column; anything else must equal the name apart from
      // case, with no other patterns.
      if (!column.empty() && column != "%" && !data::iequals(column, c.name)) continue;
      OdbcType t = odbc_type(c);
      bool numeric = c.type == ColumnType::Integer || c.type == ColumnType::Decimal || c.type == ColumnType::Float;
      bool text = c.type == ColumnType::Text || c.type == ColumnType::TextBlob || c.type == ColumnType::BinaryBlob;
      // Scale goes out for numbers and timestamps, radix 10 only for numbers, and octet length
      // only for text and binary; a default shows as a placeholder, and identity columns get "
      // identity" on their type name.
      rows.push_back({database_, std::string("dbo"), info.name, c.name, t.data_type,
                      t.name + (c.identity ? " identity" : ""), t.precision, t.length,
                      numeric || c.type == ColumnType::Timestamp ? Value{t.scale} : Value{},
                      numeric ? Value{int64_t{10}} : Value{}, int64_t{c.nullable ? 1 : 0}, Value{},
                      c.has_default ? Value{std::string("(default)")} : Value{}, t.sql_data_type,
                      t.datetime_sub ? Value{t.datetime_sub} : Value{}, text ? Value{t.length} : Value{}, position,
                      std::string(c.nullable ? "YES" : "NO"), int64_t{0}});
    }
  }
  // The result set is written even when the table is unknown or no column matches, so the client
  // gets an empty set.
  write_result_set(cols, rows, true);
}

void TdsSession::sp_pkeys(const RpcCall& call) {
  std::string table = argument(call, "@table_name", 0);
  std::vector<WireColumn> cols = {text_column("TABLE_QUALIFIER"), text_column("TABLE_OWNER"),
                                  text_column("TABLE_NAME"),      text_column("COLUMN_NAME"),
                                  int_column("KEY_SEQ", 2),       text_column("PK_NAME")};
  std::vector<std::vector<Value>> rows;
  try {
    data::TableInfo info = db_->describe_table(table);
    // KEY_SEQ runs from 1 in the order of the table's primary key columns, and the key's name is
    // PK_ plus the table name; an unknown table gives an empty set.
    int64_t seq = 0;
    for (const std::string& k : info.primary_key)
      rows.push_back({database_, std::string("dbo"), info.name, k, ++seq, std::string("PK_" + info.name)});
  } catch (const DbError&) {
  }
  write_result_set(cols, rows, true);
}

}  // namespace bm::server
