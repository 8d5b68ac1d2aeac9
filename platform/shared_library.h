// A library loaded while the program runs (dlopen / LoadLibrary), so that a program that needs
// it only for some work still starts where it is missing.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace bm::platform {

class SharedLibrary {
 public:
  // Tries the names in order; nullptr when none loads, with the system's reasons in `error`.
  static std::unique_ptr<SharedLibrary> open(const std::vector<std::string>& names, std::string& error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported function or variable; nullptr when there is none.
  void* symbol(const char* name) const;
  const std::string& name() const { return name_; }

 private:
  SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  void* handle_;
  std::string name_;
};

}  // namespace bm::platform
