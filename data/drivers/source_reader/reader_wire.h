// What the program and its source reader say to each other over the pipes: frames of a length
// and a body, the body a request or an answer in a compact binary form. Both sides are the same
// program on the same machine, so numbers travel in the machine's own byte order.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/driver.h"
#include "data/error.h"
#include "data/value.h"

namespace bm::data::source_reader {

// The word on the command line that makes the program a source reader.
inline constexpr const char* kReaderArgument = "--bookmove-source-reader";

enum class Request : uint8_t {
  Open = 1,      // driver kind, parameter list
  Prepare,       // SQL text -> statement number, parameter count, result columns
  Execute,       // statement, parameters -> rows affected; a result is read ahead from now on
  Fetch,         // statement -> the next rows
  CloseCursor,   // statement
  Free,          // statement
  Begin,
  Commit,
  Rollback,
  Describe,      // table -> its columns and key
  Call,          // procedure, named parameters
  Quote,         // name -> the name as the database's SQL writes it
  Notice,        // -> the session's line for the person, or empty
  Quit,
  Detach,        // closes the connection; the reader waits for the next Open
};

// What ends a batch of rows.
enum class BatchEnd : uint8_t { More = 0, End = 1, Error = 2 };

class Writer {
 public:
  void clear() { bytes_.clear(); }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }
  void u8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void u32(uint32_t v) { raw(&v, sizeof v); }
  void i64(int64_t v) { raw(&v, sizeof v); }
  void f64(double v) { raw(&v, sizeof v); }
  void text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes_.append(s);
  }
  void value(const Value& v);
  void values(const std::vector<Value>& row);
  void column(const ColumnInfo& c);
  void columns(const std::vector<ColumnInfo>& cols);
  void error(const DbError& e);
  void table(const TableInfo& t);

 private:
  void raw(const void* p, size_t n) { bytes_.append(static_cast<const char*>(p), n); }
  std::string bytes_;
};

// Reads what a Writer wrote; a body that ends too early raises DbError.
class Reader {
 public:
  Reader() = default;
  Reader(const char* data, size_t size) : p_(data), end_(data + size) {}
  bool at_end() const { return p_ >= end_; }
  uint8_t u8() { return static_cast<uint8_t>(*take(1)); }
  uint32_t u32() { return pod<uint32_t>(); }
  int64_t i64() { return pod<int64_t>(); }
  double f64() { return pod<double>(); }
  std::string text() {
    uint32_t n = u32();
    const char* p = take(n);
    return std::string(p, n);
  }
  Value value();
  void values(std::vector<Value>& row);
  ColumnInfo column();
  std::vector<ColumnInfo> columns();
  DbError error();
  TableInfo table();

 private:
  template <class T>
  T pod() {
    T v;
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
  }
  const char* take(size_t n);
  const char* p_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace bm::data::source_reader
