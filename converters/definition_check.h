// A converter definition checked as a whole before anything runs, the way a load file is parsed
// completely before a row moves: every name an action, a job or a box uses must be declared.
#pragma once
#include <string>
#include <vector>

#include "converters/definition.h"

namespace bm::converters {

// What keeps a data module from running, one sentence per fault; empty when it can run:
// - a statement runs on a work query the definition does not declare;
// - a command action names no declared command object, a custom action no custom step;
// - a job of the execute order does not exist; a job number is used twice;
// - jobs 1 to 35 write another table than the one every data module gives them;
// - a mapping line is not dest=src; a step belongs to a connect or execute button;
// - a job reads a table (in its query or a view the definition creates) its feed does not list.
std::vector<std::string> data_module_problems(const ConverterDefinition& d);

// The above, and what ties the data module to its window: a step belongs to a button the window
// does not have, or the execute order names a box the window does not show.
std::vector<std::string> definition_problems(const ConverterDefinition& d);

// Throws data::DbError naming the data module and every data-module problem, when there is one.
void check_definition(const ConverterDefinition& d);

}  // namespace bm::converters
