/*
 * Defines the YH converter. yh_readme extends the shared restored-database read-me with the
 * technician's manual preparation. fill_window sets the window, the connections, the work queries
 * and the three steps that only show a message. yh_definition builds the definition once:
 * fill_window fills it, then add_yh_data adds the commands, jobs, execute order and the database
 * steps under other button names.
 */
#include "converters/registry.h"
#include "converters/window_common.h"
#include "converters/yh/yh_data.h"

namespace bm::converters {

namespace {

// The restore, then what the technician prepares by hand in the YH copy.
std::vector<std::string> yh_readme() {
  std::vector<std::string> m = window::restored_database_readme("益华");
  // Appended after the four lines of restored_database_readme. Each entry is one memo line, so one
  // sentence can run over several entries.
  m.insert(m.end(), {
                        "",
                        "",
                        "",
                        "数据库操作步骤",
                        "1.图书资料db_product增加自增字",
                        "段:book_id,ls_discount,busi_class,publish",
                        "(db_product_discount:图书资料折",
                        "扣，dz_type：统计分",
                        "类,dbo.db_publishs.pub_name:出版社名",
                        "称)",
                        "2.yw_jh_item进货明细增加视图",
                        "有book_id",
                        "3.db_ls_item零售明细表增加视图",
                        "有book_id,增加一个类型字段ctype='L'，",
                        "并赋值",
                        "4.yw_px_item批销明细表增加视图",
                        "有book_id",
                        "5.db_stocks_amount增加视图有book_id,",
                        "其是s_id对应store_no",
                        "",
                        "6.dz_type增加busi_class字段，并赋值为",
                        "BUSI_CLASS,UPDATE dz_type",
                        "SET busi_class = 'BUSI_CLASS'",
                    });
  return m;
}

// The window, the connections and the work queries; steps that need no database.
void fill_window(ConverterDefinition& d) {
  d.code = "YH";
  d.dm_class = "TDataYH";
  d.dm_unit = "DMyhTOqimstd";

  WindowDef& w = d.window;
  w.window_class = "TfrmYH";
  w.unit = "yhTOqimstd";
  w.caption = "益华一键导入";
  w.source_default = "yh";
  w.target_default = "rorudazez";
  w.note = window::kSourceNameNote;
  w.memo_name = "ReadMe";
  w.memo = yh_readme();
  w.groups = window::catalogue_groups();
  // The catalogue's classification box becomes cbxbusi_class, the name that enabled_boxes lists
  // and that add_yh_data's execute order ties to job 40.
  window::replace_box(w.groups, "cbxpub_dict", {"cbxbusi_class", "统计分类"});
  w.enabled_boxes = {"cbxbas_bookinfo",   "cbxbusi_class",     "cbxbas_client",     "cbxbas_provide",
                     "cbxbas_member",     "cbxInv_libup",      "cbxpur_loadmaster", "cbxpur_loaddetail",
                     "cbxsal_sellmaster", "cbxsal_selldetail"};
  // These buttons name steps 2 and 5 btnTR_Close and btnTR_Open, the keys add_yh_data fills with
  // the trigger switching.
  w.buttons = window::importer_step_buttons();

  d.source = {"YHTOQIM", data::DriverKind::MSSQL, "yh"};
  d.target = {"QIMDYH", data::DriverKind::MSSQL, "qimbookep"};
  d.source_connect = SourceConnect::RebuildFromField;
  d.target_connect = TargetConnect::Designed;
  d.source_queries = {"btQry_Temp_S"};
  d.target_queries = {"btQry_Temp_D", "btQryYH"};

  window::message_step(d, "btnBatchMove", window::kTickReminder);
  window::message_step(d, "btnOP", "操作完成！");
  window::message_step(d, "btnTEST", window::kTestMessage);
}

}  // namespace

const ConverterDefinition& yh_definition() {
  // A function-local static is initialized once, on the first call, even when calls come from
  // several threads; every later call returns the same object.
  static const ConverterDefinition def = [] {
    ConverterDefinition d;
    fill_window(d);
    add_yh_data(d);
    return d;
  }();
  return def;
}

}  // namespace bm::converters
