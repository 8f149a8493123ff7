// Fuzzes the pattern functions: string.find, string.gsub (with a replacement text) and a
// string.gfind loop over a subject and a pattern taken from the input.
// Input: subject, a zero byte, pattern, a zero byte, replacement.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kuv.h"
#include "fuzz_libstate.h"
#include "kuvlib.h"

namespace {

void pushpart(kuv_State *L, const uint8_t *&p, const uint8_t *end) {
  const uint8_t *z = static_cast<const uint8_t *>(std::memchr(p, 0, static_cast<size_t>(end - p)));
  const uint8_t *stop = z ? z : end;
  kuv_pushbytes(L, reinterpret_cast<const char *>(p), static_cast<size_t>(stop - p));
  p = z ? z + 1 : end;
}

// Calls string[name] with the values below it; errors are expected, crashes are not.
void callstring(kuv_State *L, const char *name, int nargs) {
  kuv_pushglobal(L, "string");
  kuv_pushcstring(L, name);
  kuv_gettable(L, -2);
  kuv_removeslot(L, -2);
  kuv_insertslot(L, -(nargs + 1));
  if (kuv_callprotected(L, nargs, 0, 0) != 0) kuv_pop(L, 1);
}

// Backtracking costs up to about (subject length)^(quantifiers + 1) steps for patterns such as
// "a*a*a*b"; inputs whose bound passes 2^26 are skipped so that a run measures faults, not
// that inherent cost.
bool affordable(const uint8_t *p, const uint8_t *end) {
  const uint8_t *z = static_cast<const uint8_t *>(std::memchr(p, 0, static_cast<size_t>(end - p)));
  size_t n = static_cast<size_t>((z ? z : end) - p);
  const uint8_t *pat = z ? z + 1 : end;
  int k = 1;
  for (const uint8_t *q = pat; q < end && *q != 0; q++)
    if (*q == '*' || *q == '+' || *q == '-' || *q == '?') k++;
  double cost = 1;
  for (int i = 0; i < k && cost <= 67108864.0; i++) cost *= static_cast<double>(n + 2);
  return cost <= 67108864.0;
}

int run(kuv_State *L) {
  const kuvfuzz_Input *in = kuvfuzz_input(L);
  kuvopen_base(L);
  kuvopen_string(L);
  kuv_settopindex(L, 0);
  const uint8_t *p = in->data, *end = in->data + in->size;
  pushpart(L, p, end);  // 1 subject
  pushpart(L, p, end);  // 2 pattern
  pushpart(L, p, end);  // 3 replacement
  kuv_pushcopy(L, 1);
  kuv_pushcopy(L, 2);
  callstring(L, "find", 2);
  kuv_pushcopy(L, 1);
  kuv_pushcopy(L, 2);
  kuv_pushcopy(L, 3);
  callstring(L, "gsub", 3);
  // for each match of gfind
  kuv_pushglobal(L, "string");
  kuv_pushcstring(L, "gfind");
  kuv_gettable(L, -2);
  kuv_pushcopy(L, 1);
  kuv_pushcopy(L, 2);
  if (kuv_callprotected(L, 2, 1, 0) == 0) {
    for (int i = 0; i < 1000; i++) {
      kuv_pushcopy(L, -1);
      if (kuv_callprotected(L, 0, 1, 0) != 0 || kuv_typeat(L, -1) == KUV_TYPE_NIL) break;
      kuv_pop(L, 1);
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!affordable(data, data + size)) return 0;
  kuvfuzz_run(data, size, run);
  return 0;
}
