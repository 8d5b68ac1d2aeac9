/*
 * Builds the pieces the converter windows share: button factories that set the visible, enabled,
 * optional and bold flags on a ButtonDef, the fixed step lists of the importers and edition
 * converters, and helpers that edit a copy of the catalogue's check-box groups. A window starts
 * from catalogue_groups, then replace_box, remove_box and add_boxes change that copy in place, by
 * box name or by group caption.
 */
#include "converters/window_common.h"

#include <algorithm>

#include "converters/button_names.h"

namespace bm::converters::window {

const char* const kSourceNameNote = "说明：“源数据库”输入框中只需要保留数据库名称即可";
const char* const kDatabaseNameNote = "说明：数据库输入框中只需要保留数据库名称即可";
const char* const kTickReminder = "勾选选项表导入数据！";
const char* const kTestMessage = "进行测试！";

ButtonDef button(const std::string& name, const std::string& caption) { return ButtonDef{name, caption}; }

ButtonDef hidden_disabled(const std::string& name, const std::string& caption) {
  ButtonDef b{name, caption};
  b.visible = false;
  b.enabled = false;
  return b;
}

ButtonDef optional_button(const std::string& name, const std::string& caption) {
  ButtonDef b{name, caption};
  b.optional = true;
  return b;
}

ButtonDef connect_source_button() { return button(names::kConnectSource, "连  接  源"); }
ButtonDef connect_target_button() { return button(names::kConnectTarget, "连接目标"); }

ButtonDef execute_button() {
  ButtonDef b{names::kExecute, "执  行"};
  b.bold = true;
  return b;
}

namespace {
// Both importer lists keep this order and differ only in the names of steps 2 and 5 and the
// caption of step 2. Execute sits between step 3 and step 4, and unattended_buttons keeps this
// order when it presses them.
std::vector<ButtonDef> numbered_steps(const std::string& step2, const std::string& step2_caption,
                                      const std::string& step5) {
  return {
      connect_source_button(),
      connect_target_button(),
      button("btnStart", "第一步 源数据库和目标库初始化"),
      button(step2, step2_caption),
      button("btnBatchMove", "第三步 执行左边的选项表"),
      execute_button(),
      button("btnEnd", "第四步 目标库更新值操作"),
      button(step5, "第五步 还原触发器"),
      button("btnOP", "第六步 还原数据库的操作值"),
      button("btnTEST", "第七步 测试,测试规则"),
  };
}
}  // namespace

std::vector<ButtonDef> gz_step_buttons() { return numbered_steps("btnGZ", "第二步  屏蔽目标库触发器", "btnTR"); }

std::vector<ButtonDef> importer_step_buttons() {
  return numbered_steps("btnTR_Close", "第二步  屏蔽触发器", "btnTR_Open");
}

std::vector<std::string> restored_database_readme(const std::string& vendor) {
  return {"导数据之前,需进行以下操作:", "", "    在MS SQL 2000中新建数据库,将" + vendor + "源数",
          "据库还原到新建的数据库中"};
}

std::vector<CheckBoxGroupDef> catalogue_groups() { return check_box_catalogue(); }

namespace {
// Returns the first box with that name in any group, or null, so replace_box changes only the
// first match and does nothing when the name is absent.
CheckBoxDef* find_box(std::vector<CheckBoxGroupDef>& groups, const std::string& name) {
  for (auto& g : groups)
    for (auto& b : g.boxes)
      if (b.name == name) return &b;
  return nullptr;
}
}  // namespace

void replace_box(std::vector<CheckBoxGroupDef>& groups, const std::string& name, const CheckBoxDef& box) {
  if (CheckBoxDef* b = find_box(groups, name)) *b = box;
}

// Unlike replace_box, this erases every box with that name from every group; an absent name leaves
// the groups as they were.
void remove_box(std::vector<CheckBoxGroupDef>& groups, const std::string& name) {
  for (auto& g : groups)
    g.boxes.erase(std::remove_if(g.boxes.begin(), g.boxes.end(), [&](const CheckBoxDef& b) { return b.name == name; }),
                  g.boxes.end());
}

// Appends to the first group with this caption, or to a new group at the end. For example,
// edition_groups adds twelve boxes to "资料系统". Boxes are appended as given, without looking for the
// same name elsewhere.
void add_boxes(std::vector<CheckBoxGroupDef>& groups, const std::string& caption,
               std::initializer_list<CheckBoxDef> boxes) {
  auto it = std::find_if(groups.begin(), groups.end(), [&](const CheckBoxGroupDef& g) { return g.caption == caption; });
  if (it == groups.end()) it = groups.insert(groups.end(), CheckBoxGroupDef{caption, {}});
  it->boxes.insert(it->boxes.end(), boxes.begin(), boxes.end());
}

std::vector<CheckBoxGroupDef> edition_groups() {
  std::vector<CheckBoxGroupDef> groups = catalogue_groups();
  // The box keeps the name cbxpub_dict and only its caption changes.
  replace_box(groups, "cbxpub_dict", {"cbxpub_dict", "统计分类资料"});
  add_boxes(groups, "资料系统",
            {{"cbxbas_department", "部门资料"},
             {"cbxbas_libinfo", "仓库资料"},
             {"cbxpub_maxid", "图书资料最大值"},
             {"cbxpub_ordermaxid", "单据最大值"},
             {"cbxsys_config", "系统配置信息"},
             {"cbxsys_operator", "操作员资料"},
             {"cbxsys_operatordetail", "操作员明细"},
             {"cbxbas_bookbip", "书目资料"},
             {"cbxbas_company", "公司资料"},
             {"cbxbas_memberlevel", "会员级别"},
             {"cbxbas_membersecede", "会员退会"},
             {"cbxinv_calmethod", "系统计算"}});
  add_boxes(groups, "库存", {{"cbxinv_iodetail", "备用库存表"}});
  return groups;
}

std::vector<ButtonDef> edition_buttons() {
  return {
      connect_source_button(),
      connect_target_button(),
      button("btnTRClose", "第一步  屏蔽触发器"),
      button("btnDesDBInit", "第二步 目标数据库初始化"),
      button("btnBatchMove", "第三步 执行左边的选项表"),
      execute_button(),
      button("btnEnd", "第四步 目标库更新值操作"),
      button("btnTROpen", "第五步  恢复触发器"),
  };
}

// A name that appears in two groups is collected once.
std::set<std::string> box_names(const std::vector<CheckBoxGroupDef>& groups) {
  std::set<std::string> names;
  for (const auto& g : groups)
    for (const auto& b : g.boxes) names.insert(b.name);
  return names;
}

// Replaces any actions already set for this button with the single message.
void message_step(ConverterDefinition& d, const std::string& button, const std::string& text) {
  d.steps[button] = {message(text)};
}

}  // namespace bm::converters::window
