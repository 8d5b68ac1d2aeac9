// The names of the controls that every converter window has and that are not step buttons: the
// connect buttons, the execute button, the open-file buttons and the two fields. The windows, the
// console and the tests press and find them by these names; a definition's steps never use them.
#pragma once
#include <string>

namespace bm::converters::names {

inline constexpr char kConnectSource[] = "btnS";  // "连  接  源"
inline constexpr char kConnectTarget[] = "btnD";  // "连接目标"
inline constexpr char kExecute[] = "btnTOqim";    // "执  行": the copy jobs of the ticked boxes
inline constexpr char kOpenSource[] = "btnOpenS";
inline constexpr char kOpenTarget[] = "btnOpenD";
inline constexpr char kSourceField[] = "EdtDataS";
inline constexpr char kTargetField[] = "EdtDataD";

// The connect and execute buttons: the data module's own operations, not a definition's steps.
inline bool is_connect(const std::string& name) { return name == kConnectSource || name == kConnectTarget; }
inline bool is_data_module_operation(const std::string& name) { return is_connect(name) || name == kExecute; }

}  // namespace bm::converters::names
