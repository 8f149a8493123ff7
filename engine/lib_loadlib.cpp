// Native library loader: loadlib binds an exported function of a dynamic library as a native
// function.
#include <cstring>

#include "dynload.h"
#include "kuvaux.h"
#include "kuvlib.h"

namespace {

// Unloads the library on every way out unless released.
struct LibraryGuard {
  void *lib;
  ~LibraryGuard() {
    if (lib) dyn_freelibrary(lib);
  }
};

int pushfailure(kuv_State *L, const char *error, const char *what) {
  kuv_pushnil(L);
  kuv_pushcstring(L, error);
  kuv_pushcstring(L, what);
  return 3;
}

int loadlib(kuv_State *L) {
  const char *path = kuvL_check_string(L, 1, nullptr);
  const char *init = kuvL_check_string(L, 2, nullptr);
  LibraryGuard guard{dyn_loadlibrary(path)};
  if (!guard.lib) return pushfailure(L, dyn_lasterror(), "open");
  void *f = dyn_getprocaddress(guard.lib, init);
  if (!f) {
    char error[256];
    std::strncpy(error, dyn_lasterror(), sizeof error - 1);
    error[sizeof error - 1] = '\0';
    dyn_freelibrary(guard.lib);
    guard.lib = nullptr;
    return pushfailure(L, error, "init");
  }
  kuv_pushpointer(L, guard.lib);
  kuv_pushnativeclosure(L, reinterpret_cast<kuv_NativeFunc>(f), 1);
  guard.lib = nullptr;  // stays loaded
  return 1;
}

}  // namespace

int kuvopen_loadlib(kuv_State *L) {
  kuv_registernative(L, "loadlib", loadlib);
  return 0;
}
