/*
 * Turns a database-layer DbError into the number, severity and text of a server message, and
 * builds the refused-login message. message_for tries three sources in turn: the error's native
 * code, then a match of its text against kKnown, then its kind. When none applies it falls back to
 * 50000 at severity 16. ends_the_statement lets callers decide whether to add the termination
 * notice.
 */
#include "server/tds_errors.h"

namespace bm::server {

namespace {

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// One row of the lookup table. Several rows share a number (2627, 547), so a search by number
// stops at the first of them, and that row's severity is the one used.
struct Known {
  const char* text;  // a part of the message
  int32_t number;
  uint8_t severity;
};

// The messages SQL Server uses for these faults (sys.messages), by a part of their text.
const Known kKnown[] = {
    {"Violation of PRIMARY KEY", 2627, 14},
    {"Violation of UNIQUE KEY", 2627, 14},
    {"Cannot insert duplicate key row", 2601, 14},
    {"Cannot insert the value NULL", 515, 16},
    {"would be truncated", 8152, 16},
    {"Arithmetic overflow", 8115, 16},
    {"out-of-range", 242, 16},
    {"Conversion failed", 245, 16},
    {"Error converting data type", 8114, 16},
    {"Divide by zero", 8134, 16},
    {"Invalid object name", 208, 16},
    {"Invalid column name", 207, 16},
    {"Ambiguous column name", 209, 16},
    {"Incorrect syntax near", 102, 15},
    {"Could not find stored procedure", 2812, 16},
    {"Must declare the scalar variable", 137, 15},
    {"There is already an object named", 2714, 16},
    {"Database '", 1801, 16},
    {"conflicted with the CHECK constraint", 547, 16},
    {"conflicted with the FOREIGN KEY", 547, 16},
    {"conflicted with the REFERENCE", 547, 16},
    {"has no corresponding BEGIN TRANSACTION", 3902, 16},
    {"Cannot open database", 4060, 11},
    {"IDENTITY_INSERT", 544, 16},
    {"Cannot drop the", 3701, 11},
};

}  // namespace

ServerMessage message_for(const data::DbError& e) {
  ServerMessage m;
  m.text = e.message();
  m.number = 50000;
  m.severity = 16;
  // A native code from 1 to 99999 is kept as it is, and text matching is skipped. Its severity
  // comes from the first table row with the same number, otherwise it stays 16. For example, 2601
  // gives severity 14, while a code absent from the table keeps 16.
  if (e.native_code() > 0 && e.native_code() < 100000) {
    m.number = static_cast<int32_t>(e.native_code());
    for (const Known& k : kKnown)
      if (k.number == m.number) {
        m.severity = k.severity;  // 2627 is of severity 14, a syntax error of 15
        break;
      }
    return m;
  }
  // The table is searched in order and the first part found in e.text() wins. For example,
  // "Violation of PRIMARY KEY constraint ..." gives 2627 at severity 14.
  for (const Known& k : kKnown) {
    if (has(e.text(), k.text)) {
      m.number = k.number;
      m.severity = k.severity;
      return m;
    }
  }
  // Only reached when neither the code nor the text matched, so the kind picks a plausible number.
  if (e.kind() == data::DbError::Kind::KeyViolation) {
    m.number = 2627;
    m.severity = 14;
  } else if (e.kind() == data::DbError::Kind::ValueProblem) {
    m.number = 8115;
  }
  return m;
}

bool ends_the_statement(int32_t number) {
  return number == 2627 || number == 2601 || number == 515 || number == 547 || number == 8152;
}

ServerMessage login_failed(const std::string& user) {
  ServerMessage m;
  m.number = 18456;
  m.state = 1;
  m.severity = 14;
  m.text = "Login failed for user '" + user + "'.";
  return m;
}

}  // namespace bm::server
