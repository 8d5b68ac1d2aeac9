/*
 * Keeps and restores customer '1' around a clearing that deletes every customer.
 * save_retail_customer reads the target's row into dm.retail_customer and skips columns the
 * database fills itself. restore_retail_customer first checks what now holds number '1'. When
 * nothing does, it inserts the kept row through numbered parameters, or else runs the built-in
 * statement for the target's driver. The two *_action functions register these as custom
 * operations under fixed names. Save must run before the clearing and restore after the copy.
 */
#include "converters/retail_customer.h"

#include "converters/converter_dm.h"
#include "data/ascii_case.h"
#include "data/helpers.h"

namespace bm::converters {

// NOT EXISTS makes the insert do nothing when a row '1' is already there. rdb$database supplies
// the single row the SELECT needs.
const char* const kRestoreRetailCustomer =
    "INSERT INTO bas_client (client_no, name, class, allowuse, sts, sts_time, store_no, trans_flag, "
    "trans_time, build_date) SELECT '1', '零售客户', '零售', 1, 0, CURRENT_TIMESTAMP, 'N1', '1', "
    "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM rdb$database "
    "WHERE NOT EXISTS (SELECT 1 FROM bas_client WHERE client_no='1')";

// Same row and guard, but it uses GETDATE() and a SELECT with no FROM clause.
const char* const kRestoreRetailCustomerSqlServer =
    "INSERT INTO bas_client (client_no, name, class, allowuse, sts, sts_time, store_no, trans_flag, "
    "trans_time, build_date) SELECT '1', '零售客户', '零售', 1, 0, GETDATE(), 'N1', '1', "
    "GETDATE(), GETDATE() "
    "WHERE NOT EXISTS (SELECT 1 FROM bas_client WHERE client_no='1')";

namespace {

const char* const kSelectOne = "SELECT * FROM bas_client WHERE client_no='1'";

// Columns the database fills itself are not written back.
bool written(data::Connection& c, const std::string& column) {
  // The column is matched case-insensitively. If the table cannot be described, or the column is
  // not found, the column counts as written.
  try {
    for (const auto& col : c.session().describe_table("BAS_CLIENT").columns)
      if (data::iequals(col.name, column)) return !col.identity && !col.computed;
  } catch (const data::DbError&) {
  }
  return true;
}

// Inserts the kept row; the statement is shown as the data-error box when it fails.
void insert_saved(ConverterDM& dm, data::Query& q, const SavedCustomer& row) {
  std::string names, params;
  // For two columns a and b this builds "(a, b)" and "(:p0, :p1)". Each placeholder's number is
  // the index set_param uses below.
  for (size_t i = 0; i < row.columns.size(); ++i) {
    names += (i ? ", " : "") + q.connection().session().quote_identifier(row.columns[i]);
    params += (i ? ", :p" : ":p") + std::to_string(i);
  }
  std::string statement = "INSERT INTO bas_client (" + names + ") VALUES (" + params + ")";
  q.close();
  q.set_sql(statement);
  q.clear_params();
  for (size_t i = 0; i < row.values.size(); ++i) q.set_param("p" + std::to_string(i), row.values[i]);
  try {
    q.exec_sql();
  } catch (const data::DbError&) {
    dm.port->data_error(statement);
  }
  // The shared work query is left with no parameters for the next statement that runs on it.
  q.clear_params();
}

}  // namespace

void save_retail_customer(ConverterDM& dm, const std::string& query) {
  data::Query& q = dm.query(query);
  // If the select cannot be opened, nothing is kept and restore falls back to the built-in values.
  if (!data::OpenShow(*dm.port, q, kSelectOne)) return;
  if (q.eof()) {
    q.close();
    return;  // the target has none: the built-in values will do
  }
  SavedCustomer row;
  for (size_t i = 0; i < q.fields().size(); ++i) {
    const std::string& name = q.fields()[i].name;
    if (!written(q.connection(), name)) continue;
    row.columns.push_back(name);
    row.values.push_back(q.current_row().at(i));
  }
  q.close();
  // This replaces any row kept earlier.
  dm.retail_customer = std::move(row);
}

void restore_retail_customer(ConverterDM& dm, const std::string& query) {
  data::Query& q = dm.query(query);
  data::OpenShow(*dm.port, q, "SELECT name, class FROM bas_client WHERE client_no='1'");
  // If the check query failed to open, the code goes straight on to the insert.
  if (q.active()) {
    bool there = !q.eof();
    std::string name = there ? q.field_text("name") : std::string();
    std::string cls = there ? q.field_text("class") : std::string();
    q.close();
    // Only this exact name and class count as the retail customer already being present.
    if (there && name == "零售客户" && cls == "零售") return;  // the retail customer is there already
    if (there) {
      dm.port->info("客户编号 1 是导入的客户“" + name +
                    "”，零售客户没有恢复：门市零售将记在这个客户名下。请给这个客户改号后再补建零售客户 1。");
      return;
    }
  }
  // The kept row has priority over the built-in statement, and it is inserted on the same query
  // `q`.
  if (dm.retail_customer) {
    insert_saved(dm, q, *dm.retail_customer);
    return;
  }
  bool sql_server = dm.definition.target.kind == data::DriverKind::MSSQL;
  data::ExecShow(*dm.port, q, sql_server ? kRestoreRetailCustomerSqlServer : kRestoreRetailCustomer);
}

Action save_retail_customer_action(ConverterDefinition& d, const std::string& query) {
  // The key is fixed, so a second registration replaces the first. The query name is captured by
  // value.
  d.custom["save_retail_customer"] = [query](ConverterDM& dm) { save_retail_customer(dm, query); };
  return custom("save_retail_customer");
}

Action restore_retail_customer_action(ConverterDefinition& d, const std::string& query) {
  d.custom["restore_retail_customer"] = [query](ConverterDM& dm) { restore_retail_customer(dm, query); };
  return custom("restore_retail_customer");
}

}  // namespace bm::converters
