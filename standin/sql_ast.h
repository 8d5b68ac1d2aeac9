// The syntax tree of the statements the stand-in parses as a whole (sql_parser.h builds it).
// Expressions and queries inside a statement keep their tokens: the translator turns them into
// SQLite when the statement runs (sql_to_sqlite.h), with what the database then holds.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/tsql_lexer.h"
#include "standin/tsql_types.h"

namespace bm::data::standin::ast {

// An expression or query as written: its own tokens (ending with an End token) and its text.
struct Expr {
  Tokens tokens;
  std::string text;
  bool empty() const { return tokens.size() <= 1; }
};

// A table constraint, or one declared with a column.
struct Constraint {
  enum class Kind { PrimaryKey, Unique, Check, Default };
  Kind kind = Kind::PrimaryKey;
  std::string name;                  // CONSTRAINT name; empty when not given
  std::vector<std::string> columns;  // keys: their columns
  Expr expr;                         // CHECK (condition), DEFAULT value
  std::string for_column;            // DEFAULT value FOR column
};

struct Identity {
  int64_t seed = 1, increment = 1;
};

struct ColumnSpec {
  std::string name;
  SqlType type;
  enum class Null { Unsaid, Null, NotNull };
  Null null = Null::Unsaid;
  std::optional<Identity> identity;
  std::optional<Constraint> default_value;  // kind Default
  std::vector<Constraint> constraints;      // PRIMARY KEY, UNIQUE, CHECK declared with the column
  bool with_values = false;                 // ADD column ... DEFAULT x WITH VALUES
};

// One element of a table's definition, or of ALTER TABLE ... ADD: a column or a constraint.
struct TableElement {
  std::optional<ColumnSpec> column;
  std::optional<Constraint> constraint;
};

struct AlterTable {
  enum class Action { Add, DropColumns, DropConstraints, AlterColumn, SwitchTriggers, SwitchChecks };
  std::string table;
  Action action = Action::Add;
  std::vector<TableElement> add;   // Add
  std::vector<std::string> names;  // DropColumns, DropConstraints; SwitchTriggers (empty: ALL)
  ColumnSpec column;               // AlterColumn: name, type and NULL / NOT NULL
  bool enable = false;             // SwitchTriggers: ENABLE; SwitchChecks: CHECK
};

struct CreateTable {
  std::string table;
  std::vector<TableElement> elements;  // columns and table constraints, as written
};

// CREATE [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX name ON table (columns) [WITH (...)]
struct CreateIndex {
  std::string name, table;
  bool unique = false;
  bool ignore_dup_key = false;
  std::vector<std::string> columns;
};

// DROP kind [IF EXISTS] name [, name ...]
struct Drop {
  enum class Kind { Table, View, Procedure, Function, Trigger, Index };
  struct Object {
    std::string name;
    std::string table;  // indexes: "table.index" or "index ON table"
  };
  Kind kind = Kind::Table;
  bool if_exists = false;
  std::vector<Object> objects;
};

// A parameter of a procedure or function: "@name type [= default] [OUTPUT]".
struct Parameter {
  std::string name;  // with '@'
  SqlType type;
  std::string default_text;  // as written; empty without a default
  bool output = false;
};

// CREATE or ALTER of a procedure, scalar function, trigger or view.
struct CreateRoutine {
  enum class Kind { Procedure, Function, Trigger, View };
  Kind kind = Kind::Procedure;
  bool alter = false;  // ALTER: the object must exist, and is replaced
  std::string name;
  std::vector<Parameter> params;    // procedures, functions
  SqlType returns;                  // functions
  std::vector<std::string> columns; // views: the column list, when given
  Expr select;                      // views: the query
  std::string table;                // triggers: the table
  std::vector<std::string> events;  // triggers: INSERT, UPDATE, DELETE (upper case)
  std::string body;                 // procedures, functions, triggers: the text after AS
  std::string text;                 // the whole statement
};

}  // namespace bm::data::standin::ast

namespace bm::data::standin {

// A one-line summary of a tree: what the parser understood of the statement.
std::string summary(const ast::AlterTable& s);
std::string summary(const ast::CreateTable& s);
std::string summary(const ast::CreateIndex& s);
std::string summary(const ast::Drop& s);
std::string summary(const ast::CreateRoutine& r);

}  // namespace bm::data::standin
