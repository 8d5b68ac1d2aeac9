/*
 * While a `PressLock` exists, the controls of every top-level window are disabled, except in
 * windows marked `keepsControlsDuringWork`. The constructor picks each enabled button, line edit,
 * spin box or combo box that belongs directly to the window and is not inside an `OperationPanel`,
 * disables it and records it as a `QPointer`. The destructor enables only the recorded widgets
 * that still exist, so a control that was disabled before the lock stays disabled.
 */
#include "app/press_lock.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "app/operation_panel.h"

namespace bm::app {

namespace {

bool starts_work(QWidget* w) {
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
         qobject_cast<QComboBox*>(w);
}

bool inside_panel(QWidget* w) {
  // The walk stops at the first window boundary, so a panel in an outer window does not spare the
  // controls of a dialog inside it.
  for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<OperationPanel*>(p)) return true;
  return false;
}

// Windows that only show results keep their controls.
bool keeps_controls(QWidget* window) { return window->property("keepsControlsDuringWork").toBool(); }

}  // namespace

PressLock::PressLock() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (keeps_controls(window)) continue;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      // `findChildren` also returns widgets of nested windows; these are handled when their own
      // window comes up in the loop. A widget under a disabled parent also reports itself disabled
      // and is skipped.
      if (w->window() != window || !starts_work(w) || !w->isEnabled() || inside_panel(w)) continue;
      w->setEnabled(false);
      locked_.emplace_back(w);
    }
  }
}

PressLock::~PressLock() {
  for (auto& w : locked_)
    if (w) w->setEnabled(true);
}

}  // namespace bm::app
