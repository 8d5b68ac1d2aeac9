// Writing a whole file and, when that fails, the system's own reason: what a message tells the
// technician next to the path ("拒绝访问。" on a Chinese Windows, "Permission denied" elsewhere).
#pragma once
#include <filesystem>
#include <string>

namespace bm::platform {

// Makes the file anew with `bytes` as its content. Empty text when it was written, else the
// system's reason.
std::string write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace bm::platform
