// fuzz_support.h: shared pieces of the compiler and chunk-reader fuzz targets: loading from
// memory, the dump-and-reload check, and running a loaded function under a budget.
#ifndef KUV_FUZZ_SUPPORT_H
#define KUV_FUZZ_SUPPORT_H

#include <cstdlib>
#include <string>

#include "kuv.h"

namespace kuvfuzz {

struct Memory {
  const std::string *s;
  bool done;
};

inline const char *readmemory(kuv_State *, void *data, size_t *size) {
  auto *m = static_cast<Memory *>(data);
  if (m->done || m->s->empty()) return nullptr;
  m->done = true;
  *size = m->s->size();
  return m->s->data();
}

inline int append(kuv_State *, const void *p, size_t size, void *data) {
  static_cast<std::string *>(data)->append(static_cast<const char *>(p), size);
  return 0;
}

inline int load(kuv_State *L, const std::string &s) {
  Memory m{&s, false};
  return kuv_loadchunk(L, readmemory, &m, "=fuzz");
}

// A function the engine accepted must dump to a chunk that loads back and dumps the same.
inline void checkroundtrip(kuv_State *L) {
  std::string first;
  if (!kuv_dumpchunk(L, append, &first)) std::abort();
  if (load(L, first) != 0) std::abort();
  std::string second;
  kuv_dumpchunk(L, append, &second);
  if (second != first) std::abort();
  kuv_pop(L, 1);
}

inline int steps;

// Ends runaway code: a bounded number of instructions and of memory.
inline void budget(kuv_State *L, kuv_DebugInfo *) {
  if (++steps > 100000 || kuv_gcinuse(L) > 64 * 1024) {
    kuv_pushcstring(L, "budget exhausted");
    kuv_raiseerror(L);
  }
}

// Runs the function on top of the stack (no libraries are open) and pops what is left.
inline void run(kuv_State *L) {
  steps = 0;
  kuv_installhook(L, budget, KUV_ON_COUNT, 1);
  kuv_callprotected(L, 0, 0, 0);
  kuv_installhook(L, nullptr, 0, 0);
  kuv_settopindex(L, 0);
}

// Loads the input in a fresh state: an accepted function must round-trip and run within the
// budget; a refusal must carry one of the statuses a load can give.
inline void exercise(const std::string &input, bool source) {
  kuv_State *L = kuv_openstate();
  if (!L) return;
  int status = load(L, input);
  if (status == 0) {
    kuv_pushcopy(L, -1);
    checkroundtrip(L);
    run(L);
  } else if (status != KUV_STATUS_RUNTIME && status != KUV_STATUS_MEMORY &&
             !(source && status == KUV_STATUS_SYNTAX)) {
    std::abort();
  }
  kuv_closestate(L);
}

}  // namespace kuvfuzz

#endif
