// Dynamic libraries through the system's dynamic loader (dlopen, dlsym, dlclose).
#include "dynload.h"

#include <dlfcn.h>

#include <cstdio>

namespace {
// One buffer per thread, empty until that thread's first failure. A later success does not clear
// it.
thread_local char lasterror[256];

// Copies the text because dlerror hands it out once and may reuse its storage; longer text is cut
// to 255 bytes.
void keeperror() {
  const char *e = dlerror();
  std::snprintf(lasterror, sizeof lasterror, "%s", e ? e : "unknown dynamic loader error");
}
}  // namespace

void *dyn_loadlibrary(const char *path) {
  // RTLD_NOW makes unresolved symbols fail here instead of at a first call.
  void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!lib) keeperror();
  return lib;
}

void *dyn_getprocaddress(void *lib, const char *name) {
  // Drops any older error, so the text kept below belongs to this lookup.
  dlerror();
  void *p = dlsym(lib, name);
  if (!p) keeperror();
  return p;
}

void dyn_freelibrary(void *lib) { dlclose(lib); }

const char *dyn_lasterror() { return lasterror; }
