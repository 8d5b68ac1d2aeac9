/*
 * Builds this importer's definition once, lazily, the same way as the other importer. fill_window
 * sets the codes, the window, the connections, the work queries and the message-only steps.
 * add_ruichen_data then adds the views, jobs and step actions. The finished definition is kept in
 * a function-local static, so every caller shares the same object.
 */
#include "converters/registry.h"
#include "converters/ruichen/ruichen_data.h"
#include "converters/window_common.h"

namespace bm::converters {

namespace {

// The window, the connections and the work queries; steps that need no database.
void fill_window(ConverterDefinition& d) {
  d.code = "RC";
  d.dm_class = "TDataRuiChen";
  d.dm_unit = "DMruichen";

  WindowDef& w = d.window;
  w.window_class = "TfrmRcTOqimstd";
  w.unit = "RcTOqimstd";
  w.caption = "frmRcTOqimstd";
  w.source_default = "rc";
  w.target_default = "rorudazez";
  w.note = window::kSourceNameNote;
  w.memo_name = "ReadMe";
  // The memo is the shared restored-database text followed by one empty line.
  w.memo = window::restored_database_readme("瑞晨");
  w.memo.push_back("");
  w.groups = window::catalogue_groups();
  window::add_boxes(w.groups, window::kLooseBoxes, {{"cbxISBN13", "去掉书号尾巴,只要", false}});
  w.labels = {{"只要13位", "btnISBN13"}};
  w.enabled_boxes = {"cbxbas_bookinfo",   "cbxbas_client",     "cbxbas_provide",    "cbxbas_member",    "cbxInv_libup",
                     "cbxpur_loadmaster", "cbxpur_loaddetail", "cbxsal_sellmaster", "cbxsal_selldetail"};
  w.buttons = window::importer_step_buttons();
  w.buttons.push_back(window::optional_button("btnISBN13", "去掉书号尾巴"));

  d.source = {"RCTOQIM", data::DriverKind::MSSQL, "rc"};
  d.target = {"QIMDRC", data::DriverKind::MSSQL, "qimbookep"};
  d.source_connect = SourceConnect::RebuildFromField;
  d.target_connect = TargetConnect::Designed;
  d.source_queries = {"btQry_Temp_S"};
  // btQryRC is the work query that add_ruichen_data uses for the exec dis_tr and exec en_tr
  // trigger steps.
  d.target_queries = {"btQry_Temp_D", "btQryRC"};

  window::message_step(d, "btnBatchMove", window::kTickReminder);
  window::message_step(d, "btnTEST", window::kTestMessage);
}

}  // namespace

const ConverterDefinition& ruichen_definition() {
  // The definition is built on the first call only, and later calls return the same object.
  static const ConverterDefinition def = [] {
    ConverterDefinition d;
    fill_window(d);
    add_ruichen_data(d);
    return d;
  }();
  return def;
}

}  // namespace bm::converters
