// Files that only this user may read, in a folder that only this user may reach: made fresh for
// one run of the program, checked to be a real folder of ours (not a link, not someone else's),
// and files in it created new, never through a link. Folders that earlier runs left behind (a run
// that was killed) are found by their lock and removed.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

namespace bm::platform {

// Makes a new folder under `base` named `prefix` and a random tail, reachable by this user only,
// and claims it for this process (a lock that ends with the process). Empty, with the reason in
// `why`, when none can be had.
std::filesystem::path make_private_folder(const std::filesystem::path& base, const std::string& prefix,
                                          std::string& why);

// Removes a folder made by make_private_folder with all that is in it, and lets its lock go.
void remove_private_folder(const std::filesystem::path& dir);

// Whether `dir` is a real folder (not a link), owned by this user and closed to everyone else.
bool is_private_folder(const std::filesystem::path& dir, std::string& why);

// Creates `file`, which must not exist (a link there neither), readable and writable by this user
// only, open for writing. Null on failure.
std::FILE* create_private_file(const std::filesystem::path& file);
// Opens a file made by create_private_file to write it again from its start, never through a
// link. Null on failure.
std::FILE* rewrite_private_file(const std::filesystem::path& file);

// Removes the folders under `base` named `prefix`... that belong to this user and whose run has
// ended (no live process holds their lock). Returns how many went.
int remove_abandoned_folders(const std::filesystem::path& base, const std::string& prefix);

}  // namespace bm::platform
