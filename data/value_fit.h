// Whether a value fits a destination column without loss, and the value to write if it does.
//
// A value does not fit (the row is a "problem" for a copy job) when:
//  - text is longer than the column's characters, or than its bytes in the database's code page;
//  - text has a character the database's code page cannot hold;
//  - a number is out of the range the destination database accepts for the column (the storage
//    type's range where the database keeps exact numbers in 16, 32 or 64 bits, as Firebird does:
//    NUMERIC(9,4) holds 214748.3647; else the declared precision, as SQL Server enforces it), or
//    would lose digits after the point (12.5 into an integer column, 1.005 into NUMERIC(9,2));
//    floating values into exact columns are rounded to the column's scale only when the
//    difference is below the float's own precision, or to the scale the source column declares
//    for them (a dialect 1 NUMERIC(15,2) is a double and may hold 283.584: it is 283.58);
//  - text that is not a number goes into a numeric column (empty text goes in as NULL);
//  - text that is not a valid date or date-time goes into a date column;
//  - NULL goes into a NOT NULL column (the database would refuse the row).
// Numbers into text columns are written in their text form, dates in the fixed form of to_text.
//
// A value that fits may still be stored changed, and fit_value says so:
//  - rounded: a floating value whose exact number has more digits after the point than the
//    destination keeps (283.585 from a dialect 1 NUMERIC(15,2) is 283.59 in a NUMERIC(15,2));
//  - time cut: a time of day finer than the destination keeps (SQL Server's datetime keeps
//    1/300 second: 12:00:00.1235 is stored as 12:00:00.123, 23:59:59.999 as the next second).
// A date before the earliest the destination holds does not fit (SQL Server's datetime begins on
// 1753-01-01).
#pragma once
#include <string>
#include <variant>

#include "data/driver.h"

namespace bm::data {

struct FitProblem {
  std::string text;
};

// How a value that fits was changed on the way (see above).
enum class FitChange : unsigned char { None, Rounded, TimeCut };

// The value converted to the column's kind, or the reason it does not fit. `source`, when given,
// describes the column the value was read from; `change`, when given, is set when the value
// stored differs from the value read (left alone otherwise).
std::variant<Value, FitProblem> fit_value(const Value& value, const ColumnInfo& column,
                                          const ColumnInfo* source = nullptr, FitChange* change = nullptr);

// A value as messages and reject logs show it: at most 40 characters, cut at a character
// boundary ("..." marks the cut), control characters (a NUL byte too) written as \xNN, bytes
// in hexadecimal; quoted unless `quoted` is false.
std::string shown_value(const Value& value, bool quoted = true);

}  // namespace bm::data
