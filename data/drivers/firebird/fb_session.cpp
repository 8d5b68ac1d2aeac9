#include "data/drivers/firebird/fb_session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "data/ascii_case.h"
#include "data/drivers/firebird/fb_api.h"
#include "data/drivers/firebird/fb_file_name.h"
#include "data/drivers/firebird/fb_stage.h"
#include "data/drivers/firebird/fb_stage_folder.h"
#include "data/drivers/firebird/fb_staged_insert.h"
#include "data/drivers/firebird/fb_statement.h"
#include "data/encoding.h"

namespace bm::data::firebird {

using namespace Firebird;

namespace {

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int64_t as_int(const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* d = std::get_if<Decimal>(&v)) return d->units;
  return 0;
}

std::string as_text(const Value& v) {
  std::string s = to_text(v);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Whether the engine refused the file because another process's engine has it open.
bool opened_elsewhere(const FbException& e) {
  for (const ISC_STATUS* v = e.getStatus()->getErrors(); v && v[0] != isc_arg_end;) {
    if (v[0] == isc_arg_gds && v[1] == isc_already_opened) return true;
    v += v[0] == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

// A source reader of this program that was just ended may hold the file for a moment longer,
// while its process goes: the attach is tried again for a few seconds. A file that another
// program holds is still held after the wait, and the engine's error says so.
IAttachment* attach(const std::string& path, IXpbBuilder* dpb) {
  Status st;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    try {
      return master()->getDispatcher()->attachDatabase(&st, path.c_str(), dpb->getBufferLength(&st),
                                                       dpb->getBuffer(&st));
    } catch (const FbException& e) {
      if (!opened_elsewhere(e) || std::chrono::steady_clock::now() >= give_up) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

FbSession::FbSession(const std::string& path, const std::string& user, const std::string& password,
                     bool copy_target) {
  Status st;
  IXpbBuilder* dpb = nullptr;
  try {
    dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, user.c_str());
    dpb->insertString(&st, isc_dpb_password, password.c_str());
    // Text crosses the connection in code page 936.
    dpb->insertString(&st, isc_dpb_lc_ctype, "GBK");
    // The file name is the UTF-8 text the system shows, whatever the connection's character set.
    prepare_utf8_file_names();
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    // Row by row only, for measuring the two paths against each other.
    bool row_inserts = false;
    if (const char* v = std::getenv("BOOKMOVE_ROW_INSERTS"); v && *v) row_inserts = true;
    // Only a database that rows are copied into may read external files, and only from this
    // run's stage folder: a source database's own triggers can write none.
    if (copy_target && !row_inserts) {
      std::string config = stage_config();
      staging_ = !config.empty();
      wanted_stage_ = config.empty();
      if (staging_) dpb->insertString(&st, isc_dpb_config, config.c_str());
    }
    attachment_ = attach(path, dpb);
    dpb->dispose();
    dpb = nullptr;
    // Every statement is prepared in the database's own SQL dialect.
    const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
    unsigned char info[32] = {};
    attachment_->getInfo(&st, sizeof items, items, sizeof info, info);
    if (info[0] == isc_info_db_sql_dialect) {
      // Lengths and numbers in an info buffer are little-endian.
      unsigned len = info[1] | (info[2] << 8u);
      dialect_ = 0;
      for (unsigned i = 0; i < len && i < 4; ++i) dialect_ |= static_cast<unsigned>(info[3 + i]) << (8 * i);
    }
  } catch (const FbException& e) {
    if (dpb) dpb->dispose();
    if (attachment_) {
      attachment_->release();
      attachment_ = nullptr;
    }
    throw to_db_error(e, DbError::Kind::Connection);
  }
}

FbSession::~FbSession() {
  Status st;
  if (transaction_) {
    try {
      transaction_->commit(&st);
    } catch (const FbException&) {
      transaction_->release();
    }
    transaction_ = nullptr;
  }
  for (const auto& table : stale_stages_) {
    try {
      FbStatement drop(*this, "DROP TABLE " + table);
      drop.execute({});
    } catch (const DbError&) {
    }
    stage_table_gone(table);
  }
  if (attachment_) {
    try {
      attachment_->detach(&st);
    } catch (const FbException&) {
      attachment_->release();
    }
  }
}

std::unique_ptr<Statement> FbSession::prepare(const std::string& sql) {
  return std::make_unique<FbStatement>(*this, sql);
}

void FbSession::begin() {
  if (transaction_) throw DbError("A transaction is already active");
  transaction_ = start_transaction(attachment_, false);
  stage_open_ = false;
}

void FbSession::commit() {
  if (!transaction_) return;
  Status st;
  ITransaction* t = transaction_;
  transaction_ = nullptr;
  stage_open_ = false;
  try {
    t->commit(&st);
  } catch (const FbException& e) {
    try {
      Status st2;
      t->rollback(&st2);
    } catch (const FbException&) {
    }
    throw to_db_error(e);
  }
}

void FbSession::rollback() {
  if (!transaction_) return;
  Status st;
  ITransaction* t = transaction_;
  transaction_ = nullptr;
  stage_open_ = false;
  try {
    t->rollback(&st);
  } catch (const FbException& e) {
    throw to_db_error(e);
  }
}

std::vector<std::vector<Value>> FbSession::catalog(const std::string& sql,
                                                   const std::vector<Value>& params) {
  ++catalog_queries_;
  FbStatement stmt(*this, sql);
  stmt.execute(params);
  std::vector<std::vector<Value>> rows;
  std::vector<Value> row;
  while (stmt.fetch(row)) rows.push_back(row);
  stmt.close_cursor();
  return rows;
}

namespace {

constexpr int kCharsetOctets = 1;

// A column of RDB$FIELDS as the program sees it.
ColumnInfo column_of(int type, int sub, int length, int precision, int scale, int char_length,
                     int bytes_per_char, int charset) {
  ColumnInfo c;
  switch (type) {
    case 7:    // SMALLINT
    case 8:    // INTEGER
    case 16:   // BIGINT, NUMERIC stored as 64 bits
      c.bits = type == 7 ? 16 : type == 8 ? 32 : 64;
      if (scale > 0 || sub == 1 || sub == 2) {
        // The engine holds an exact number in its storage type, whatever digits were declared:
        // NUMERIC(9,4) takes any value up to 214748.3647.
        c.type = ColumnType::Decimal;
        c.scale = scale;
        c.precision = precision ? precision : (type == 7 ? 4 : type == 8 ? 9 : 18);
      } else {
        c.type = ColumnType::Integer;
      }
      break;
    case 27:
      // DOUBLE PRECISION; in dialect 1 also NUMERIC(p,s) with p > 9, which the engine keeps as
      // a double without rounding it to its scale: the value is copied bit for bit.
      c.type = ColumnType::Float;
      c.scale = scale;
      c.precision = precision;
      break;
    case 10:
    case 11: c.type = ColumnType::Float; break;
    case 12: c.type = ColumnType::Date; break;
    case 13: c.type = ColumnType::Time; break;
    case 35: c.type = ColumnType::Timestamp; break;
    case 14:
    case 37:
      if (charset == kCharsetOctets) {
        // Bytes, with no code page: copied as they are.
        c.type = ColumnType::BinaryBlob;
        c.byte_length = length;
        break;
      }
      c.type = ColumnType::Text;
      c.byte_length = length;
      c.char_length = char_length ? char_length : length / bytes_per_char;
      // Only a multi-byte column is counted in code page 936 bytes.
      if (bytes_per_char == 1) c.byte_length = c.char_length;
      break;
    case 261: c.type = sub == 1 ? ColumnType::TextBlob : ColumnType::BinaryBlob; break;
    case 23: c.type = ColumnType::Integer; c.bits = 16; break;
    default: c.type = ColumnType::Other; break;
  }
  return c;
}

}  // namespace

TableInfo FbSession::describe_table(const std::string& table) {
  // A name as written in the program finds the table whatever its case; a dialect 3 name
  // written in quotes keeps its own case, and the statements use that name.
  auto names = catalog(
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE UPPER(TRIM(RDB$RELATION_NAME)) = ?",
      {Value{upper(table)}});
  if (names.empty()) throw DbError("Table unknown\n-" + upper(table));
  std::string name = as_text(names[0][0]);
  for (const auto& n : names)
    if (as_text(n[0]) == table) name = table;
  auto cols = catalog(
      "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0), "
      "F.RDB$FIELD_LENGTH, COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$FIELD_SCALE, 0), "
      "COALESCE(F.RDB$CHARACTER_LENGTH, 0), COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
      "CASE WHEN RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL THEN 0 ELSE 1 END, "
      "CASE WHEN F.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END, "
      "CASE WHEN RF.RDB$IDENTITY_TYPE IS NULL THEN 0 ELSE 1 END, "
      "COALESCE(CS.RDB$BYTES_PER_CHARACTER, 1), COALESCE(F.RDB$CHARACTER_SET_ID, 0), "
      "COALESCE(F.RDB$DIMENSIONS, 0) "
      "FROM RDB$RELATION_FIELDS RF "
      "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
      "WHERE TRIM(RF.RDB$RELATION_NAME) = ? ORDER BY RF.RDB$FIELD_POSITION",
      {Value{name}});
  if (cols.empty()) throw DbError("Table unknown\n-" + name);
  TableInfo info;
  info.name = name;
  for (const auto& r : cols) {
    auto at = [&](size_t i) { return static_cast<int>(as_int(r[i])); };
    ColumnInfo c = column_of(at(1), at(2), at(3), at(4), -at(5), at(6), std::max(1, at(11)), at(12));
    c.name = as_text(r[0]);
    c.nullable = at(7) == 0;
    c.has_default = at(8) != 0;
    c.computed = at(9) != 0;
    c.identity = at(10) != 0;
    c.array = at(13) > 0;
    info.columns.push_back(std::move(c));
  }
  auto keys = catalog(
      "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
      "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
      "WHERE RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND TRIM(RC.RDB$RELATION_NAME) = ? "
      "ORDER BY S.RDB$FIELD_POSITION",
      {Value{name}});
  for (const auto& k : keys) info.primary_key.push_back(as_text(k[0]));
  return info;
}

const std::vector<std::string>& FbSession::procedure_inputs(const std::string& proc) {
  auto known = procedure_inputs_.find(proc);
  if (known != procedure_inputs_.end()) return known->second;
  auto exists = catalog(
      "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE UPPER(TRIM(RDB$PROCEDURE_NAME)) = ?", {Value{proc}});
  if (exists.empty() || as_int(exists[0][0]) == 0) throw DbError("Procedure unknown\n-" + proc);
  auto rows = catalog(
      "SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS "
      "WHERE UPPER(TRIM(RDB$PROCEDURE_NAME)) = ? AND RDB$PARAMETER_TYPE = 0 "
      "ORDER BY RDB$PARAMETER_NUMBER",
      {Value{proc}});
  std::vector<std::string> inputs;
  for (const auto& r : rows) inputs.push_back(as_text(r[0]));
  return procedure_inputs_[proc] = std::move(inputs);
}

void FbSession::call_procedure(const std::string& name,
                               const std::vector<std::pair<std::string, Value>>& params) {
  const std::string proc = upper(name);
  // The name of a parameter the procedure does not have, or empty.
  auto unknown_parameter = [&](const std::vector<std::string>& inputs) -> std::string {
    for (const auto& p : params) {
      bool known = false;
      for (const auto& in : inputs) known = known || iequals(in, p.first);
      if (!known) return p.first;
    }
    return {};
  };
  std::vector<std::string> inputs = procedure_inputs(proc);
  if (!unknown_parameter(inputs).empty()) {
    // The description may be older than the procedure (replaced on this connection): read it again.
    procedure_inputs_.erase(proc);
    inputs = procedure_inputs(proc);
    if (std::string p = unknown_parameter(inputs); !p.empty())
      throw DbError("Parameter '" + p + "' not found in procedure " + proc);
  }
  std::string sql = "EXECUTE PROCEDURE " + quote_identifier(proc);
  std::vector<Value> values;
  for (size_t i = 0; i < inputs.size(); ++i) {
    sql += i ? ", ?" : " ?";
    Value v;
    for (const auto& p : params)
      if (iequals(inputs[i], p.first)) v = p.second;
    values.push_back(v);
  }
  try {
    FbStatement stmt(*this, sql);
    stmt.execute(values);
  } catch (const DbError&) {
    procedure_inputs_.erase(proc);
    throw;
  }
}

std::unique_ptr<Statement> FbSession::prepare_insert(const std::string& table,
                                                     const std::vector<std::string>& columns) {
  auto rows = Session::prepare_insert(table, columns);
  if (!staging_) return rows;
  return std::make_unique<StagedInsert>(
      *this, table, columns, std::unique_ptr<FbStatement>(static_cast<FbStatement*>(rows.release())));
}

std::vector<std::string> FbSession::drop_leftover_work_tables() {
  std::vector<std::string> dropped;
  if (transaction_) return dropped;
  std::vector<std::vector<Value>> names;
  try {
    names = catalog("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH ?",
                    {Value{std::string("BM$STAGE_")}});
  } catch (const DbError&) {
    return dropped;
  }
  for (const auto& row : names) {
    std::string name = as_text(row[0]);
    if (stage_table_live(name)) continue;  // a stage of this run, in use
    try {
      FbStatement drop(*this, "DROP TABLE " + name);
      drop.execute({});
      dropped.push_back(name);
    } catch (const DbError&) {
      // In use by another attachment: its own run drops it.
    }
  }
  return dropped;
}

std::string FbSession::take_notice() {
  if (!wanted_stage_) return {};
  return take_stage_folder_notice();
}

std::string FbSession::quote_identifier(const std::string& name) const {
  // Dialect 1 has no quoted names; its names are stored in capitals.
  if (dialect_ < 3) return name;
  return "\"" + name + "\"";
}

}  // namespace bm::data::firebird
