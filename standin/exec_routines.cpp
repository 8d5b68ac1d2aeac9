// CREATE and ALTER of procedures, functions, triggers and views, from the statement's tree.
#include "standin/sql_parser.h"
#include "standin/sql_to_sqlite.h"
#include "standin/sqlite_values.h"
#include "standin/standin_session.h"
#include "data/error.h"

namespace bm::data::standin {

void StandinSession::create_routine(const ast::CreateRoutine& r) {
  RoutineDef def = routine_def(r);
  auto existing = catalog_.routine(r.name);
  if (r.alter) {
    if (!existing || existing->kind != def.kind) throw DbError("Invalid object name '" + r.name + "'.");
  } else {
    unique_object_check(r.name);
  }
  switch (r.kind) {
    case ast::CreateRoutine::Kind::View: create_view(r); break;
    case ast::CreateRoutine::Kind::Procedure: check_body(r.body); break;
    case ast::CreateRoutine::Kind::Function:
      check_body(r.body);
      register_user_function(db_, this, lower(r.name), static_cast<int>(r.params.size()));
      break;
    case ast::CreateRoutine::Kind::Trigger: {
      auto table = catalog_.table(r.table);
      if (!table) throw DbError("Invalid object name '" + r.table + "'.");
      def.table = table->name;
      check_body(r.body);
      if (existing) def.enabled = existing->enabled;
      break;
    }
  }
  catalog_.save_routine(def);
}

// The body must be valid T-SQL when it is stored, as SQL Server compiles it then.
void StandinSession::check_body(const std::string& body) { parsed(body, false); }

// A view is a SQLite view over the translated query; SQL Server checks the objects it reads
// when it is created.
void StandinSession::create_view(const ast::CreateRoutine& r) {
  const Tokens& t = r.select.tokens;
  size_t end = t.size() - 1;
  TranslateContext ctx;
  ctx.is_user_function = [this](const std::string& n) { return catalog_.object_kind(n) == "FN"; };
  column_kinds(t, 0, end, ctx);
  Translator vt(t, 0, end, ctx);
  bool top = false;
  std::string select = vt.select(nullptr, &top);
  if (!vt.at_end()) throw DbError(syntax_error_near(t[vt.pos()]));
  check_view_columns(r.name, select, r.columns, vt.shape());
  std::string cols;
  for (auto& c : r.columns) cols += (cols.empty() ? "" : ", ") + sql_name(c);
  if (!cols.empty()) cols = " (" + cols + ")";
  if (r.alter) exec_sql(db_, "DROP VIEW IF EXISTS " + sql_name(r.name));
  exec_sql(db_, "CREATE VIEW " + sql_name(r.name) + cols + " AS " + select);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, ("SELECT * FROM " + sql_name(r.name)).c_str(), -1, &s, nullptr) != SQLITE_OK) {
    DbError err = last_error("CREATE VIEW");
    sqlite3_finalize(s);
    throw err;
  }
  sqlite3_finalize(s);
}

}  // namespace bm::data::standin
