// Code page 936 as Windows maps it: the same table on every system, the user-defined area
// included, and no character lost or guessed on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/encoding.h"

namespace bm::data {
namespace {

std::string utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(CodePage936, CharactersBothWays) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"中文书店", "\xD6\xD0\xCE\xC4\xCA\xE9\xB5\xEA"},
      {"ISBN 7-5063", "ISBN 7-5063"},
      {"\u20AC", "\x80"},               // the euro sign, a single byte
      {"\u00B7", "\xA1\xA4"},           // middle dot
      {"\uE4C6", "\xA1\x40"},           // user-defined area, the 2,149 codes before AAA1 ...
      {"\uE000", "\xAA\xA1"},           // ... the area AAA1-AFFE ...
      {"\uE4C5", "\xFE\xFE"},           // ... and the last of F8A1-FEFE
      {"\uE76C", "\xA2\xE3"},           // an unassigned code of the GB2312 rows
      {"\uF8F5", "\xFF"},               // the one single byte above the euro sign
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_to_gbk(c.text), std::string(c.bytes)) << c.text;
    EXPECT_EQ(gbk_to_utf8(c.bytes), std::string(c.text)) << c.text;
  }
}

TEST(CodePage936, TextItCannotHoldIsRefusedWhole) {
  for (const char* text : {"书\xF0\x9F\x98\x80", "\u0917", "书\u00AD店", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "a\xFF"})
    EXPECT_FALSE(utf8_to_gbk(text).has_value()) << text;
}

TEST(CodePage936, BytesThatAreNotCharactersBecomeReplacementMarks) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"\x81\x30", "\uFFFD" "0"},       // a lead byte before a byte that cannot follow it
      {"\xD6\xD0\xD6", "中\uFFFD"},      // cut after a lead byte
      {"\xD6\x7F\xD6\xD0", "\uFFFD\x7F中"},  // 7F follows no lead byte: it is read on its own
  };
  for (const auto& c : cases) EXPECT_EQ(gbk_to_utf8(c.bytes), std::string(c.text)) << c.text;
}

// Every byte sequence and every character of the Basic Multilingual Plane, converted, give the
// same digest on every system: the table is Windows' own wherever the program runs.
TEST(CodePage936, TheWholeTableIsTheSameOnEverySystem) {
  uint64_t digest = 1469598103934665603ull;
  auto add = [&](const std::string& s) {
    for (unsigned char c : s) digest = (digest ^ c) * 1099511628211ull;
    digest = (digest ^ 0xFF) * 1099511628211ull;
  };
  int mapped = 0;
  for (int a = 0x80; a <= 0xFF; ++a) add(gbk_to_utf8(std::string(1, static_cast<char>(a))));
  for (int a = 0x81; a <= 0xFE; ++a)
    for (int b = 0x40; b <= 0xFE; ++b) add(gbk_to_utf8({static_cast<char>(a), static_cast<char>(b)}));
  for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    auto bytes = utf8_to_gbk(utf8(cp));
    add(bytes.value_or("-"));
    mapped += bytes.has_value();
  }
  EXPECT_EQ(mapped, 23942);
  EXPECT_EQ(digest, 0xa32151b9ab218445ull) << std::hex << digest;
}

}  // namespace
}  // namespace bm::data
