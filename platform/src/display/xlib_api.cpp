// Loading Xlib on first use.
#include "display/xlib_api.h"

#include "kernel/system_library.h"

namespace display {

// Opens the library and binds the listed functions once, in a static initialiser, so a failure is
// remembered and later calls give the same reason without retrying.
const XlibApi* xlib_api(std::string* error) {
  static XlibApi api;
  static std::string why;
  static const bool loaded = [] {
    kernel::SystemLibrary& lib = kernel::system_library(kXlibLibrary);
    return lib.open(&why)
#define ZK_XLIB_BIND(name) && lib.bind(api.name, #name, &why)
           ZK_XLIB_FUNCTIONS(ZK_XLIB_BIND)
#undef ZK_XLIB_BIND
        ;
  }();
  if (!loaded && error) *error = why;
  return loaded ? &api : nullptr;
}

}  // namespace display
