// A dynamic library for the loadlib tests: its entry points call back into the engine of the
// program that loaded it.
#include "kuv.h"

// Returns the sum of its two arguments and its own upvalue count as a check.
extern "C" int testlib_add(kuv_State *L) {
  kuv_pushnumber(L, kuv_tonumber(L, 1) + kuv_tonumber(L, 2));
  kuv_pushbool(L, kuv_typeat(L, kuv_upvalueslot(1)) == KUV_TYPE_POINTER);
  return 2;
}

// Registers the global testlib_greeting.
extern "C" int testlib_init(kuv_State *L) {
  kuv_pushcstring(L, "hello from the library");
  kuv_assignglobal(L, "testlib_greeting");
  return 0;
}
