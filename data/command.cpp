#include "data/command.h"

#include <cctype>
#include <sstream>

namespace bm::data {

Command::Command(std::string component, Connection& connection, std::vector<std::string> lines)
    : component_(std::move(component)), connection_(&connection), lines_(std::move(lines)) {}

std::string Command::text() const {
  std::string t;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) t += '\n';
    t += lines_[i];
  }
  return t;
}

void Command::execute() {
  // Sent unchanged: no parameter scan, so ":NEW.x" in a trigger body reaches the database.
  Session& session = connection_->session();
  try {
    auto stmt = session.prepare(text());
    stmt->execute({});
    stmt->close_cursor();
  } catch (const DbError& e) {
    throw statement_failed(*connection_, text(), e);
  }
}

namespace {

// The table or view a "CREATE VIEW|TABLE name" text creates, without schema and brackets; empty
// for any other text.
std::string created_object(const std::string& text) {
  std::istringstream in(text);
  std::string create, kind, name;
  in >> create >> kind >> name;
  auto upper = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  if (upper(create) != "CREATE" || (upper(kind) != "VIEW" && upper(kind) != "TABLE")) return "";
  if (auto paren = name.find('('); paren != std::string::npos) name.resize(paren);
  if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  if (name.size() > 2 && (name.front() == '[' || name.front() == '"')) name = name.substr(1, name.size() - 2);
  return name;
}

}  // namespace

bool Command::execute_guarded() {
  try {
    execute();
    return true;
  } catch (const DbError& e) {
    // Skipped because the object is there already; a view or table that is still missing after
    // the failure is what the later steps need, so its failure is raised after all.
    std::string object = created_object(text());
    if (object.empty()) return false;
    try {
      connection_->session().describe_table(object);
      return false;
    } catch (const DbError&) {
    }
    DbError err = e;
    err.add_context(component_ + ": " + object + " was not created");
    throw err;
  }
}

}  // namespace bm::data
