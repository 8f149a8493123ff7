// Opening a system library on first use and resolving its functions.
#include "kernel/system_library.h"

#include <dlfcn.h>

#include <map>

namespace kernel {

// Remembers the first dlopen result and any failure text, so later opens repeat that answer
// without retrying. Call open before symbol, which finds nothing without a handle; system_library
// shares one record per name.
bool SystemLibrary::open(std::string* error) {
  if (!tried_) {
    tried_ = true;
    handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      why_ = "cannot load " + soname_ + (why ? std::string(": ") + why : std::string());
    }
  }
  if (!handle_ && error) *error = why_;
  return handle_ != nullptr;
}

void* SystemLibrary::symbol(const char* name, std::string* error) const {
  void* p = handle_ ? dlsym(handle_, name) : nullptr;
  if (!p && error) *error = soname_ + " has no " + name;
  return p;
}

SystemLibrary& system_library(const char* soname) {
  // Map nodes do not move, so returned references survive later insertions.
  static std::map<std::string, SystemLibrary, std::less<>> all;
  return all.try_emplace(soname, soname).first->second;
}

}  // namespace kernel
