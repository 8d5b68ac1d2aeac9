/*
 * Shared helpers for the conformance tests. SetUp registers the backend's driver and opens the
 * main connection, marked as the copy target. The helpers then run SQL either on that connection
 * or on one passed in. exec sends statements through the backend's ddl rewrite with the parameter
 * scan off. rows and values read a result to its end, as text or as values, and scalar takes the
 * first field of the first row.
 */
#include "tests/data/conformance.h"

namespace bm::test {

void Conformance::SetUp() {
  backend = conformance_backend();
  data::set_driver(backend.kind, backend.make_driver());
  conn = std::make_unique<data::Connection>("QIMD", backend.kind,
                                            backend.create_database(dir.path(), "conf"));
  conn->set_copy_target(true);  // the copy jobs' destination
}

std::unique_ptr<data::Connection> Conformance::new_database(const std::string& name) {
  return std::make_unique<data::Connection>("QIMS", backend.kind,
                                            backend.create_database(dir.path(), name));
}

void Conformance::exec(const std::string& sql, data::Connection* on) {
  data::Query q("btQry_Temp_D", on ? *on : *conn);
  q.set_param_check(false);
  q.set_sql(backend.ddl(sql));
  q.exec_sql();
}

Rows Conformance::rows(const std::string& sql, data::Connection* on) {
  data::Query q("Query1", on ? *on : *conn);
  q.set_sql(sql);
  q.open();
  Rows out;
  while (!q.eof()) {
    std::vector<std::string> r;
    for (const auto& v : q.current_row()) r.push_back(data::to_text(v));
    out.push_back(r);
    q.next();
  }
  return out;
}

std::vector<std::vector<data::Value>> Conformance::values(const std::string& sql, data::Connection* on) {
  data::Query q("Query1", on ? *on : *conn);
  q.set_sql(sql);
  q.open();
  std::vector<std::vector<data::Value>> out;
  for (; !q.eof(); q.next()) out.push_back(q.current_row());
  return out;
}

std::string Conformance::scalar(const std::string& sql, data::Connection* on) {
  auto r = rows(sql, on);
  // An empty result yields the marker text rather than indexing an empty vector, so a comparison
  // fails with a readable difference.
  return r.empty() ? "<no row>" : r[0][0];
}

}  // namespace bm::test
