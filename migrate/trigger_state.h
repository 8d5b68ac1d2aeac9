// Whether the target's triggers are off: a step has switched them off (or begun to) and no step
// has switched them on again since. A stop or a failure in between says so in its box, with the
// button that switches them on. The standard-edition data module and every converter data module
// keep one each.
#pragma once
#include <functional>
#include <string>

namespace bm::migrate {

class TriggerState {
 public:
  // `on_button`: the caption of the button whose step switches the triggers on again.
  explicit TriggerState(std::string on_button = {}) : on_button_(std::move(on_button)) {}

  // A step begins to switch them off: a stop half-way already leaves some off.
  void switching_off() { off_ = true; }
  // A step has switched them on again.
  void switched_on() { off_ = false; }
  bool off() const { return off_; }
  const std::string& on_button() const { return on_button_; }

  // "目标库的触发器仍为屏蔽状态：请按“第四步 还原触发器”。"
  std::string still_off() const;
  // Runs one press. A stop or a failure it throws while the triggers are off is thrown again with
  // still_off() on a line below its text; a stop stays a stop and a database error keeps its kind.
  void run(const std::function<void()>& press) const;

 private:
  std::string on_button_;
  bool off_ = false;
};

}  // namespace bm::migrate
