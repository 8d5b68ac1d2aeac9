/*
 * Decides whether two connections lead to the same database, so that a step does not copy a
 * database into itself. Connections of different driver kinds never match. For SQL Server, when a
 * file mapping has been installed and both sit on the local server, the files they map to are
 * compared; otherwise the server name, with each local alias folded to one key, and the database
 * name are compared. Other kinds compare their server names as file paths, with an optional host
 * prefix.
 */
#include "data/same_database.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/utf8.h"

namespace bm::data {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The names by which a client reaches the SQL Server on its own machine.
std::string server_key(const std::string& server) {
  // Example: ' LocalHost ' and '.' both become '(local)', while 'DB01' becomes 'db01'.
  std::string s = lower(trim(server));
  if (s.empty() || s == "(local)" || s == "." || s == "localhost" || s == "127.0.0.1") return "(local)";
  return s;
}

// A value of an "ODBC CONNECT" string (KEY=value;...), empty when absent.
std::string connect_string_value(const std::string& cs, const std::string& key) {
  // The whole string is lower-cased before matching, so the key must be given in lower case and
  // the value comes back lower-cased. The last pair needs no trailing semicolon.
  std::string l = lower(cs);
  size_t pos = 0;
  while (pos < l.size()) {
    size_t semi = l.find(';', pos);
    if (semi == std::string::npos) semi = l.size();
    std::string part = l.substr(pos, semi - pos);
    size_t eq = part.find('=');
    if (eq != std::string::npos && trim(part.substr(0, eq)) == key) return trim(part.substr(eq + 1));
    pos = semi + 1;
  }
  return {};
}

std::function<std::string(const std::string&)>& database_files() {
  // Empty until set_server_database_files installs a mapping; local_database_file checks for that
  // first.
  static std::function<std::string(const std::string&)> f;
  return f;
}

bool same_file(const std::string& a, const std::string& b);

// The file of a database on the local server, where the server keeps databases as files.
std::string local_database_file(const Connection& c) {
  // A connection given by a connect string is left to the key comparison.
  if (!database_files() || !param_value(c.params(), "ODBC CONNECT").empty()) return {};
  if (server_key(param_value(c.params(), "SERVER NAME")) != "(local)") return {};
  std::string name = trim(param_value(c.params(), "DATABASE NAME"));
  return name.empty() ? std::string() : database_files()(name);
}

std::string server_database_key(const Connection& c) {
  std::string cs = param_value(c.params(), "ODBC CONNECT");
  // Example: 'Server=.;Database=Sales' gives '(local)|sales'.
  if (!cs.empty())
    return server_key(connect_string_value(cs, "server")) + "|" + connect_string_value(cs, "database");
  return server_key(param_value(c.params(), "SERVER NAME")) + "|" + lower(trim(param_value(c.params(), "DATABASE NAME")));
}

// "host:path" reaches a Firebird server; a drive letter ("C:\...") is no host.
bool has_host(const std::string& name) {
  // Requiring the colon past index 1 reads 'C:\db.fdb' as a drive, not a one-letter host.
  size_t colon = name.find(':');
  return colon != std::string::npos && colon > 1;
}

bool same_file(const std::string& a, const std::string& b) {
  std::string ta = trim(a), tb = trim(b);
  if (ta.empty() || tb.empty()) return false;
  // A host form matches only another host form; hosts compare case-insensitively and the paths
  // after the colon by a recursive call.
  if (has_host(ta) || has_host(tb)) {
    if (!has_host(ta) || !has_host(tb)) return false;
    size_t ca = ta.find(':'), cb = tb.find(':');
    return lower(ta.substr(0, ca)) == lower(tb.substr(0, cb)) && same_file(ta.substr(ca + 1), tb.substr(cb + 1));
  }
  std::error_code ec;
  std::filesystem::path pa = platform::utf8_path(ta), pb = platform::utf8_path(tb);
  // equivalent settles it when both files exist; otherwise both paths are normalised, so
  // 'a/../b.fdb' and 'b.fdb' still match when the file is absent.
  if (std::filesystem::equivalent(pa, pb, ec) && !ec) return true;
  ec.clear();
  std::filesystem::path na = std::filesystem::weakly_canonical(pa, ec);
  if (ec) na = std::filesystem::absolute(pa).lexically_normal();
  ec.clear();
  std::filesystem::path nb = std::filesystem::weakly_canonical(pb, ec);
  if (ec) nb = std::filesystem::absolute(pb).lexically_normal();
#ifdef _WIN32
  // Windows file names ignore case.
  auto text = [](const std::filesystem::path& p) {
    std::u8string u = p.generic_u8string();
    return lower(std::string(u.begin(), u.end()));
  };
  return text(na) == text(nb);
#else
  return na == nb;
#endif
}

}  // namespace

void set_server_database_files(std::function<std::string(const std::string& name)> file_of) {
  database_files() = std::move(file_of);
}

bool same_database(const Connection& a, const Connection& b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == DriverKind::MSSQL) {
    std::string fa = local_database_file(a), fb = local_database_file(b);
    if (!fa.empty() && !fb.empty()) return same_file(fa, fb);
    std::string ka = server_database_key(a), kb = server_database_key(b);
    // Each key holds a '|', so back() has a character; a key that ends in it has no database name
    // and never counts as a match.
    return ka == kb && ka.back() != '|';
  }
  return same_file(param_value(a.params(), "SERVER NAME"), param_value(b.params(), "SERVER NAME"));
}

}  // namespace bm::data
