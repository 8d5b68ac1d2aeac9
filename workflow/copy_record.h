// What a copy step keeps written in a Firebird target while it runs, so that a run killed half-way
// (power loss, kill -9) can be put right by the next one: the plain indexes it switched off, and the
// tables it writes. The record is made before the change it describes and goes when the change is
// undone; the record table itself goes when it is empty.
#pragma once
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/message_port.h"

namespace bm::workflow {

enum class Recorded { Index, Table };

// Whether the target can hold the record (a Firebird target).
bool can_record(data::Connection& target);
// Adds a name; throws DbError when the record cannot be written (the change must not go ahead).
void record_add(data::Connection& target, Recorded kind, const std::string& name);
// Removes names; errors swallowed (a record left over is only put right again later).
void record_remove(data::Connection& target, Recorded kind, const std::vector<std::string>& names);
// The names recorded; empty when there is no record.
std::vector<std::string> recorded(data::Connection& target, Recorded kind);

// What a connect to a target puts right after an interrupted run: the indexes it left off are
// switched on again, the stage tables it left are dropped, and the person is told. Returns the
// tables an unfinished copy step wrote (their rows are that copy's own: clearing may empty them).
std::vector<std::string> recover_interrupted_copy(data::Connection& target, data::MessagePort& port);

}  // namespace bm::workflow
