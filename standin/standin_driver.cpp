#include "standin/standin_driver.h"

#include <filesystem>

#include "standin/standin_session.h"
#include "standin/tsql_lexer.h"
#include "data/error.h"
#include "platform/utf8.h"

namespace bm::data::standin {

namespace {

class StandinDriver : public Driver {
 public:
  explicit StandinDriver(std::string folder) : folder_(std::move(folder)) {}

  std::unique_ptr<Session> connect(const std::vector<std::string>& params) override {
    std::string name = param_value(params, "DATABASE NAME");
    if (name.empty()) name = "master";
    std::string file = database_file(folder_, name);
    if (!iequals(name, "master") && !std::filesystem::exists(platform::utf8_path(file)))
      throw DbError("Cannot open database \"" + name + "\" requested by the login. The login failed.",
                    DbError::Kind::Connection);
    return std::make_unique<StandinSession>(file, name, folder_);
  }

 private:
  std::string folder_;
};

}  // namespace

std::string database_file(const std::string& folder, const std::string& name) {
  // Lowercasing makes 'Sales' and 'SALES' name one file, e.g. folder/sales.sqlsrv.db.
  return platform::path_utf8(platform::utf8_path(folder) / platform::utf8_path(lower(name) + ".sqlsrv.db"));
}

std::shared_ptr<Driver> make_driver(const std::string& folder) {
  std::filesystem::create_directories(platform::utf8_path(folder));
  return std::make_shared<StandinDriver>(folder);
}

void create_database(const std::string& folder, const std::string& name) {
  std::filesystem::create_directories(platform::utf8_path(folder));
  StandinSession master(database_file(folder, "master"), "master", folder);
  auto stmt = master.prepare("CREATE DATABASE [" + name + "]");
  stmt->execute({});
}

}  // namespace bm::data::standin
