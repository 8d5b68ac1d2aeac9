/*
 * Builds the QIM2 converter definition once. fill_window sets the window, the two connections, the
 * work queries and the steps that need no database, and add_qim2_data then adds the jobs, the
 * execute order and the database steps.
 */
#include "converters/editions/qim2_data.h"
#include "converters/registry.h"
#include "converters/window_common.h"

namespace bm::converters {

namespace {

// The window, the connections and the work queries; steps that need no database.
void fill_window(ConverterDefinition& d) {
  d.code = "QIM2";
  d.dm_class = "TDataQIM2";
  d.dm_unit = "DMqimsqlTOqimstd";

  WindowDef& w = d.window;
  w.window_class = "TfrmQIM2";
  w.unit = "qimsqlTOqimstd";
  w.caption = "鹿屿大客户版到标准版一键导入";
  w.source_default = "rorudazez";
  w.target_default = "D:\\testdata\\rorudazez";
  w.memo_name = "ReadMe";
  w.groups = window::edition_groups();
  // Ticked, the clearing also empties the target's own system tables.
  window::add_boxes(w.groups, window::kLooseBoxes,
                    {{"cbxhaveValue", "如果大客户版数据库有统计分析数据或原来是正常使用的，请选择此项。"}});
  w.labels = {{"请选择此项(就是说原单机版正常使用的，不是同行导入的)。", "cbxhaveValue", LabelDef::Place::Under}};
  w.enabled_boxes = window::box_names(w.groups);
  // These two boxes stay disabled. The QIM2 clearing keeps the target's stock calculation method
  // for this reason: nothing would replace it.
  w.enabled_boxes.erase("cbxbas_bookbip");
  w.enabled_boxes.erase("cbxinv_calmethod");
  // Unlike the table boxes, cbxhaveValue picks no job. The clearing step only checks whether it is
  // ticked.
  w.optional_boxes = {"cbxhaveValue"};
  w.buttons = window::edition_buttons();

  d.source = {"QIMTOQIM2", data::DriverKind::MSSQL, "qimbook"};
  d.target = {"QIMDQIM2", data::DriverKind::INTRBASE, "D:\\testdata\\qimbook", true};
  d.source_connect = SourceConnect::RebuildFromField;
  d.target_connect = TargetConnect::RebuildFromField;
  // These names must match the queries qim2_data runs its statements on (kTarget and kTriggers). A
  // statement on an undeclared work query is a data-module problem.
  d.target_queries = {"btQry_Temp_D", "btQryQIM2"};

  window::message_step(d, "btnBatchMove", window::kTickReminder);
}

}  // namespace

const ConverterDefinition& qim2_definition() {
  // The function-local static is built on the first call only, and later calls return the same
  // object.
  static const ConverterDefinition def = [] {
    ConverterDefinition d;
    fill_window(d);
    add_qim2_data(d);
    return d;
  }();
  return def;
}

}  // namespace bm::converters
