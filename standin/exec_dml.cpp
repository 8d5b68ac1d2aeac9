// Queries and data changes: identity rules, AFTER triggers, result columns.
#include <algorithm>
#include <memory>
#include <set>

#include "standin/sqlite_values.h"
#include "standin/standin_session.h"
#include "data/error.h"

namespace bm::data::standin {

namespace {

// Joins the names, each quoted by sql_name, with ", " between them; {a, b} gives quoted a, then ",
// ", then quoted b, and an empty list gives an empty string.
std::string column_list(const std::vector<std::string>& cols) {
  std::string out;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) out += ", ";
    out += sql_name(cols[i]);
  }
  return out;
}

// A substring test on the upper-cased event list, so callers must pass the event in upper case; a
// list holding both INSERT and UPDATE matches either event.
bool has_event(const std::string& events, const std::string& event) {
  return upper(events).find(event) != std::string::npos;
}

// A program value as the helper trigger would have seen it in a column of the type: dates and
// times as their text, exact numbers as numbers where the column holds numbers.
Value bound_form(const Value& v, const SqlType& type) {
  using F = SqlType::Family;
  // A Decimal stays as it is for a decimal column. For an integer or float column, scale 0 binds
  // its units as an integer and any other scale binds to_double of it. For any other column it
  // binds as text.
  if (auto* d = std::get_if<Decimal>(&v)) {
    if (type.family() == F::Decimal) return v;
    if (type.family() == F::Integer || type.family() == F::Float)
      return d->scale == 0 ? Value(d->units) : Value(to_double(*d));
    // Decimals bound to text-like or other columns take their text form.
    return value_text(v);
  }
  // Dates and times always bind as their text, whatever the column's type.
  if (std::holds_alternative<Timestamp>(v) || std::holds_alternative<Date>(v) || std::holds_alternative<Time>(v))
    return value_text(v);
  return v;
}

// Whether a column's stored form differs from what SQLite keeps of a value (the helper
// triggers' fix): numbers, dates, char(n).
bool fixed_on_store(const ColumnDef& c) {
  // Binary columns are never counted. Every non-text family is counted, and of the text types only
  // char and nchar are.
  auto f = c.type.family();
  if (f == SqlType::Family::Binary) return false;
  return f != SqlType::Family::Text || c.type.name == "char" || c.type.name == "nchar";
}

}  // namespace

// The statement is translated from its tokens. SELECT INTO runs at once without a plan. Anything
// else is prepared and run, and the plan goes to `cache` only when the statement is top-level and
// assigns no variables.
void StandinSession::run_dml(const ast::Dml& d, Params& p, ResultSet* result, int64_t& rows,
                             std::unique_ptr<Plan>* cache) {
  std::unique_ptr<Plan> local = std::make_unique<Plan>();
  Plan& plan = *local;
  plan.table = d.table;
  plan.columns = d.columns;
  plan.parameter_row = d.parameter_row;
  const Tokens& t = d.text.tokens;
  // b and e bound the tokens handed to column_kinds and the Translator; the last token lies
  // outside that range.
  size_t b = 0, e = t.size() - 1;
  // A copy of the frame's context, so this statement's counts and callbacks don't change the
  // frame.
  TranslateContext ctx = frames_.back()->ctx;
  // Cleared so that plan.params counts only this statement's markers and ctx.assigns tells whether
  // it sets variables.
  ctx.params = 0;
  ctx.assigns = false;
  ctx.is_user_function = [this](const std::string& n) { return catalog_.object_kind(n) == "FN"; };
  ctx.is_numeric_variable = [this](const std::string& n) { return numeric_variable(n); };
  column_kinds(t, b, e, ctx);
  Translator tr(t, b, e, ctx);
  plan.tr = tr.statement();
  plan.params = ctx.params;
  // SELECT ... INTO creates a table, so the schema-change hook runs after it and nothing is kept.
  if (plan.tr.kind == Translated::Kind::Select && !plan.tr.into.empty()) {
    select_into(plan.tr, p, rows);
    changed_schema();
    return;
  }
  // A statement that assigns variables hands no rows to the caller's result.
  if (ctx.assigns) result = nullptr;
  prepare_plan(plan);
  // Records the definitions version that was current when the plan was prepared.
  plan.version = version_;
  // A plan that reads variables or trigger tables belongs to its frame; only top-level
  // statements are kept.
  bool cacheable = cache && frames_.size() == 1 && !ctx.assigns;
  run_plan(plan, p, result, rows);
  if (cacheable) {
    *cache = std::move(local);
  } else if (result && result->stmt && result->stmt == plan.stmt) {
    result->owned = true;  // the rows outlive this plan
    plan.stmt = nullptr;
  }
}

// The cached table definitions and trigger lists are cleared when either version_ or SQLite's
// data_version differs from the values seen at the last fill.
void StandinSession::refresh_catalog_cache() {
  // Our own definitions change with version_; another connection's show in data_version.
  int64_t data_version = 0;
  // Prepared once and kept. It is reset after each use so the next call can step it again, and
  // when it can't be read data_version stays 0.
  if (!data_version_stmt_) sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &data_version_stmt_, nullptr);
  if (data_version_stmt_ && sqlite3_step(data_version_stmt_) == SQLITE_ROW)
    data_version = sqlite3_column_int64(data_version_stmt_, 0);
  if (data_version_stmt_) sqlite3_reset(data_version_stmt_);
  if (cache_version_ != version_ || cache_data_version_ != data_version) {
    table_defs_.clear();
    triggers_.clear();
    cache_version_ = version_;
    cache_data_version_ = data_version;
  }
}

// Trigger lists are cached per lower-cased table name until the next refresh clears them, so the
// returned reference is only good until then.
const std::vector<RoutineDef>& StandinSession::triggers_of(const std::string& table) {
  refresh_catalog_cache();
  std::string key = lower(table);
  auto it = triggers_.find(key);
  if (it == triggers_.end()) it = triggers_.emplace(key, catalog_.triggers_of(table)).first;
  return it->second;
}

// Definitions are cached per lower-cased name, and a missing table is cached as an empty entry.
// The pointer is only good until the next refresh clears the map.
const TableDef* StandinSession::table_def(const std::string& name) {
  refresh_catalog_cache();
  std::string key = lower(name);
  auto it = table_defs_.find(key);
  if (it == table_defs_.end()) it = table_defs_.emplace(key, catalog_.table(name)).first;
  return it->second ? &*it->second : nullptr;
}

// Installs two lazy callbacks on ctx. The first call of either one scans the tokens once and fills
// the shared sets, and both callbacks then answer from those sets.
void StandinSession::column_kinds(const Tokens& t, size_t b, size_t e, TranslateContext& ctx) {
  // Looked up when the translation first asks: the columns of every table the statement names
  // (inside a trigger, "inserted" and "deleted" are the trigger's table), exact where no table
  // named has a column of that name of another type.
  struct Found {
    bool done = false;
    std::set<std::string> exact, other, money;
  };
  // Shared so that both callbacks, which outlive this call inside ctx, see the same sets and the
  // same done flag.
  auto found = std::make_shared<Found>();
  std::string trigger_table = ctx.trigger_table;
  // t is captured by reference, so the callbacks may only be called while the token vector still
  // exists.
  auto load = [this, &t, b, e, found, trigger_table]() {
    if (found->done) return;
    found->done = true;
    std::set<std::string> seen;
    // Every name token in [b, e) is tried as a table, once each; names that aren't tables are
    // skipped.
    for (size_t i = b; i < e && i < t.size(); ++i) {
      if (!t[i].is_name()) continue;
      std::string name = lower(t[i].text);
      if ((name == "inserted" || name == "deleted") && !trigger_table.empty()) name = lower(trigger_table);
      if (!seen.insert(name).second) continue;
      auto def = table_def(name);
      if (!def) continue;
      for (const auto& c : def->columns) {
        (c.type.family() == SqlType::Family::Decimal ? found->exact : found->other).insert(lower(c.name));
        if (c.type.name == "money" || c.type.name == "smallmoney") found->money.insert(lower(c.name));
      }
    }
  };
  // A column counts as exact only if no named table has it with another type; "price" that is
  // decimal in one table and int in another is not exact.
  ctx.is_decimal_column = [found, load](const std::string& column) {
    load();
    return found->exact.count(column) && !found->other.count(column);
  };
  ctx.is_money_column = [found, load](const std::string& column) {
    load();
    return found->money.count(column) > 0;
  };
}

// INSERT builds its SQL after the identity and column checks, and UPDATE refuses the identity
// column. Every kind ends with the SQL prepared into plan.stmt, and a failed preparation goes to
// fail_sqlite with the SQL as context.
void StandinSession::prepare_plan(Plan& plan) {
  Translated& tr = plan.tr;
  if (tr.kind != Translated::Kind::Select) {
    // INSERT changes the table it names; UPDATE and DELETE may name it by an alias of their FROM.
    const std::string& target = tr.kind == Translated::Kind::Insert ? plan.table : tr.table;
    auto def = catalog_.table(target);
    if (!def) {
      if (catalog_.object_kind(target) == "V")
        throw DbError("The SQL Server stand-in cannot emulate changes made through the view '" + target + "'.");
      throw DbError("Invalid object name '" + target + "'.");
    }
    const ColumnDef* id = def->identity();
    if (tr.kind == Translated::Kind::Insert) {
      // operator[] reads an unseen table as OFF, and it also adds an entry for that table.
      bool ident_on = id && identity_insert_[lower(def->name)];
      std::vector<std::string> cols = plan.columns;
      for (auto& c : cols)
        if (!def->column(c)) throw DbError("Invalid column name '" + c + "'.");
      // DEFAULT VALUES takes no column list, so it skips this filling.
      if (cols.empty() && tr.body != "DEFAULT VALUES") {
        if (ident_on)
          throw DbError("An explicit value for the identity column in table '" + def->name +
                        "' can only be specified when a column list is used and IDENTITY_INSERT is ON.");
        // Without a column list the values fill the columns other than the identity.
        for (auto& c : def->columns)
          if (!c.identity) cols.push_back(c.name);
      }
      if (id) {
        bool listed = std::any_of(cols.begin(), cols.end(), [&](auto& c) { return iequals(c, id->name); });
        if (listed && !ident_on)
          throw DbError("Cannot insert explicit value for identity column in table '" + def->name +
                        "' when IDENTITY_INSERT is set to OFF.");
        if (!listed && ident_on)
          throw DbError("Explicit value must be specified for identity column in table '" + def->name +
                        "' either when IDENTITY_INSERT is set to ON or when a replication user is inserting"
                        " into a NOT FOR REPLICATION identity column.");
      }
      // Table T with columns a and b and body "VALUES (?, ?)" gives INSERT INTO T (a, b) VALUES
      // (?, ?). DEFAULT VALUES with no columns gives "INSERT INTO T DEFAULT VALUES".
      plan.sql = "INSERT INTO " + sql_name(def->name) +
                 (cols.empty() ? std::string(" ") : " (" + column_list(cols) + ") ") + tr.body;
      // A row of parameters is stored by the session when no column it leaves out takes a
      // default that the helper triggers would have to bring to its stored form.
      bool store_here = plan.parameter_row > 0 && plan.parameter_row == cols.size() &&
                        plan.params == static_cast<int>(cols.size());
      for (const auto& c : def->columns) {
        bool listed = std::any_of(cols.begin(), cols.end(), [&](auto& n) { return iequals(n, c.name); });
        // An unlisted column whose default needs the stored-form fix leaves the whole row to the
        // helper triggers.
        if (!listed && !c.identity && !c.default_tsql.empty() && fixed_on_store(c)) store_here = false;
      }
      // When stored_types is not empty, bind_params converts each value to its column's stored
      // form, and the statement steps with prestored_ set.
      plan.stored_types.clear();
      if (store_here)
        for (auto& n : cols) plan.stored_types.push_back(def->column(n)->type);
    } else {
      if (tr.kind == Translated::Kind::Update && id)
        for (auto& c : tr.columns)
          if (iequals(c, id->name)) throw DbError("Cannot update identity column '" + id->name + "'.");
      plan.sql = tr.sql;
    }
    // The catalog's spelling of the name, used later to find the table's triggers and definition.
    tr.table = def->name;
  } else {
    plan.sql = tr.sql;
  }
  if (sqlite3_prepare_v2(db_, plan.sql.c_str(), -1, &plan.stmt, nullptr) != SQLITE_OK) {
    std::string context = plan.sql;
    fail_sqlite(0, context);
  }
}

// A column that comes straight from a column of a table in the main database takes its type,
// nullability, identity and default flag from the catalog. Any other column is described by the
// storage class of its value in the current row.
void StandinSession::describe_result(sqlite3_stmt* stmt, std::vector<ColumnInfo>& cols,
                                     std::vector<SqlType>& types,
                                     std::vector<std::pair<std::string, std::string>>* origins) {
  cols.clear();
  types.clear();
  if (origins) origins->clear();
  // Table definitions are looked up once per call, per table name.
  std::map<std::string, std::optional<TableDef>> tables;
  int n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i) {
    ColumnInfo ci;
    ci.name = sqlite3_column_name(stmt, i);
    SqlType type;
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    const char* schema = sqlite3_column_database_name(stmt, i);
    if (origins) {
      // Computed columns, and columns of temp or attached tables, get an empty table and column
      // name.
      bool known = table && origin && schema && std::string(schema) == "main";
      origins->emplace_back(known ? table : "", known ? origin : "");
    }
    if (table && origin && schema && std::string(schema) == "main") {
      auto it = tables.find(table);
      if (it == tables.end()) it = tables.emplace(table, catalog_.table(table)).first;
      if (it->second)
        if (const ColumnDef* c = it->second->column(origin)) {
          type = c->type;
          ci.nullable = c->nullable;
          ci.identity = c->identity;
          ci.has_default = !c->default_tsql.empty();
        }
    }
    if (!type.name.empty()) {
      describe_type(type, ci);
    } else {
      // This depends on the row the statement is on; a NULL or text value is described as text.
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: ci.type = ColumnType::Integer; ci.bits = 64; break;
        case SQLITE_FLOAT: ci.type = ColumnType::Float; break;
        case SQLITE_BLOB: ci.type = ColumnType::BinaryBlob; break;
        default: ci.type = ColumnType::Text; break;
      }
    }
    cols.push_back(ci);
    types.push_back(type);
  }
}

void StandinSession::bind_params(Plan& plan, Params& p) {
  sqlite3_stmt* stmt = plan.stmt;
  // Reset and cleared first, so a cached plan can be bound again.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // Counts the values left after p.next; min keeps the subtraction from wrapping. With 5 values,
  // next at 3 and 3 markers, 2 are left, which is fewer than 3, so it throws.
  if (p.values.size() - std::min(p.next, p.values.size()) < static_cast<size_t>(plan.params))
    throw DbError("The statement has " + std::to_string(plan.params) + " parameter markers but fewer values were given.");
  for (int k = 1; k <= plan.params; ++k) {
    // Consumes values from p in order, so the next statement in the batch starts after these.
    const Value& v = p.values[p.next++];
    if (plan.stored_types.empty()) {
      bind_value(stmt, k, v);
      continue;
    }
    // The value as its column stores it, refused as the helper trigger would refuse it.
    const SqlType& type = plan.stored_types[static_cast<size_t>(k - 1)];
    // A rejected value throws here as an INSERT error, before SQLite sees the row.
    Stored st = store_value(bound_form(v, type), type);
    if (!st.error.empty()) throw sqlite_error_text(st.error, database_, "INSERT");
    bind_value(stmt, k, st.value);
  }
}

void StandinSession::run_plan(Plan& plan, Params& p, ResultSet* result, int64_t& rows) {
  sqlite3_stmt* stmt = plan.stmt;
  bind_params(plan, p);
  const Translated& tr = plan.tr;
  if (tr.kind == Translated::Kind::Select) {
    // The first step happens here so that an error is raised before the result takes the
    // statement.
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      sqlite3_reset(stmt);
      fail_sqlite(rc, plan.sql);
    }
    if (result) {
      result->close();
      result->stmt = stmt;
      result->owned = false;
      // pending means a row has already been fetched and is waiting to be read.
      result->pending = rc == SQLITE_ROW;
      describe_result(stmt, result->columns, result->types);
      if (!result->pending) {
        // Nothing to read: keep the columns, free the statement.
        sqlite3_reset(stmt);
        result->stmt = nullptr;
      }
      // The result reads the plan's statement: the plan must outlive it, so a plan that is not
      // cached hands its statement over.
      rows = -1;
      return;
    }
    int64_t n = 0;
    // Without a result the rows are only counted, and the count becomes the row count.
    while (rc == SQLITE_ROW) {
      ++n;
      rc = sqlite3_step(stmt);
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) fail_sqlite(rc, plan.sql);
    rows = n;
    last_rowcount_ = n;
    return;
  }

  const char* event = tr.kind == Translated::Kind::Insert ? "INSERT"
                      : tr.kind == Translated::Kind::Update ? "UPDATE" : "DELETE";
  std::vector<RoutineDef> triggers;
  // Only enabled triggers whose events name this statement's event are kept.
  for (auto& trg : triggers_of(tr.table))
    if (trg.enabled && has_event(trg.events, event)) triggers.push_back(trg);

  // One SQLite statement is atomic by itself; a savepoint is needed where trigger bodies run
  // after it as part of the same statement.
  if (triggers.empty()) return run_plain(plan, rows);
  // The savepoint is released on success, or undone on any throw together with the capture
  // triggers.
  savepoint();
  // Names carry the depth, so a statement run inside a trigger body one level deeper uses its own
  // tables: a top-level statement uses bm$rid1 and one inside its trigger bm$rid2.
  std::string d = std::to_string(depth_ + 1);
  std::string rid = "bm$rid" + d, del = "bm$old" + d, ins_t = "bm$inserted" + d, del_t = "bm$deleted" + d;
  std::vector<std::string> cap_triggers;
  try {
    std::vector<std::string> cols;
    if (!triggers.empty()) {
      auto def = catalog_.table(tr.table);
      for (auto& c : def->columns) cols.push_back(c.name);
      std::string tq = "main." + sql_name(tr.table);
      // Tables left over from an earlier statement at the same depth are dropped first.
      for (auto* n : {&rid, &del, &ins_t, &del_t}) exec_sql(db_, "DROP TABLE IF EXISTS temp." + sql_name(*n));
      if (std::string(event) != "DELETE") {
        // Collects the rowid of each row inserted or updated. OR IGNORE with the primary key lists
        // a row only once, however often it changes.
        exec_sql(db_, "CREATE TEMP TABLE " + sql_name(rid) + " (r INTEGER PRIMARY KEY)");
        std::string name = "bm$capi" + d;
        exec_sql(db_, "CREATE TEMP TRIGGER " + sql_name(name) + " AFTER " + event + " ON " + tq +
                          " BEGIN INSERT OR IGNORE INTO " + sql_name(rid) + " VALUES (NEW.rowid); END");
        cap_triggers.push_back(name);
      }
      if (std::string(event) != "INSERT") {
        // An empty copy of the table's columns, led by the rowid as bm$r. The unique index makes
        // OR IGNORE keep only the first image captured for each row.
        exec_sql(db_, "CREATE TEMP TABLE " + sql_name(del) + " AS SELECT rowid AS \"bm$r\", * FROM " + tq + " WHERE 0");
        exec_sql(db_, "CREATE UNIQUE INDEX temp." + sql_name(del + "x") + " ON " + sql_name(del) + " (\"bm$r\")");
        std::string name = "bm$capd" + d;
        // The first image of a row is the one before the statement changed it.
        exec_sql(db_, "CREATE TEMP TRIGGER " + sql_name(name) + " BEFORE " + event + " ON " + tq +
                          " BEGIN INSERT OR IGNORE INTO " + sql_name(del) + " SELECT rowid, * FROM " + tq +
                          " WHERE rowid = OLD.rowid; END");
        cap_triggers.push_back(name);
      }
    }
    int rc;
    // Set only while the statement steps, and true when bind_params has already brought the values
    // to their stored form.
    prestored_ = !plan.stored_types.empty();
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    prestored_ = false;
    if (rc != SQLITE_DONE) {
      // The error is read before the reset, which could otherwise change what SQLite reports.
      DbError err = last_error(tr.kind == Translated::Kind::Update ? "UPDATE" : "INSERT");
      sqlite3_reset(stmt);
      throw err;
    }
    rows = sqlite3_changes(db_);
    sqlite3_reset(stmt);
    last_rowcount_ = rows;
    if (!triggers.empty()) {
      // Dropped before the bodies run, so that changes the bodies make to the table are not
      // captured.
      for (auto& n : cap_triggers) exec_sql(db_, "DROP TRIGGER IF EXISTS temp." + sql_name(n));
      cap_triggers.clear();
      std::string tq = "main." + sql_name(tr.table);
      if (std::string(event) != "DELETE")
        exec_sql(db_, "CREATE TEMP TABLE " + sql_name(ins_t) + " AS SELECT * FROM " + tq +
                          " WHERE rowid IN (SELECT r FROM temp." + sql_name(rid) + ")");
      else
        exec_sql(db_, "CREATE TEMP TABLE " + sql_name(ins_t) + " AS SELECT * FROM " + tq + " WHERE 0");
      if (std::string(event) != "INSERT")
        exec_sql(db_, "CREATE TEMP TABLE " + sql_name(del_t) + " AS SELECT " + column_list(cols) +
                          " FROM temp." + sql_name(del) + " ORDER BY \"bm$r\"");
      else
        exec_sql(db_, "CREATE TEMP TABLE " + sql_name(del_t) + " AS SELECT * FROM " + tq + " WHERE 0");
      // Each trigger body runs in its own frame, where "inserted" and "deleted" read the temp
      // tables.
      for (auto& trg : triggers) {
        Frame frame;
        frame.ctx.in_trigger = true;
        frame.ctx.trigger_table = tr.table;
        frame.ctx.pseudo_tables["inserted"] = "temp." + sql_name(ins_t);
        frame.ctx.pseudo_tables["deleted"] = "temp." + sql_name(del_t);
        // For UPDATE these are the SET columns. For INSERT every column of the table counts as
        // updated.
        for (auto& c : tr.columns) frame.ctx.updated_columns.insert(lower(c));
        if (std::string(event) == "INSERT")
          for (auto& c : cols) frame.ctx.updated_columns.insert(lower(c));
        int64_t trows = 0;
        run_body(trg.body, std::move(frame), trows);
      }
      for (auto* n : {&rid, &del, &ins_t, &del_t}) exec_sql(db_, "DROP TABLE IF EXISTS temp." + sql_name(*n));
      last_rowcount_ = rows;
    }
    release();
  } catch (...) {
    // Errors are ignored here so the cleanup cannot replace the exception being rethrown.
    for (auto& n : cap_triggers) sqlite3_exec(db_, ("DROP TRIGGER IF EXISTS temp." + sql_name(n)).c_str(), nullptr, nullptr, nullptr);
    undo();
    throw;
  }
}

// Runs a change with no triggers to run as one SQLite statement, which is atomic by itself. Rows
// and last_rowcount_ get sqlite3_changes.
void StandinSession::run_plain(Plan& plan, int64_t& rows) {
  sqlite3_stmt* stmt = plan.stmt;
  int rc;
  prestored_ = !plan.stored_types.empty();
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  prestored_ = false;
  if (rc != SQLITE_DONE) {
    DbError err = last_error(plan.tr.kind == Translated::Kind::Update ? "UPDATE" : "INSERT");
    sqlite3_reset(stmt);
    throw err;
  }
  rows = sqlite3_changes(db_);
  sqlite3_reset(stmt);
  last_rowcount_ = rows;
}

// An identity column read unchanged keeps its property in the new table, with its seed and
// increment, unless the query joins tables, is a UNION, or lists the column more than once; then
// it is a plain NOT NULL column.
void StandinSession::carry_identity(const Translated& tr,
                                    const std::vector<std::pair<std::string, std::string>>& origins, size_t k,
                                    ColumnDef& c) {
  // Every identity column read into the new table is NOT NULL, whether or not it keeps the
  // property.
  c.nullable = false;
  if (tr.joins || tr.unions || origins[k].first.empty()) return;
  // If the same source column is listed again anywhere in the query, neither copy keeps the
  // property.
  for (size_t j = 0; j < origins.size(); ++j)
    if (j != k && iequals(origins[j].first, origins[k].first) && iequals(origins[j].second, origins[k].second))
      return;
  const TableDef* source = table_def(origins[k].first);
  const ColumnDef* id = source ? source->column(origins[k].second) : nullptr;
  if (!id || !id->identity) return;
  c.identity = true;
  c.seed = id->seed;
  c.increment = id->increment;
}

// The query is stepped once only to describe its columns. The table is then defined, created, and
// filled by re-running the query as INSERT ... SELECT, all inside one atomically block.
void StandinSession::select_into(const Translated& tr, Params& p, int64_t& rows) {
  // Any existing object of that name stops it, not only a table.
  if (!catalog_.object_kind(tr.into).empty())
    throw DbError("There is already an object named '" + tr.into + "' in the database.");
  // Remembered so the same parameter values can be bound again to the INSERT.
  size_t first_param = p.next;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, tr.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail_sqlite(0, tr.sql);
  // Finalizes the statement on every way out, including throws.
  struct Fin {
    sqlite3_stmt* s;
    ~Fin() { sqlite3_finalize(s); }
  } fin{stmt};
  int nparams = sqlite3_bind_parameter_count(stmt);
  for (int k = 1; k <= nparams; ++k) {
    if (p.next >= p.values.size()) throw DbError("The statement has more parameter markers than values.");
    bind_value(stmt, k, p.values[p.next++]);
  }
  // Stepped so that describe_result can read a value type for computed columns.
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail_sqlite(rc, tr.sql);
  std::vector<ColumnInfo> cols;
  std::vector<SqlType> types;
  std::vector<std::pair<std::string, std::string>> origins;
  describe_result(stmt, cols, types, &origins);
  TableDef def;
  def.name = tr.into;
  for (size_t k = 0; k < cols.size(); ++k) {
    ColumnDef c;
    c.name = cols[k].name;
    // The check runs as columns are added, so the second of two columns named alike is the one
    // reported.
    if (def.column(c.name))
      throw DbError("Column names in each table must be unique. Column name '" + c.name + "' in table '" +
                    def.name + "' is specified more than once.");
    if (!types[k].name.empty()) {
      c.type = types[k];
      c.nullable = cols[k].nullable;
    } else {
      // A computed column: the type of its value.
      switch (cols[k].type) {
        case ColumnType::Integer: c.type.name = "int"; break;
        case ColumnType::Float: c.type.name = "float"; break;
        case ColumnType::BinaryBlob: c.type.name = "varbinary"; c.type.length = -1; break;
        default: c.type.name = "varchar"; c.type.length = -1; break;
      }
    }
    if (cols[k].identity) carry_identity(tr, origins, k, c);
    def.columns.push_back(c);
  }
  // Reset only; Fin finalizes the statement when the function returns.
  sqlite3_reset(stmt);
  // The catalog row, the table, its helpers and the copied rows are done as one unit.
  atomically([&] {
    catalog_.save_table(def);
    exec_sql(db_, catalog_.create_table_sql(def, def.name));
    catalog_.rebuild_helpers(def);
    std::vector<std::string> names;
    for (auto& c : def.columns) names.push_back(c.name);
    std::string sql = "INSERT INTO " + sql_name(def.name) + " (" + column_list(names) + ") " + tr.sql;
    sqlite3_stmt* ins = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &ins, nullptr) != SQLITE_OK) fail_sqlite(0, sql);
    struct Fin2 {
      sqlite3_stmt* s;
      ~Fin2() { sqlite3_finalize(s); }
    } fin2{ins};
    // Re-bound by position from first_param, the same values the describe step used.
    for (int k = 1; k <= nparams; ++k) bind_value(ins, k, p.values[first_param + k - 1]);
    int rc2;
    while ((rc2 = sqlite3_step(ins)) == SQLITE_ROW) {
    }
    if (rc2 != SQLITE_DONE) fail_sqlite(rc2, sql);
    rows = sqlite3_changes(db_);
    last_rowcount_ = rows;
  });
}

}  // namespace bm::data::standin
