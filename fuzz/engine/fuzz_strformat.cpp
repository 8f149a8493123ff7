// Fuzzes string.format: the input is the format; the arguments are a fixed mix of numbers
// (ordinary, huge, negative, not a number, infinite) and strings (short, long, with zero bytes).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kuv.h"
#include "fuzz_libstate.h"
#include "kuvlib.h"

namespace {

int run(kuv_State *L) {
  const kuvfuzz_Input *in = kuvfuzz_input(L);
  kuvopen_string(L);
  kuv_settopindex(L, 0);
  kuv_pushglobal(L, "string");
  kuv_pushcstring(L, "format");
  kuv_gettable(L, -2);
  kuv_pushbytes(L, reinterpret_cast<const char *>(in->data), in->size);
  const double nums[] = {3.25, -1e300, 4294967296.0 * 3 + 7, NAN, INFINITY, 0, -7.5, 1e15};
  for (double d : nums) kuv_pushnumber(L, d);
  char longtext[300];
  for (size_t i = 0; i < sizeof longtext; i++) longtext[i] = static_cast<char>('a' + i % 26);
  kuv_pushbytes(L, "x\0y\"\\\n", 6);
  kuv_pushbytes(L, longtext, sizeof longtext);
  kuv_pushbytes(L, longtext, 99);
  kuv_pushcstring(L, "12.5");
  int nargs = 1 + 8 + 4;
  if (kuv_callprotected(L, nargs, 1, 0) != 0) kuv_pop(L, 1);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kuvfuzz_run(data, size, run);
  return 0;
}
