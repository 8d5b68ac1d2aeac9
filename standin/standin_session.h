// One connection to one stand-in database: a SQLite file run as a SQL Server session would run
// (autocommit, statement atomicity, T-SQL batches, triggers, procedures and functions).
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/driver.h"
#include "standin/batch_output.h"
#include "standin/catalog.h"
#include "standin/sql_ast.h"
#include "standin/sql_functions.h"
#include "standin/tsql_translate.h"

namespace bm::data::standin {

// The rows of a query, read one at a time.
struct ResultSet {
  sqlite3_stmt* stmt = nullptr;
  bool owned = true;  // false: a cached plan's statement, reset instead of finalized
  std::vector<ColumnInfo> columns;
  std::vector<SqlType> types;  // declared type of each column (name empty when computed)
  bool pending = false;        // the first row has been stepped and not yet read
  void close();
  ~ResultSet() { close(); }
};

// A translated single statement kept by a prepared Statement between executions.
struct Plan {
  Translated tr;
  std::string sql;
  sqlite3_stmt* stmt = nullptr;  // owned, reset between runs
  int params = 0;
  uint64_t version = 0;
  std::vector<SqlType> result_types;
  std::vector<ColumnInfo> result_columns;
  // INSERT ... VALUES (?, ...): the columns' types, when the session brings each value to its
  // stored form itself before binding it (empty otherwise).
  std::vector<SqlType> stored_types;
  bool columns_known = false;
  // INSERT: the table and columns the statement names, and the number of markers when its one
  // row of values is nothing but markers.
  std::string table;
  std::vector<std::string> columns;
  size_t parameter_row = 0;
  void clear();
  ~Plan() { clear(); }
};

// SQL Server's kind of error for a SQLite error text.
DbError sqlite_error_text(const std::string& msg, const std::string& database, const std::string& context);

class StandinSession : public Session, private FunctionHost {
 public:
  // `database` is the name as the login asked for it; `master` sessions manage databases.
  StandinSession(const std::string& file, const std::string& database, const std::string& folder);
  ~StandinSession() override;

  std::unique_ptr<Statement> prepare(const std::string& sql) override;
  void begin() override;
  void commit() override;
  void rollback() override;
  bool in_transaction() const override { return explicit_tx_; }
  TableInfo describe_table(const std::string& table) override;
  void call_procedure(const std::string& name,
                      const std::vector<std::pair<std::string, Value>>& params) override;
  std::string quote_identifier(const std::string& name) const override { return "[" + name + "]"; }
  void allow_identity_insert(const std::string& table, bool on) override;

  // Runs a T-SQL batch. A query leaves its rows in `result`; `plan` caches a single statement.
  void execute(const std::string& sql, const std::vector<Value>& params, ResultSet& result,
               std::unique_ptr<Plan>* plan, int64_t& rows_affected);
  // Runs a T-SQL batch and hands every statement's rows, its end and every message to `out` as
  // they come, as SQL Server sends them to a client. Statements inside procedures (and dynamic
  // SQL) report too; statements of triggers and functions do not.
  void run_batch(const std::string& sql, const std::vector<Value>& params, BatchOutput& out);
  // Reads the next row of `result` into `row`; false at the end (the rows are then closed).
  bool fetch(ResultSet& result, std::vector<Value>& row);
  // Warnings of the last statement ("Duplicate key was ignored.").
  const std::vector<std::string>& warnings() const { return warnings_; }
  size_t count_params(const std::string& sql);
  DbError last_error(const std::string& context) const {
    return sqlite_error_text(sqlite3_errmsg(db_), database_, context);
  }
  const std::string& database() const { return database_; }

 private:
  struct Variable {
    SqlType type;
    Value value;
  };
  struct Frame {
    std::map<std::string, Variable> vars;  // lower-case names with '@'
    TranslateContext ctx;
    bool returned = false;
    bool breaking = false, continuing = false;  // BREAK or CONTINUE ran in a WHILE
    Value return_value;
    bool reports = false;  // its statements report to the batch's output (the batch, procedures)
  };
  struct Params {
    const std::vector<Value>& values;
    size_t next = 0;
  };

  // FunctionHost
  Value get_variable(const std::string& name) override;
  void set_variable(const std::string& name, const Value& v) override;
  bool numeric_variable(const std::string& name) const;
  std::optional<int64_t> object_id(const std::string& name, const std::string& type) override;
  void warning(const std::string& text) override;
  bool prestored() const override { return prestored_; }
  Value call_user_function(const std::string& name, const std::vector<Value>& args) override;

  // Batches and control flow (exec_batch.cpp)
  // The syntax tree of a batch, kept for the next time the same text comes.
  std::shared_ptr<const ast::Batch> parsed(const std::string& sql, bool quoted_identifier);
  void run_block(const std::vector<ast::Statement>& stmts, Params& p, ResultSet* result, int64_t& rows);
  void run_stmt(const ast::Statement& s, Params& p, ResultSet* result, int64_t& rows, bool last);
  void run_while(const ast::Statement& s, Params& p, int64_t& rows);
  // A statement run for a BatchOutput (batch_output.cpp).
  bool reporting() const { return output_ && frames_.back()->reports; }
  void run_reported(const ast::Statement& s, Params& p, int64_t& rows);
  void run_unreported(const ast::Statement& s, Params& p, ResultSet* result, int64_t& rows, bool last);
  void report_warnings();
  Value evaluate(const ast::Expr& x, Params& p);
  bool condition(const ast::Expr& x, Params& p);
  void run_set(const ast::Set& s, Params& p);
  void run_declare(const ast::Declare& d, Params& p);
  void run_transaction(const ast::Transaction& s);
  void truncate_table(const std::string& table);

  // Procedures, functions, dynamic SQL (exec_procedures.cpp)
  void run_exec(const ast::Exec& x, Params& p, int64_t& rows);
  void run_procedure(const RoutineDef& proc, std::map<std::string, Value> args, int64_t& rows);
  void run_in_frame(const std::string& sql, bool quoted_identifier, Frame& frame, int64_t& rows);
  void run_body(const std::string& body, Frame frame, int64_t& rows);
  void run_dynamic(const std::string& sql, int64_t& rows);
  bool unicode_text(const ast::Expr& x) const;
  void system_procedure(const std::string& name, const std::vector<Value>& args);
  void rename_object(const std::string& old_name, const std::string& new_name, const std::string& kind);

  // Queries and data changes (exec_dml.cpp)
  void run_dml(const ast::Dml& d, Params& p, ResultSet* result, int64_t& rows, std::unique_ptr<Plan>* cache);
  void prepare_plan(Plan& plan);
  // Tells the translation which columns of the tables a statement names are exact numbers
  // (and which of them money).
  void column_kinds(const Tokens& t, size_t b, size_t e, TranslateContext& ctx);
  // A table's definition, kept until the schema changes.
  const TableDef* table_def(const std::string& name);
  const std::vector<RoutineDef>& triggers_of(const std::string& table);
  void refresh_catalog_cache();
  void run_plain(Plan& plan, int64_t& rows);
  void bind_params(Plan& plan, Params& p);
  void run_plan(Plan& plan, Params& p, ResultSet* result, int64_t& rows);
  void select_into(const Translated& tr, Params& p, int64_t& rows);
  void carry_identity(const Translated& tr, const std::vector<std::pair<std::string, std::string>>& origins,
                      size_t k, ColumnDef& c);
  void fire_triggers(const std::string& table, const std::string& event,
                     const std::vector<std::string>& set_columns, const std::string& ins_table,
                     const std::string& del_table);
  // The result's columns; `origins` (when given) gets the table and column each one reads
  // unchanged (empty for a computed column).
  void describe_result(sqlite3_stmt* stmt, std::vector<ColumnInfo>& cols, std::vector<SqlType>& types,
                       std::vector<std::pair<std::string, std::string>>* origins = nullptr);

  // Definitions (exec_ddl.cpp)
  // CREATE, ALTER and DROP of tables, indexes, routines and databases.
  void run_definition(const ast::Statement& s);
  void create_table(const ast::CreateTable& s);
  void check_keys(TableDef& def);
  void create_index(const ast::CreateIndex& s);
  void drop_index(const std::string& table, const std::string& name, bool if_exists);
  void drop_object(ast::Drop::Kind kind, const std::string& name, bool if_exists);
  // Procedures, functions, triggers and views (exec_routines.cpp)
  void create_routine(const ast::CreateRoutine& r);
  void create_view(const ast::CreateRoutine& r);
  void check_body(const std::string& body);
  // ALTER TABLE (exec_alter_table.cpp)
  void alter_table(const ast::AlterTable& s);
  void alter_add(TableDef& def, const std::vector<ast::TableElement>& elements);
  void add_column(TableDef& def, const ast::ColumnSpec& spec, std::map<std::string, std::string>& fill);
  void add_default(TableDef& def, const ast::Constraint& d);
  void drop_columns(TableDef& def, const std::vector<std::string>& columns);
  void drop_constraint(TableDef& def, const std::string& name);
  void alter_column(TableDef& def, const ast::ColumnSpec& spec);
  int64_t row_count(const std::string& table);
  void switch_triggers(const std::string& table, const std::string& trigger, bool enabled);
  void rebuild_table(const TableDef& def, const std::map<std::string, std::string>& fill);
  void add_key(TableDef& def, KeyDef key);
  std::string unique_object_check(const std::string& name);
  TableDef require_table(const std::string& name);
  void database_statement(const ast::Database& s);
  void check_view_columns(const std::string& view, const std::string& select, std::vector<std::string> names,
                          const SelectShape& shape);

  // Errors and statement atomicity (standin_session.cpp)
  [[noreturn]] void fail_sqlite(int rc, const std::string& context);
  void savepoint();
  void release();
  void undo();
  // Runs `f` as one statement: what it changed is undone when it fails.
  template <typename F>
  void atomically(F&& f) {
    savepoint();
    try {
      f();
      release();
    } catch (...) {
      undo();
      throw;
    }
  }
  void changed_schema() { ++version_; }

  sqlite3* db_ = nullptr;
  std::string database_, folder_;
  bool master_ = false;
  Catalog catalog_;
  bool explicit_tx_ = false;
  bool nocount_ = false;           // SET NOCOUNT ON: statements report no row counts
  BatchOutput* output_ = nullptr;  // while run_batch runs
  size_t warnings_reported_ = 0;
  bool quoted_identifier_ = false;
  uint64_t version_ = 1;
  int depth_ = 0;              // nesting of trigger bodies
  int savepoints_ = 0;
  std::vector<Frame*> frames_;
  Frame top_;
  std::map<std::string, bool> identity_insert_;  // lower-case table -> ON
  std::vector<std::string> warnings_;
  int64_t last_rowcount_ = 0;
  // Parsed batches and bodies by their text (with the QUOTED_IDENTIFIER they were read with).
  std::map<std::string, std::shared_ptr<const ast::Batch>> parsed_;
  size_t parsed_bytes_ = 0;  // the length of their texts
  std::map<std::string, std::optional<TableDef>> table_defs_;  // lower-case name -> definition
  std::map<std::string, std::vector<RoutineDef>> triggers_;    // lower-case table -> its triggers
  bool prestored_ = false;  // while an insert of stored values runs
  uint64_t cache_version_ = 0;
  int64_t cache_data_version_ = -1;
  sqlite3_stmt* data_version_stmt_ = nullptr;
};

}  // namespace bm::data::standin
