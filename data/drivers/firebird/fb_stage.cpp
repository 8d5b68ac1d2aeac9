#include "data/drivers/firebird/fb_stage.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include "data/drivers/firebird/fb_api.h"
#include "data/drivers/firebird/fb_session.h"
#include "data/drivers/firebird/fb_statement.h"
#include "data/encoding.h"
#include "data/drivers/firebird/fb_stage_folder.h"
#include "platform/private_files.h"
#include "platform/utf8.h"

namespace bm::data::firebird {

using namespace Firebird;

namespace {

constexpr unsigned kNone = 0, kOctets = 1, kGbk = 67;

// A name no other stage of this or another program run takes.
std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned long long run = [] {
    std::random_device rd;
    return (static_cast<unsigned long long>(rd()) << 20) ^
           static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08llX_%u", run & 0xFFFFFFFFull, ++counter);
  return buf;
}

// How the engine lays out a field of this type in a record (its length and alignment).
struct FieldShape {
  unsigned length = 0, align = 1;
};

std::optional<FieldShape> shape(unsigned type, unsigned length) {
  switch (type) {
    case SQL_VARYING: return FieldShape{length + 2, 2};
    case SQL_TEXT: return FieldShape{length, 1};
    case SQL_SHORT: return FieldShape{2, 2};
    case SQL_LONG: return FieldShape{4, 4};
    case SQL_INT64: return FieldShape{8, 8};
    case SQL_FLOAT: return FieldShape{4, 4};
    case SQL_DOUBLE: return FieldShape{8, 8};
    case SQL_TIMESTAMP: return FieldShape{8, 8};
    case SQL_TYPE_DATE: return FieldShape{4, 4};
    case SQL_TYPE_TIME: return FieldShape{4, 4};
    case SQL_BOOLEAN: return FieldShape{1, 1};
    default: return std::nullopt;
  }
}

unsigned align_to(unsigned value, unsigned a) { return (value + a - 1) / a * a; }

// The column type in SQL that gives a field of exactly this type, or empty.
std::string sql_type(unsigned type, unsigned length, int scale, unsigned charset, unsigned dialect) {
  auto numeric = [&](const char* plain, int digits) -> std::string {
    if (scale == 0) return plain;
    return "NUMERIC(" + std::to_string(digits) + "," + std::to_string(-scale) + ")";
  };
  const char* cs = charset == kNone ? "NONE" : charset == kOctets ? "OCTETS" : charset == kGbk ? "GBK" : nullptr;
  unsigned per_char = charset == kGbk ? 2 : 1;
  switch (type) {
    case SQL_VARYING:
    case SQL_TEXT:
      if (!cs || length % per_char) return {};
      return std::string(type == SQL_TEXT ? "CHAR(" : "VARCHAR(") + std::to_string(length / per_char) +
             ") CHARACTER SET " + cs;
    case SQL_SHORT: return numeric("SMALLINT", 4);
    case SQL_LONG: return numeric("INTEGER", 9);
    case SQL_INT64: return dialect < 3 ? std::string() : numeric("BIGINT", 18);
    // A dialect 1 NUMERIC(15,2) is a double that keeps its scale.
    case SQL_DOUBLE: return scale == 0 ? "DOUBLE PRECISION" : dialect < 3 ? numeric("", 15) : std::string();
    case SQL_FLOAT: return scale == 0 ? "FLOAT" : std::string();
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_TYPE_DATE: return dialect < 3 ? std::string() : "DATE";
    case SQL_TYPE_TIME: return dialect < 3 ? std::string() : "TIME";
    case SQL_BOOLEAN: return "BOOLEAN";
    default: return {};
  }
}

// Characters in code page 936 text, or -1 when the bytes are not well-formed.
long gbk_chars(const unsigned char* p, size_t n) {
  long chars = 0;
  for (size_t i = 0; i < n; ++chars) {
    unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b < 0x81 || b > 0xFE || i + 1 >= n) return -1;
    unsigned char t = p[i + 1];
    if (t < 0x40 || t > 0xFE || t == 0x7F) return -1;
    i += 2;
  }
  return chars;
}

// Runs one statement in a transaction of its own, committed at once.
void run_alone(IAttachment* att, unsigned dialect, const std::string& sql) {
  Status st;
  ITransaction* tra = start_transaction(att, false);
  try {
    att->execute(&st, tra, 0, sql.c_str(), dialect, nullptr, nullptr, nullptr, nullptr);
    tra->commit(&st);
  } catch (const FbException& e) {
    DbError err = to_db_error(e);
    try {
      Status st2;
      tra->rollback(&st2);
    } catch (const FbException&) {
    }
    throw err;
  }
}

// The rows of a query read in a read-only transaction of its own, whatever the session has open:
// a stage file read by the session's transaction would stay open until that transaction ends.
std::vector<std::vector<Value>> read_alone(FbSession& session, const std::string& sql) {
  Status st;
  IAttachment* att = session.attachment();
  ITransaction* tra = start_transaction(att, true);
  IStatement* stmt = nullptr;
  IResultSet* cursor = nullptr;
  std::vector<std::vector<Value>> rows;
  try {
    stmt = att->prepare(&st, tra, 0, sql.c_str(), session.dialect(), IStatement::PREPARE_PREFETCH_METADATA);
    MessageBuffer out;
    out.reset(stmt->getOutputMetadata(&st));
    cursor = stmt->openCursor(&st, tra, nullptr, nullptr, out.meta(), 0);
    while (cursor->fetchNext(&st, out.data()) == IStatus::RESULT_OK) {
      std::vector<Value> row;
      for (size_t i = 0; i < out.count(); ++i) row.push_back(out.get(i, att, tra));
      rows.push_back(std::move(row));
    }
    cursor->close(&st);
    cursor = nullptr;
    stmt->free(&st);
    stmt = nullptr;
    tra->commit(&st);
    return rows;
  } catch (const FbException& e) {
    DbError err = to_db_error(e);
    Status st2;
    try {
      if (cursor) cursor->release();
      if (stmt) stmt->release();
      tra->rollback(&st2);
    } catch (const FbException&) {
    }
    throw err;
  }
}

// A value of the column's type for reading the stage back: distinct per column and row.
Value probe_value(unsigned type, unsigned length, unsigned charset, size_t column, int row) {
  int k = static_cast<int>(column) + row * 3;
  switch (type) {
    case SQL_VARYING:
    case SQL_TEXT: {
      std::string s(1, static_cast<char>('A' + k % 26));
      if (charset == kGbk && length >= 4) s += "中";
      return s;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return int64_t{k + 1};
    case SQL_FLOAT:
    case SQL_DOUBLE: return k + 0.25;
    case SQL_TIMESTAMP: return Timestamp{{2001, 2, 1 + k % 27}, {4, 5, k % 60, 0}};
    case SQL_TYPE_DATE: return Date{2001, 3, 1 + k % 27};
    case SQL_TYPE_TIME: return Time{4, 5, k % 60, 0};
    case SQL_BOOLEAN: return int64_t{k % 2};
    default: return Value{};
  }
}

}  // namespace

Stage::Stage(FbSession& session, const std::string& table, const std::vector<std::string>& columns,
             IMessageMetadata* insert_params)
    : session_(session), table_(table), columns_(columns) {
  if (!session_.stage_allowed()) return;
  files_ = std::make_unique<StageFilesInUse>();
  if (!files_->ready()) return;
  try {
    if (!plan(insert_params)) return;
    std::string suffix = unique_suffix();
    name_ = "BM$STAGE_" + suffix;
    file_ = platform::path_utf8(platform::utf8_path(stage_files_folder()) / ("stage-" + suffix + ".dat"));
    std::string ddl = "CREATE TABLE " + name_ + " EXTERNAL FILE '" + file_ + "' (";
    for (size_t i = 0; i < types_.size(); ++i) ddl += (i ? ", C" : "C") + std::to_string(i + 1) + " " + types_[i];
    for (size_t i = 0; i < types_.size(); ++i) ddl += ", N" + std::to_string(i + 1) + " SMALLINT";
    ddl += ")";
    create(ddl);
    usable_ = probe();
    if (!usable_) return;
  } catch (const DbError&) {
    // The engine does not let this database read staged rows: rows go one by one.
    usable_ = false;
  }
}

Stage::~Stage() {
  moves_.clear();
  drop();
}

bool Stage::plan(IMessageMetadata* params) {
  Status st;
  try {
    params->addRef();
    values_.reset(params);
    const unsigned n = static_cast<unsigned>(values_.count());
    if (n == 0 || n != columns_.size()) return false;
    // The record: a null bitmap rounded to 32 bits, then each field at its alignment. The file
    // holds a record from its first field on.
    unsigned offset = ((2 * n + 32) & ~31u) >> 3;
    unsigned first = 0;
    slots_.assign(n, Slot{});
    for (unsigned i = 0; i < 2 * n; ++i) {
      const bool flag = i >= n;
      const auto& f = values_.field(flag ? i - n : i);
      auto s = flag ? shape(SQL_SHORT, 2) : shape(f.type, f.length);
      if (!s) return false;
      if (!flag) {
        std::string t = sql_type(f.type, f.length, f.scale, f.charset, session_.dialect());
        if (t.empty()) return false;
        types_.push_back(t);
      }
      offset = align_to(offset, s->align);
      if (i == 0) first = offset;
      if (flag) {
        slots_[i - n].null_offset = offset - first;
      } else {
        slots_[i].offset = offset - first;
        slots_[i].size = s->length;
        slots_[i].multibyte = f.charset == kGbk;
        slots_[i].chars = f.charset == kGbk ? f.length / 2 : f.length;
      }
      offset += s->length;
    }
    record_length_ = offset - first;
    return true;
  } catch (const FbException& e) {
    throw to_db_error(e);
  }
}

void Stage::create(const std::string& ddl) {
  // A new file of ours, for this user's eyes only; something already there (a link planted in
  // its place) makes the stage give up.
  std::FILE* f = platform::create_private_file(platform::utf8_path(file_));
  if (!f) {
    file_.clear();
    throw DbError("cannot create a stage file");
  }
  std::fclose(f);
  stage_table_made(name_);
  try {
    run_alone(session_.attachment(), session_.dialect(), ddl);
  } catch (const DbError&) {
    stage_table_gone(name_);
    throw;
  }
  created_ = true;
}

void Stage::drop() {
  if (created_) {
    try {
      run_alone(session_.attachment(), session_.dialect(), "DROP TABLE " + name_);
      created_ = false;
      stage_table_gone(name_);
    } catch (const DbError&) {
      // Still in use by a transaction that has not ended: the session drops it when it closes.
      session_.drop_later(name_);
    }
  }
  if (!file_.empty()) {
    std::error_code ec;
    std::filesystem::remove(platform::utf8_path(file_), ec);
  }
}

bool Stage::stage_row(const std::vector<Value>& row, unsigned char* record) {
  std::memset(record, 0, record_length_);
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    const auto& f = values_.field(i);
    int16_t flag = 1;
    if (!is_null(row[i])) {
      // Raw bytes into a text column are the engine's to judge.
      if (std::holds_alternative<Bytes>(row[i]) && (f.type == SQL_VARYING || f.type == SQL_TEXT) &&
          f.charset != kOctets)
        return false;
      values_.put(i, row[i], nullptr, nullptr);
      const unsigned char* v = values_.data() + f.offset;
      size_t size = s.size;
      if (f.type == SQL_VARYING) {
        uint16_t len;
        std::memcpy(&len, v, 2);
        size = 2u + len;
        if (s.multibyte) {
          long chars = gbk_chars(v + 2, len);
          if (chars < 0 || chars > static_cast<long>(s.chars)) return false;
        }
      } else if (f.type == SQL_TEXT && s.multibyte) {
        // Blanks pad the field: the text without them must fit the column's characters.
        size_t len = f.length;
        while (len > 0 && v[len - 1] == ' ') --len;
        long chars = gbk_chars(v, len);
        if (chars < 0 || chars > static_cast<long>(s.chars)) return false;
      }
      std::memcpy(record + s.offset, v, size);
      flag = 0;
    }
    std::memcpy(record + s.null_offset, &flag, 2);
  }
  return true;
}

bool Stage::write(const std::vector<std::vector<Value>>& rows) {
  if (!created_) return false;
  std::vector<unsigned char> record(record_length_);
  std::vector<unsigned char> chunk;
  chunk.reserve(static_cast<size_t>(record_length_) * std::min<size_t>(rows.size(), 4096));
  std::FILE* f = platform::rewrite_private_file(platform::utf8_path(file_));
  if (!f) return false;
  bool ok = true;
  // Per column: 'v' values only, 'n' NULLs only, 'c' both.
  nulls_.assign(slots_.size(), '?');
  for (const auto& row : rows)
    for (size_t i = 0; i < slots_.size() && i < row.size(); ++i) {
      char k = is_null(row[i]) ? 'n' : 'v';
      nulls_[i] = nulls_[i] == '?' ? k : nulls_[i] == k ? k : 'c';
    }
  try {
    for (const auto& row : rows) {
      if (row.size() != slots_.size() || !stage_row(row, record.data())) {
        ok = false;
        break;
      }
      chunk.insert(chunk.end(), record.begin(), record.end());
      if (chunk.size() >= (1u << 20)) {
        ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
        chunk.clear();
        if (!ok) break;
      }
    }
  } catch (const DbError&) {
    ok = false;  // a value that does not fit: the row-by-row insert reports it
  }
  if (ok && !chunk.empty()) ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

void Stage::insert(size_t rows) {
  session_.stage_opened();
  // A savepoint takes back a move that did not take every row; a failing statement is undone by
  // the engine itself.
  // A column without NULLs in this batch is taken as it is, one of NULLs only as NULL: only a
  // column with both needs its flag looked at, which costs the engine a little on every row.
  auto& move = moves_[nulls_];
  if (!move)
    move = std::make_unique<FbStatement>(session_, "INSERT INTO " + session_.quote_identifier(table_) + " (" +
                                                       column_list() + ") SELECT " + picks(nulls_) + " FROM " + name_);
  FbStatement(session_, "SAVEPOINT BM_STAGE").execute({});
  move->execute({});
  if (move->rows_affected() != static_cast<int64_t>(rows)) {
    FbStatement(session_, "ROLLBACK TO SAVEPOINT BM_STAGE").execute({});
    throw DbError("the staged rows moved " + std::to_string(move->rows_affected()) + " rows of " +
                  std::to_string(rows));
  }
  FbStatement(session_, "RELEASE SAVEPOINT BM_STAGE ONLY").execute({});
  session_.count_staged(static_cast<int64_t>(rows));
}

std::string Stage::column_list() const {
  std::string cols;
  for (size_t i = 0; i < columns_.size(); ++i) cols += (i ? ", " : "") + session_.quote_identifier(columns_[i]);
  return cols;
}

std::string Stage::picks(const std::string& nulls) const {
  std::string out;
  for (size_t i = 0; i < slots_.size(); ++i) {
    std::string n = std::to_string(i + 1);
    out += i ? ", " : "";
    out += nulls[i] == 'v' ? "C" + n : nulls[i] == 'n' ? std::string("NULL") : "CASE WHEN N" + n + " = 0 THEN C" + n + " END";
  }
  return out;
}

bool Stage::probe() {
  // Two rows written as the copy writes them, read back by the engine: the layout is right only
  // if every value and every null flag comes back as written.
  std::vector<std::vector<Value>> rows(2);
  for (int r = 0; r < 2; ++r)
    for (size_t i = 0; i < slots_.size(); ++i) {
      const auto& f = values_.field(i);
      rows[r].push_back(probe_value(f.type, f.length, f.charset, i, r));
    }
  rows[1][0] = Value{};  // a NULL comes back as NULL
  if (!write(rows)) return false;
  std::vector<std::vector<std::string>> expected;
  for (const auto& row : rows) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < row.size(); ++i) {
      if (is_null(row[i])) {
        texts.push_back("NULL");
        continue;
      }
      values_.put(i, row[i], nullptr, nullptr);
      texts.push_back(to_text(values_.get(i, nullptr, nullptr)));
    }
    expected.push_back(texts);
  }
  auto got = read_alone(session_, "SELECT " + picks(std::string(slots_.size(), 'c')) + " FROM " + name_);
  if (got.size() != expected.size()) return false;
  for (size_t r = 0; r < got.size(); ++r)
    for (size_t i = 0; i < slots_.size(); ++i)
      if ((is_null(got[r][i]) ? std::string("NULL") : to_text(got[r][i])) != expected[r][i]) return false;
  return true;
}

}  // namespace bm::data::firebird
