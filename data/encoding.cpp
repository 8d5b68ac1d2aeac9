#include "data/encoding.h"

#include "data/cp936.h"

namespace bm::data {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// Code page 936 holds this private-use character as the byte 0xFF. Windows' table reads the
// byte back as it (Wine's does not): said here so that every system reads it alike.
constexpr char16_t kByteFF = 0xF8F5;

// Strict UTF-8 to UTF-16: false on overlong forms, surrogates, values past U+10FFFF and cut
// sequences.
bool utf8_to_utf16(const std::string& in, std::u16string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    char32_t cp;
    size_t len;
    if (c < 0x80) cp = c, len = 1;
    else if (c >= 0xC2 && c <= 0xDF) cp = c & 0x1F, len = 2;
    else if (c >= 0xE0 && c <= 0xEF) cp = c & 0x0F, len = 3;
    else if (c >= 0xF0 && c <= 0xF4) cp = c & 0x07, len = 4;
    else return false;
    if (i + len > in.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char t = static_cast<unsigned char>(in[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return true;
}

// Code page 936 text holds no surrogates, so each unit is one character.
std::string utf16_to_utf8(const std::u16string& in) {
  std::string out;
  out.reserve(in.size() * 3);
  for (char16_t u : in) append_utf8(out, u);
  return out;
}

// One character of text that did not convert whole: a double-byte code, a single byte, or
// U+FFFD for a byte that starts nothing valid (the byte after it is read afresh).
char16_t decode_one(const std::string& gbk, size_t& i) {
  unsigned char c = static_cast<unsigned char>(gbk[i]);
  std::u16string one;
  if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size() && cp936::decode(gbk.substr(i, 2), one) && one.size() == 1) {
    i += 2;
    return one[0];
  }
  ++i;
  if (c == 0xFF) return kByteFF;
  if (cp936::decode(std::string(1, static_cast<char>(c)), one) && one.size() == 1) return one[0];
  return kReplacement;
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

size_t utf8_length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::optional<std::string> utf8_to_gbk(const std::string& utf8) {
  if (is_ascii(utf8)) return utf8;
  std::u16string wide;
  std::string out;
  if (!utf8_to_utf16(utf8, wide) || !cp936::encode(wide, out)) return std::nullopt;
  return out;
}

std::string gbk_to_utf8(const std::string& gbk) {
  if (is_ascii(gbk)) return gbk;
  std::u16string wide;
  if (cp936::decode(gbk, wide)) return utf16_to_utf8(wide);
  std::string out;
  out.reserve(gbk.size() * 2);
  for (size_t i = 0; i < gbk.size();) append_utf8(out, decode_one(gbk, i));
  return out;
}

}  // namespace bm::data
