// While an operation runs, the controls that would start another one (buttons, check boxes,
// input fields) of every open window are disabled, so a press is refused visibly instead of
// being dropped. Memos, tables and the report windows stay usable, and so does each window's
// stop button.
#pragma once
#include <QPointer>
#include <QWidget>
#include <vector>

namespace bm::app {

class PressLock {
 public:
  PressLock();   // disables what is enabled now
  ~PressLock();  // enables again exactly what it disabled
  PressLock(const PressLock&) = delete;
  PressLock& operator=(const PressLock&) = delete;

 private:
  std::vector<QPointer<QWidget>> locked_;
};

}  // namespace bm::app
