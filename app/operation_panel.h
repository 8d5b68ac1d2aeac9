// The strip at the foot of a window that shows the operation running from it: a status line, a
// bar, and a stop button. It is part of the window, not a dialog of its own, so it never stands
// in front of a box: the operation's boxes come and go while the strip keeps its place.
#pragma once
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstdint>
#include <string>

namespace bm::app {

class OperationPanel : public QFrame {
  Q_OBJECT
 public:
  enum class Outcome { Done, Stopped, Failed };

  explicit OperationPanel(QWidget* parent);

  // An operation starts here: a busy bar until it says how far it is, the stop button enabled.
  void begin();
  // `total` < 0 when unknown (the bar is a busy indicator then).
  void show_progress(const std::string& what, int64_t done, int64_t total);
  // An operation that goes item by item rather than row by row: `text` says which item, the bar
  // shows `done` of `total`.
  void show_step(const QString& text, int64_t done, int64_t total);
  // The operation has ended; the status line says how.
  void end(Outcome outcome);
  bool running() const { return running_; }

  QLabel* status() const { return status_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* stop_button() const { return stop_; }

  // The panel of the operation running now, if it runs from a window that has one.
  static OperationPanel* current();
  static void set_current(OperationPanel* panel);

 private:
  void stop_pressed();
  QLabel* status_;
  QProgressBar* bar_;
  QPushButton* stop_;
  bool running_ = false;
};

// The status line for one progress report: what runs, and how far it is.
QString progress_text(const std::string& what, int64_t done, int64_t total);

// The panel of the window that holds `widget`, if it has one.
OperationPanel* panel_of(QWidget* widget);

}  // namespace bm::app
