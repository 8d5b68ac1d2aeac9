/*
 * Runs one statement on a Query: the Exec forms run it, the Open forms open its result, and each
 * turns a DbError into false, the Show forms also passing the statement text to the data-error
 * box. All four first close the query and make the statement its only SQL line. Other exceptions
 * are not caught.
 */
#include "data/helpers.h"

namespace bm::data {

namespace {

void prepare(Query& query, const std::string& statement) {
  query.close();
  query.sql().clear();
  query.sql().push_back(statement);
}

}  // namespace

bool ExecQuiet(Query& query, const std::string& statement) {
  prepare(query, statement);
  try {
    query.exec_sql();
  } catch (const DbError&) {
    return false;
  }
  return true;
}

bool ExecShow(MessagePort& port, Query& query, const std::string& statement) {
  prepare(query, statement);
  try {
    query.exec_sql();
  } catch (const DbError&) {
    port.data_error(statement);
    return false;
  }
  return true;
}

bool OpenQuiet(Query& query, const std::string& statement) {
  prepare(query, statement);
  try {
    query.open();
  } catch (const DbError&) {
    // A failed open leaves the query closed.
    query.close();
    return false;
  }
  return true;
}

bool OpenShow(MessagePort& port, Query& query, const std::string& statement) {
  prepare(query, statement);
  try {
    query.open();
  } catch (const DbError&) {
    query.close();
    port.data_error(statement);
    return false;
  }
  return true;
}

}  // namespace bm::data
