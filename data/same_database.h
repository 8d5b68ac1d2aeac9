// Whether two connections reach the same database: the same file however its path is written
// (relative or absolute, with "." and ".." parts, through a link), or the same database name on
// the same server. Copying a database into itself would clear it first and then copy nothing.
#pragma once
#include <functional>
#include <string>

#include "data/connection.h"

namespace bm::data {

bool same_database(const Connection& a, const Connection& b);

// How the driver that serves SQL Server on this machine turns a database name into the file that
// holds it, where it keeps databases as files (the stand-in: "qimbookep", "./qimbookep" and the
// file's full path are one database); none for a real server, which compares names.
void set_server_database_files(std::function<std::string(const std::string& name)> file_of);

// What a step shows when its source and target are one database.
inline constexpr const char* kSameDatabaseMessage = "源数据库和目标数据库是同一个数据库，不能转移";

}  // namespace bm::data
