// A message port that may be called from a worker thread: each call is handed to the program's
// user-interface thread, which shows the box, and the caller waits until it has been closed. So
// the boxes of an operation come one after the other, in its order, as if it ran on the window's
// own thread. On the user-interface thread itself the call goes straight through.
#pragma once
#include <functional>

#include "data/message_port.h"

namespace bm::app {

class GuiThreadPort : public data::MessagePort {
 public:
  explicit GuiThreadPort(data::MessagePort& inner) : inner_(inner) {}
  data::MessagePort& inner() { return inner_; }

  void info(const std::string& text) override;
  void data_error(const std::string& statement) override;
  void notice(const std::string& text) override;
  void error(const std::string& text) override;
  void progress(const std::string& what, int64_t done, int64_t total) override;
  bool question(const std::string& text) override;
  void report(const std::string& text, const std::string& file) override;
  void report_with_figures(const std::string& text, const std::string& file, const std::any& figures) override;
  // A log line needs no window: written from the calling thread.
  void log(const std::string& text) override { inner_.log(text); }

 private:
  data::MessagePort& inner_;
};

// Runs `call` on the user-interface thread and waits for it; an exception it throws is thrown
// again to the caller.
void on_gui_thread(const std::function<void()>& call);
bool is_gui_thread();

}  // namespace bm::app
