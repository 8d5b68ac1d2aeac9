/*
 * Builds the action lists the importers' steps share by joining smaller lists. It also registers a
 * custom action that sends one call on a named work query.
 */
#include "converters/importer_steps.h"

#include "converters/converter_dm.h"

namespace bm::converters::steps {

void append(std::vector<Action>& to, const std::vector<Action>& more) { to.insert(to.end(), more.begin(), more.end()); }

std::vector<Action> statements_then(Helper helper, const std::string& query, const std::vector<std::string>& list,
                                    const std::string& done) {
  std::vector<Action> a = statements(helper, query, list);
  a.push_back(message(done));
  return a;
}

std::vector<Action> prepare_then_clear(const std::vector<Action>& prepare, const std::vector<Action>& clear,
                                       const std::string& cleared) {
  std::vector<Action> a = prepare;
  a.push_back(message("源数据库初始化完成！"));
  append(a, clear);
  a.push_back(message(cleared));
  return a;
}

std::vector<Action> fix_values(const std::vector<std::string>& list) {
  return statements_then(Helper::ExecShow, kTargetQuery, list, "更新值操作完成！");
}

Action trigger_procedure(ConverterDefinition& d, const std::string& query, const std::string& call) {
  // The key combines query and call, for example "trigger_procedure btQry_Temp_D exec dis_tr".
  // Registering the same pair again replaces an equal entry.
  std::string name = "trigger_procedure " + query + " " + call;
  // Query and call are captured by value because the lambda runs later, from d.custom, after this
  // function's arguments are gone.
  d.custom[name] = [query, call](ConverterDM& dm) {
    data::Query& q = dm.query(query);
    // Closed first so that a query left open by an earlier use can take the new SQL.
    q.close();
    q.set_sql(call);
    q.exec_sql();
  };
  return custom(name);
}

}  // namespace bm::converters::steps
