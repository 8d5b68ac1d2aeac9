// Bytes of the TDS wire: little-endian numbers (big-endian where the protocol says so), UCS-2
// texts, and a reader that never reads past what it was given.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace bm::server {

// A message that does not follow the protocol: the connection that sent it is closed.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Reader {
 public:
  Reader(const std::string& data, size_t begin = 0, size_t end = std::string::npos)
      : d_(data), pos_(begin), end_(end == std::string::npos || end > data.size() ? data.size() : end) {}
  size_t pos() const { return pos_; }
  size_t left() const { return end_ - pos_; }
  bool at_end() const { return pos_ >= end_; }
  void need(size_t n) const {
    if (n > left()) throw ProtocolError("a length runs past the end of the message");
  }
  void skip(size_t n) {
    need(n);
    pos_ += n;
  }
  uint8_t u8() {
    need(1);
    return static_cast<uint8_t>(d_[pos_++]);
  }
  uint16_t u16() { return static_cast<uint16_t>(le(2)); }
  uint32_t u32() { return static_cast<uint32_t>(le(4)); }
  uint64_t u64() { return le(8); }
  uint16_t u16_be() {
    uint16_t hi = u8();
    return static_cast<uint16_t>(hi << 8 | u8());
  }
  std::string bytes(size_t n) {
    need(n);
    std::string out = d_.substr(pos_, n);
    pos_ += n;
    return out;
  }
  // `chars` UCS-2 characters, as UTF-8.
  std::string ucs2(size_t chars);
  // A text with a one-byte (B_VARCHAR) or two-byte (US_VARCHAR) character count before it.
  std::string b_varchar() { return ucs2(u8()); }
  std::string us_varchar() { return ucs2(u16()); }

 private:
  uint64_t le(int n) {
    need(static_cast<size_t>(n));
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(d_[pos_ + i])) << (8 * i);
    pos_ += static_cast<size_t>(n);
    return v;
  }
  const std::string& d_;
  size_t pos_, end_;
};

class Writer {
 public:
  std::string& data() { return d_; }
  size_t size() const { return d_.size(); }
  void u8(unsigned v) { d_.push_back(static_cast<char>(v & 0xFF)); }
  void u16(unsigned v) { le(v, 2); }
  void u32(uint32_t v) { le(v, 4); }
  void u64(uint64_t v) { le(v, 8); }
  void u16_be(unsigned v) {
    u8(v >> 8);
    u8(v);
  }
  void u32_be(uint32_t v) {
    for (int i = 3; i >= 0; --i) u8(v >> (8 * i));
  }
  void bytes(const std::string& b) { d_ += b; }
  // UTF-8 text as UCS-2 (characters beyond the basic plane as surrogate pairs).
  void ucs2(const std::string& utf8);
  void b_varchar(const std::string& utf8);
  void us_varchar(const std::string& utf8);
  // Writes a two-byte length at `at` that counts the bytes written after it.
  void patch_u16(size_t at, unsigned v) {
    d_[at] = static_cast<char>(v & 0xFF);
    d_[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  }

 private:
  void le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) d_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::string d_;
};

// UCS-2 (UTF-16LE) bytes to UTF-8 and back; unpaired surrogates become U+FFFD.
std::string utf16le_to_utf8(const std::string& bytes);
std::string utf8_to_utf16le(const std::string& utf8);
// Characters of UTF-16 that a UTF-8 text takes.
size_t utf16_units(const std::string& utf8);

}  // namespace bm::server
