/*
 * Maps the text of an error message to the SQL Server error number it would carry, and stamps that
 * number onto a DbError that has none. A few messages are decided first by special cases:
 * beginnings that need the rest of the text to choose a number, and phrases found anywhere in the
 * text. All others take the number of the first entry in kNumbers whose beginning matches, so the
 * order of that table matters. Zero means no number is known.
 */
#include "standin/error_numbers.h"

#include <utility>

namespace bm::data::standin {

namespace {

// Message beginnings, longest first where one begins another.
const std::pair<const char*, long> kNumbers[] = {
    {"Incorrect syntax near the keyword", 156},
    {"Incorrect syntax near", 102},
    {"Unclosed quotation mark", 105},
    {"Missing end comment mark", 113},
    {"Must declare the scalar variable", 137},
    {"Invalid object name", 208},
    {"Invalid column name", 207},
    {"Ambiguous column name", 209},
    {"Operand type clash", 206},
    {"Procedure expects parameter", 214},
    {"Cannot use a BREAK statement outside the scope of a WHILE statement", 135},
    {"Cannot use a CONTINUE statement outside the scope of a WHILE statement", 136},
    {"Procedure or function '", 201},  // ... expects parameter ..., which was not supplied.
    {"Procedure or function ", 8144},  // ... has too many arguments specified.
    {"Maximum stored procedure, function, trigger, or view nesting level exceeded", 217},
    {"Conversion failed when converting date and/or time", 241},
    {"The conversion of a varchar data type to a datetime data type resulted in an out-of-range value", 242},
    {"Conversion failed when converting the", 245},
    {"Implicit conversion from data type", 257},
    {"An insufficient number of arguments were supplied", 313},
    {"Subquery returned more than 1 value", 512},
    {"Cannot insert the value NULL into column", 515},
    {"Invalid length parameter passed to the", 536},
    {"Cannot insert explicit value for identity column", 544},
    {"Explicit value must be specified for identity column", 545},
    {"The INSERT statement conflicted with the CHECK constraint", 547},
    {"The UPDATE statement conflicted with the CHECK constraint", 547},
    {"Cannot find the object", 1088},
    {"Column already has a DEFAULT bound to it", 1781},
    {"Table '", 0},  // resolved below: 1779 or 8106
    {"Could not create constraint or index", 1750},
    {"Database '", 1801},
    {"The CREATE UNIQUE INDEX statement terminated because a duplicate key was found", 1505},
    {"Cannot insert duplicate key row in object", 2601},
    {"Violation of PRIMARY KEY constraint", 2627},
    {"Violation of UNIQUE KEY constraint", 2627},
    {"Column names in each table must be unique", 2705},
    {"There is already an object named", 2714},
    {"Multiple identity columns specified for table", 2744},
    {"Could not find stored procedure", 2812},
    {"Cannot drop the index", 3703},
    {"Cannot drop the", 3701},
    {"Cannot drop database", 3702},
    {"Cannot use DROP", 3705},
    {"' is not a constraint.", 3728},
    {"The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION", 3902},
    {"The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION", 3903},
    {"Cannot open database", 4060},
    {"Column names in each view or function must be unique", 4506},
    {"Create View or Function failed because no column name was specified", 4511},
    {"ALTER TABLE only allows columns to be added that can contain nulls", 4901},
    {"ALTER TABLE DROP COLUMN failed because column", 4924},
    {"ALTER TABLE DROP COLUMN failed because '", 4923},
    {"The object '", 5074},  // ... is dependent on column ...
    {"Either the parameter @objname is ambiguous", 15248},
    {"Cannot update identity column", 8102},
    {"An explicit value for the identity column in table", 8101},
    {"IDENTITY_INSERT is already ON for table", 8107},
    {"Cannot define PRIMARY KEY constraint on nullable column", 8111},
    {"Error converting data type", 8114},
    {"Arithmetic overflow error", 8115},
    {"Divide by zero error encountered", 8134},
    {"String or binary data would be truncated", 8152},
    {"Column name '", 0},  // resolved below: 1911 or 15335
    {"The logical tables INSERTED and DELETED cannot be updated", 286},
    {"Cannot create nonunique index", 1916},
    {"The scale must be less than or equal to the precision", 192},
    {"Column, parameter, or variable #", 2715},
};

// Matches only at position 0, since rfind starting from index 0 cannot look further.
bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool has(const std::string& s, const char* p) { return s.find(p) != std::string::npos; }

}  // namespace

long sqlserver_error_number(const std::string& text) {
  if (starts(text, "The SQL Server stand-in cannot emulate")) return 0;
  // One beginning carries two numbers, chosen by a later phrase: "Table 'T' already has a primary
  // key..." gives 1779, and a message with neither phrase gets 0.
  if (starts(text, "Table '"))
    return has(text, "already has a primary key") ? 1779 : has(text, "does not have the identity property") ? 8106 : 0;
  if (starts(text, "Column name '"))
    return has(text, "already exists in the target table") ? 15335 : has(text, "does not exist in the target") ? 1911 : 0;
  // These phrases follow an object name inside the message, so they are searched anywhere in the
  // text rather than at its start.
  if (has(text, "is not a recognized built-in function name")) return 195;
  if (has(text, "is not a recognized SET option")) return 195;
  if (has(text, "is not a parameter for procedure")) return 8145;
  if (has(text, "' is not a constraint.")) return 3728;
  if (starts(text, "Cannot find either column")) return 4121;
  if (starts(text, "Could not create IDENTITY attribute on nullable column")) return 8147;
  if (starts(text, "Identity column '")) return 2749;
  // The first matching prefix wins. "Cannot drop the index 'T.ix'" gives 3703 because that entry
  // precedes "Cannot drop the" (3701). "Incorrect syntax near the keyword" gives 156 rather than
  // 102.
  for (const auto& [prefix, number] : kNumbers)
    if (starts(text, prefix)) return number;
  // Zero for text matched nowhere, which numbered treats as no number to set.
  return 0;
}

DbError numbered(const DbError& e) {
  // An error that already has a number is kept as it is, and so is one whose message has no known
  // number.
  if (e.native_code() != 0) return e;
  long n = sqlserver_error_number(e.text());
  if (n == 0) return e;
  // The copy keeps the text, kind and SQLSTATE and takes the found number; context lines are
  // re-added in their order.
  DbError out(e.text(), e.kind(), n, e.sqlstate());
  for (const auto& line : e.context()) out.add_context(line);
  return out;
}

}  // namespace bm::data::standin
