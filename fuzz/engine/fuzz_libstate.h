// Runs one fuzz input through a native function inside a fresh engine state, protected, so
// that engine errors end the run and everything is freed again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kuv.h"

struct kuvfuzz_Input {
  const uint8_t *data;
  size_t size;
};

// fn finds the input as the light userdata at index 1 (a kuvfuzz_Input).
inline void kuvfuzz_run(const uint8_t *data, size_t size, kuv_NativeFunc fn) {
  kuv_State *L = kuv_openstate();
  if (!L) return;
  kuvfuzz_Input in{data, size};
  kuv_callnativeprotected(L, fn, &in);
  kuv_closestate(L);
}

inline const kuvfuzz_Input *kuvfuzz_input(kuv_State *L) {
  return static_cast<const kuvfuzz_Input *>(kuv_userdatablock(L, 1));
}
