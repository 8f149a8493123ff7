// System libraries the layer opens only when it first needs them (the screen's, OpenGL's), so
// that a run without a screen or GL never loads them. A library stays loaded once opened.
#pragma once

#include <string>

namespace kernel {

class SystemLibrary {
 public:
  explicit SystemLibrary(std::string soname) : soname_(std::move(soname)) {}
  // Opens the library (once; later calls answer the first result); false, with the reason,
  // when it cannot be loaded.
  bool open(std::string* error);
  // The function `name` of the open library, null (with the reason) when it has none.
  void* symbol(const char* name, std::string* error) const;
  // Resolves `name` into the function pointer `slot`; false (with the reason) when missing.
  template <class F>
  bool bind(F& slot, const char* name, std::string* error) const {
    void* p = symbol(name, error);
    slot = reinterpret_cast<F>(p);
    return p != nullptr;
  }

 private:
  std::string soname_, why_;
  void* handle_ = nullptr;
  bool tried_ = false;
};

// The process's one record of the library `soname`.
SystemLibrary& system_library(const char* soname);

}  // namespace kernel
