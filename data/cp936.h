// Code page 936 as Windows maps it, user-defined area (private-use characters) included.
// One implementation per platform: the Windows API on Windows, ICU's "windows-936" elsewhere.
#pragma once
#include <string>

namespace bm::data::cp936 {

// Whole-string conversions; false (with `out` unspecified) when any byte sequence or character
// has no mapping. No best-fit substitutes: a character converts to itself or not at all.
bool decode(const std::string& bytes, std::u16string& out);
bool encode(const std::u16string& text, std::string& out);

}  // namespace bm::data::cp936
