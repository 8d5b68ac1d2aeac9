/*
 * Loads a shared library at run time and looks up its symbols, with LoadLibraryW and
 * GetProcAddress on Windows and dlopen and dlsym elsewhere. open is the only way to make one, and
 * it makes one only from a handle that loaded. The destructor frees that handle, so symbol
 * addresses stay usable only while the object lives.
 */
#include "platform/shared_library.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/system_error.h"
#include "platform/utf8.h"
#else
#include <dlfcn.h>
#endif

namespace bm::platform {

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::vector<std::string>& names, std::string& error) {
  // On success the error text is empty; on failure it reads "a.so: reason; b.so: reason", one
  // entry per name tried, in order.
  error.clear();
  for (const auto& name : names) {
#ifdef _WIN32
    void* handle = LoadLibraryW(to_wide(name).c_str());
    std::string reason = handle ? "" : last_error_text();
#else
    // RTLD_NOW resolves every symbol at load time, so a library with a missing dependency fails
    // here rather than at its first call.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* why = handle ? nullptr : dlerror();
    std::string reason = why ? why : "";
#endif
    if (handle) return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, name));
    error += (error.empty() ? "" : "; ") + name + ": " + reason;
  }
  return nullptr;
}

SharedLibrary::~SharedLibrary() {
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

void* SharedLibrary::symbol(const char* name) const {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

}  // namespace bm::platform
