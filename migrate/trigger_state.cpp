/*
 * Adds a note that the target's triggers are still off to whatever a press throws while they are
 * off. While they are on, each exception passes through unchanged. A stop and a database error are
 * caught ahead of the general exception, so each keeps its own type.
 */
#include "migrate/trigger_state.h"

#include <stdexcept>

#include "data/stop_request.h"

namespace bm::migrate {

std::string TriggerState::still_off() const {
  std::string text = "目标库的触发器仍为屏蔽状态";
  if (on_button_.empty()) return text + "：请先恢复目标库的触发器再使用它。";
  return text + "：请按“" + on_button_ + "”。";
}

void TriggerState::run(const std::function<void()>& press) const {
  try {
    press();
  } catch (const data::StoppedByUser& e) {
    if (!off_) throw;
    throw data::StoppedByUser(e.message() + "\n" + still_off());
  } catch (const data::DbError& e) {
    if (!off_) throw;
    data::DbError said = e;
    said.add_context(still_off());
    throw said;
  } catch (const std::exception& e) {
    if (!off_) throw;
    throw std::runtime_error(std::string(e.what()) + "\n" + still_off());
  }
}

}  // namespace bm::migrate
