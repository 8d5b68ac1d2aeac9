// Translation of the syntax tree's definitions into the catalog's (catalog.h), whose SQLite
// tables, indexes and helper triggers the catalog builds: names SQL Server gives constraints
// declared without one, defaults and checks as SQLite expressions, and the errors SQL Server
// gives for a declaration it refuses.
#pragma once
#include <string>

#include "standin/catalog.h"
#include "standin/sql_ast.h"

namespace bm::data::standin {

// An expression as SQLite reads it, translated without knowing any table.
std::string sqlite_expression(const ast::Expr& x);

// A column of `table` as declared (its own PRIMARY KEY, UNIQUE and CHECK are not part of it:
// see column_constraints).
ColumnDef column_def(const ast::ColumnSpec& c, const std::string& table);

// The keys and checks declared with a column, or at the level of the table (`column` empty).
KeyDef key_def(const ast::Constraint& c, const std::string& table);
CheckDef check_def(const ast::Constraint& c, const std::string& table, const std::string& column);
// Adds the keys and checks declared with a column to the table's definition.
void add_column_constraints(const ast::ColumnSpec& c, TableDef& def);

// The catalog's record of a procedure, function, trigger or view (a view's SQLite query is
// translated by the session, which knows the tables it reads).
RoutineDef routine_def(const ast::CreateRoutine& r);

}  // namespace bm::data::standin
