// A helper process of this program that talks with it over two pipes: its standard input carries
// what this process sends, its standard output what it answers. The helper ends when this process
// goes: its input closes (it reads the end) and, on Linux, the system ends it as well; on Windows
// a job object ends it when the last handle of this process closes.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bm::platform {

class ChildProcess {
 public:
  // Starts `program` with `arguments` (each reaches the child as one argument), in a process group
  // of its own so that Ctrl-C at the console reaches this process only. Null when it cannot be
  // started; `why` then says why.
  static std::unique_ptr<ChildProcess> start(const std::string& program, const std::vector<std::string>& arguments,
                                             std::string& why);
  ~ChildProcess();  // closes the pipes, waits a moment for the child to end, ends it otherwise
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False when the child is gone (its input closed).
  bool write(const void* data, size_t size);
  // Fills `data` completely; false when the child's output ended first (the child is gone).
  bool read(void* data, size_t size);
  // Reads what the child has written, at most `size` bytes, waiting for some; 0 at its end.
  size_t read_some(void* data, size_t size);
  // Ends its input: a well-behaved child exits. Then waits up to `wait_ms` for it, and ends it
  // when it has not. Returns its exit code, -1 when it had to be ended or died of a signal.
  int finish(int wait_ms);
  // Ends it at once.
  void kill();

 private:
  ChildProcess() = default;
  struct Handles;
  std::unique_ptr<Handles> h_;
  bool ended_ = false;
};

// In the helper: the pipes from the parent. Standard output is moved out of the way (to standard
// error) so that nothing else the process prints can mix into the answers.
class ParentPipes {
 public:
  ParentPipes();
  ~ParentPipes();
  ParentPipes(const ParentPipes&) = delete;
  ParentPipes& operator=(const ParentPipes&) = delete;
  // False when the parent is gone.
  bool write(const void* data, size_t size);
  bool read(void* data, size_t size);

 private:
  struct Handles;
  std::unique_ptr<Handles> h_;
};

}  // namespace bm::platform
