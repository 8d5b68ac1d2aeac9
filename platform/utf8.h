// Text as the program keeps it (UTF-8) where the system wants its own forms: UTF-16 for the
// Windows API, a path object for file names.
#pragma once
#include <filesystem>
#include <string>

namespace bm::platform {

#ifdef _WIN32
std::wstring to_wide(const std::string& utf8);
std::string from_wide(const std::wstring& wide);
#endif

// A file name given as UTF-8 (on Windows a narrow name would be read in the ANSI code page).
std::filesystem::path utf8_path(const std::string& utf8);
// The name of a path as UTF-8, with the system's one separator throughout (on Windows a folder
// typed as "D:/shop" and a file name joined to it read "D:\shop\file").
std::string path_utf8(const std::filesystem::path& path);

// Makes the C library's character set UTF-8 where it decides how text bytes name files (not on
// Windows, whose file names are UTF-16); numbers and messages keep their locale.
void use_utf8_c_library_text();

}  // namespace bm::platform
