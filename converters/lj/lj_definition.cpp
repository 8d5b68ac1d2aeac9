/*
 * Builds the LJ converter's definition once, the same way as GZ80: fill_window sets the window and
 * connections, and add_lj_data adds the jobs and steps. lj_definition returns the one static
 * object.
 */
#include "converters/lj/lj_data.h"
#include "converters/registry.h"
#include "converters/window_common.h"

namespace bm::converters {

namespace {

// The window, the connections and the work queries; steps that need no database.
void fill_window(ConverterDefinition& d) {
  d.code = "LJ";
  d.dm_class = "TDataLJ";
  d.dm_unit = "DMljTOqimstd";

  WindowDef& w = d.window;
  w.window_class = "TfrmLJ";
  w.unit = "ljTOqimstd";
  w.caption = "力嘉一键导入";
  w.source_default = "bookshop";
  w.target_default = "D:\\testdata\\rorudazez";
  w.note = window::kSourceNameNote;
  w.memo_name = "ReadMe";
  w.memo = window::restored_database_readme("力嘉");
  w.groups = window::catalogue_groups();
  // Only the three boxes that add_lj_data's execute order lists are enabled.
  w.enabled_boxes = {"cbxbas_bookinfo", "cbxbas_client", "cbxbas_provide"};
  w.buttons = window::importer_step_buttons();

  d.source = {"LJTOQIM", data::DriverKind::MSSQL, "bookshop"};
  // Unlike the MSSQL source, the target uses the INTRBASE driver. Its database is a file path, the
  // same as w.target_default.
  d.target = {"QIMDLJ", data::DriverKind::INTRBASE, "D:\\testdata\\rorudazez"};
  d.source_connect = SourceConnect::RebuildFromField;
  d.target_connect = TargetConnect::RebuildFromField;
  d.source_queries = {"btQry_Temp_S"};
  d.target_queries = {"btQry_Temp_D", "btQryLJ"};

  // The batch, OP and TEST buttons only show messages; the database steps come from add_lj_data.
  window::message_step(d, "btnBatchMove", window::kTickReminder);
  window::message_step(d, "btnOP", "操作完成！");
  window::message_step(d, "btnTEST", window::kTestMessage);
}

}  // namespace

const ConverterDefinition& lj_definition() {
  static const ConverterDefinition def = [] {
    ConverterDefinition d;
    fill_window(d);
    add_lj_data(d);
    return d;
  }();
  return def;
}

}  // namespace bm::converters
