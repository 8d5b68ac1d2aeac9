// What a batch gives back while it runs, statement by statement and in the order SQL Server
// sends it to a client: the rows of every query, the end of every statement with the rows it
// read or changed, and the messages (PRINT, warnings) in between.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/value.h"

namespace bm::data::standin {

class StandinSession;
struct ResultSet;

// An informational message: PRINT's text (number 0, severity 0) or a warning such as
// "Duplicate key was ignored." (3604, severity 10).
struct Notice {
  int32_t number = 0;
  uint8_t state = 1;
  uint8_t severity = 0;
  std::string text;
  int32_t line = 1;  // of the statement in its batch or procedure body
};

class BatchOutput {
 public:
  virtual ~BatchOutput() = default;
  // A query's rows: read them with StandinSession::fetch before returning; returns how many
  // were read. Throwing BatchStopped ends the batch (the client cancelled or left).
  virtual int64_t rows(StandinSession& session, ResultSet& result) = 0;
  // A statement has ended. `rows`: the rows it read or changed, -1 when it counts none (a
  // definition, SET, PRINT) or SET NOCOUNT ON is in effect.
  virtual void done(int64_t rows) = 0;
  virtual void notice(const Notice& n) = 0;
};

// Thrown by a BatchOutput to end the batch where it is: the statement running is undone as a
// failing one would be, the statements before it stay, and an open transaction stays open.
struct BatchStopped {};

}  // namespace bm::data::standin
