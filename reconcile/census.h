// Counting a database: its tables, by the catalogue of its kind of engine, and the rows of one
// table. Used on both sides of a workflow.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/connection.h"

namespace bm::reconcile {

// The user tables of the database (no views, no system tables), as its catalogue names them.
std::vector<std::string> list_tables(data::Connection& c);

// Rows in a table; nullopt (and the database's error in `error`) when it cannot be counted.
std::optional<int64_t> count_rows(data::Connection& c, const std::string& table, std::string* error = nullptr);

// Rows a query returns (its ORDER BY left out); nullopt when it cannot be counted.
std::optional<int64_t> count_query_rows(data::Connection& c, const std::string& sql, std::string* error = nullptr);

// The first column of the first row of a statement as a whole number; nullopt when the statement
// fails (the error in `error`), returns no row, or the value is NULL or not a number.
std::optional<int64_t> scalar_int(data::Connection& c, const std::string& sql, std::string* error = nullptr);
// The first row of a statement, every column a whole number; nullopt as for scalar_int.
std::optional<std::vector<int64_t>> row_ints(data::Connection& c, const std::string& sql,
                                             std::string* error = nullptr);
std::optional<std::string> scalar_text(data::Connection& c, const std::string& sql, std::string* error = nullptr);

// Names compare case-insensitively.
std::string upper(const std::string& name);

}  // namespace bm::reconcile
