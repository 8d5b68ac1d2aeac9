// The syntax tree of the statements the stand-in parses as a whole (sql_parser.h builds it).
// Expressions and queries inside a statement keep their tokens: the translator turns them into
// SQLite when the statement runs (sql_to_sqlite.h), with what the database then holds.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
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

// SELECT, INSERT, UPDATE or DELETE: what execution needs to know before the statement is
// translated (the whole statement is translated when it runs).
struct Dml {
  enum class Kind { Select, Insert, Update, Delete };
  Kind kind = Kind::Select;
  std::string table;                 // INSERT, UPDATE, DELETE: the table named after the verb
  std::vector<std::string> columns;  // INSERT: the column list, when given
  // INSERT ... VALUES (?, ..., ?): one row of parameter markers and nothing else; their number.
  size_t parameter_row = 0;
  Expr text;  // the statement
};

// DECLARE @name type [= value] [, ...]
struct Declare {
  struct Variable {
    std::string name;  // with '@'
    SqlType type;
    Expr value;  // empty without one
  };
  std::vector<Variable> variables;
};

// SET @variable = value, SET IDENTITY_INSERT table ON | OFF, or SET option value.
struct Set {
  enum class Kind { Variable, IdentityInsert, Option };
  Kind kind = Kind::Option;
  std::string name;     // the variable (with '@'), the table, or the option (upper case)
  Expr value;           // Variable: the value
  std::string setting;  // IdentityInsert, Option: the value as written (ON, OFF, ymd, 0, ...)
};

// EXEC[UTE] [@status =] procedure [argument, ...], or EXEC[UTE] ('text' + @variable ...).
struct Exec {
  struct Argument {
    std::string name;       // @name = value; empty when given by position
    Expr value;             // a constant or a variable
    bool is_default = false;  // DEFAULT
    bool output = false;      // OUTPUT
  };
  std::string status_variable;
  std::string procedure;  // empty for dynamic SQL
  std::vector<Argument> arguments;
  Expr text;              // dynamic SQL: the text's parts joined by '+'
  bool implicit = false;  // a procedure named without EXEC
};

// [ALTER TABLE ...] DISABLE | ENABLE TRIGGER { ALL | name [, ...] } ON { table | DATABASE | ALL SERVER }
struct SwitchTriggers {
  bool enable = false;
  std::vector<std::string> names;  // empty: ALL
  std::string table;               // empty: the database or the server (DDL triggers)
};

struct Database {
  bool create = false;  // CREATE DATABASE, else DROP DATABASE
  bool if_exists = false;
  std::string name;
};

struct Truncate {
  std::string table;
};

struct Transaction {
  enum class Kind { Begin, Commit, Rollback };
  Kind kind = Kind::Begin;
};

// One statement of a batch. Blocks, IF and WHILE hold the statements they run.
struct Statement {
  enum class Kind {
    Block, If, While, Break, Continue, Return, Print, Dml, Declare, Set, Exec, Transaction, Truncate,
    SwitchTriggers, Database, CreateTable, CreateIndex, CreateRoutine, AlterTable, Drop, Refused
  };
  Kind kind = Kind::Block;
  std::vector<Statement> body;  // Block: its statements; If: then [, else]; While: what it repeats
  Expr value;                   // If, While: the condition; Return, Print: the value (may be empty)
  std::string refusal;          // Refused: what the stand-in cannot emulate, said when it would run
  int32_t line = 1;             // where it starts in its batch or body
  std::variant<std::monostate, Dml, Declare, Set, Exec, SwitchTriggers, Database, Truncate, Transaction,
               CreateTable, CreateIndex, CreateRoutine, AlterTable, Drop>
      node;
};

// A batch: its text, its tokens and its statements.
struct Batch {
  std::string source;
  Tokens tokens;
  std::vector<Statement> statements;
};

}  // namespace bm::data::standin::ast

namespace bm::data::standin {

// A one-line summary of a tree: what the parser understood of the statement.
std::string summary(const ast::AlterTable& s);
std::string summary(const ast::CreateTable& s);
std::string summary(const ast::CreateIndex& s);
std::string summary(const ast::Drop& s);
std::string summary(const ast::CreateRoutine& r);
// One line per statement, nested statements indented by two blanks.
std::string summary(const std::vector<ast::Statement>& statements);

}  // namespace bm::data::standin
