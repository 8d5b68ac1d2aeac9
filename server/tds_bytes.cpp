/*
 * Converts text between the UTF-8 used in the program and the UTF-16LE of the wire, and writes and
 * reads the length-prefixed texts of TDS. Both directions replace what cannot be decoded with
 * U+FFFD instead of failing, and the varchar writers cut the text to what their count can hold.
 */
#include "server/tds_bytes.h"

namespace bm::server {

std::string utf16le_to_utf8(const std::string& b) {
  std::string out;
  out.reserve(b.size());
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
  };
  // An odd last byte is dropped. A high surrogate followed by a low one makes one code point: D83D
  // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// The code points of UTF-8 text; a malformed byte is U+FFFD.
template <typename F>
void each_code_point(const std::string& s, F&& f) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<uint8_t>(s[i]);
    // Sequence length from the lead byte (110xxxxx one more, 1110xxxx two, 11110xxx three); a
    // stray continuation byte or a higher lead byte is -1. A sequence running past the end, or a
    // bad continuation byte below, yields U+FFFD and resumes at the next byte.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
      f(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto n = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (n & 0x3F);
    }
    if (!ok) {
      f(0xFFFD);
      ++i;
      continue;
    }
    f(cp);
    i += static_cast<size_t>(extra) + 1;
  }
}

}  // namespace

std::string utf8_to_utf16le(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  auto put = [&](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  each_code_point(utf8, [&](uint32_t cp) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  });
  return out;
}

size_t utf16_units(const std::string& utf8) {
  size_t n = 0;
  each_code_point(utf8, [&](uint32_t cp) { n += cp >= 0x10000 ? 2 : 1; });
  return n;
}

std::string Reader::ucs2(size_t chars) { return utf16le_to_utf8(bytes(chars * 2)); }

void Writer::ucs2(const std::string& utf8) { d_ += utf8_to_utf16le(utf8); }

void Writer::b_varchar(const std::string& utf8) {
  std::string w = utf8_to_utf16le(utf8);
  // 510 bytes are 255 units, the most a one-byte count holds; the count is in units, half the
  // bytes.
  if (w.size() > 510) w.resize(510);
  u8(static_cast<unsigned>(w.size() / 2));
  d_ += w;
}

void Writer::us_varchar(const std::string& utf8) {
  std::string w = utf8_to_utf16le(utf8);
  // 131070 bytes are 65535 units, the most a two-byte count holds.
  if (w.size() > 131070) w.resize(131070);
  u16(static_cast<unsigned>(w.size() / 2));
  d_ += w;
}

}  // namespace bm::server
