// What the converters' step lists share: the work queries' names, joining lists of actions, a
// list of statements ending in its message (value fixing, trigger lists), step one's preparation
// then clearing, and the target's trigger procedures called so that a failure ends the step.
#pragma once
#include <string>
#include <vector>

#include "converters/definition.h"

namespace bm::converters::steps {

// The work queries on the source (preparation) and on the target (clearing, value fixing).
inline const char* const kSourceQuery = "btQry_Temp_S";
inline const char* const kTargetQuery = "btQry_Temp_D";

void append(std::vector<Action>& to, const std::vector<Action>& more);

// Every statement of `list` through `helper` on `query`, then the message `done`.
std::vector<Action> statements_then(Helper helper, const std::string& query, const std::vector<std::string>& list,
                                    const std::string& done);

// Step one of the importers: the source's preparation, "源数据库初始化完成！", the target's
// clearing, then `cleared` (most say "目标库初始化完成！").
std::vector<Action> prepare_then_clear(const std::vector<Action>& prepare, const std::vector<Action>& clear,
                                       const std::string& cleared = "目标库初始化完成！");

// Step four: the value fixing on the target work query, then "更新值操作完成！".
std::vector<Action> fix_values(const std::vector<std::string>& list);

// One of the target's procedures that switch all its triggers off or on ("exec dis_tr",
// "exec en_tr"), sent on the work query `query`. A procedure that does not run (missing, target
// unreachable) ends the step with the database's error, so no success message follows it.
Action trigger_procedure(ConverterDefinition& d, const std::string& query, const std::string& call);

}  // namespace bm::converters::steps
