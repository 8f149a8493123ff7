// Auxiliary library: userdata types registered by name, metafields and library registration.
#include <cstring>

#include "kuvaux.h"

// A named type is a metatable recorded in the registry both ways, name to table and table to name.
// kuvL_makemetatable writes both entries, and kuvL_check_typeduserdata uses the second to
// recognise a value. Functions that push before using an index make it absolute first: with 5
// values on the stack, -1 becomes 5, while pseudo-indices stay unchanged.
int kuvL_absindex(kuv_State *L, int idx) {
  return (idx <= 0 && idx > KUV_REGISTRY_SLOT) ? kuv_topindex(L) + idx + 1 : idx;
}

int kuvL_makemetatable(kuv_State *L, const char *tname) {
  kuvL_pushnamedmetatable(L, tname);
  // For a name already in use, the existing table is left on top and 0 is returned.
  if (kuv_typeat(L, -1) != KUV_TYPE_NIL) return 0;
  kuv_pop(L, 1);
  kuv_pushemptytable(L);
  kuv_pushcstring(L, tname);
  kuv_pushcopy(L, -2);
  kuv_rawstore(L, KUV_REGISTRY_SLOT);  // registry[tname] = table
  kuv_pushcopy(L, -1);
  kuv_pushcstring(L, tname);
  kuv_rawstore(L, KUV_REGISTRY_SLOT);  // registry[table] = tname
  return 1;
}

void kuvL_pushnamedmetatable(kuv_State *L, const char *tname) {
  kuv_pushcstring(L, tname);
  kuv_rawfetch(L, KUV_REGISTRY_SLOT);
}

void *kuvL_check_typeduserdata(kuv_State *L, int idx, const char *tname) {
  idx = kuvL_absindex(L, idx);
  if (!kuv_pushmetatable(L, idx)) return nullptr;
  // Replaces the metatable on the stack by its registered name. A mismatch returns null and raises
  // no error.
  kuv_rawfetch(L, KUV_REGISTRY_SLOT);
  bool same = false;
  if (kuv_typeat(L, -1) == KUV_TYPE_STRING) {
    size_t len = kuv_stringlength(L, -1);
    same = len == std::strlen(tname) && std::memcmp(kuv_tostring(L, -1), tname, len) == 0;
  }
  kuv_pop(L, 1);
  return same ? kuv_userdatablock(L, idx) : nullptr;
}

int kuvL_pushmetafield(kuv_State *L, int idx, const char *event) {
  idx = kuvL_absindex(L, idx);
  if (!kuv_pushmetatable(L, idx)) return 0;
  kuv_pushcstring(L, event);
  kuv_rawfetch(L, -2);
  if (kuv_typeat(L, -1) == KUV_TYPE_NIL) {
    kuv_pop(L, 2);
    return 0;
  }
  // Drops the metatable so that just the field remains; on failure nothing is left pushed.
  kuv_removeslot(L, -2);
  return 1;
}

int kuvL_callmetamethod(kuv_State *L, int idx, const char *event) {
  idx = kuvL_absindex(L, idx);
  if (!kuvL_pushmetafield(L, idx, event)) return 0;
  kuv_pushcopy(L, idx);
  kuv_callunprotected(L, 1, 1);
  return 1;
}

void kuvL_openlibrary(kuv_State *L, const char *libname, const kuvL_FuncEntry *entries, int nup) {
  if (libname) {
    kuv_pushcstring(L, libname);
    kuv_gettable(L, KUV_GLOBALS_SLOT);
    if (kuv_typeat(L, -1) == KUV_TYPE_NIL) {
      kuv_pop(L, 1);
      kuv_pushemptytable(L);
      kuv_pushcstring(L, libname);
      kuv_pushcopy(L, -2);
      kuv_settable(L, KUV_GLOBALS_SLOT);
    }
    // The library table goes below the upvalues. Without libname the caller must have placed a
    // table there.
    kuv_insertslot(L, -(nup + 1));
  }
  for (; entries->name; entries++) {
    kuv_pushcstring(L, entries->name);
    // The fixed index works because each push shifts the stack, so it copies the next upvalue in
    // order.
    for (int i = 0; i < nup; i++) kuv_pushcopy(L, -(nup + 1));
    kuv_pushnativeclosure(L, entries->func, nup);
    kuv_settable(L, -(nup + 3));
  }
  kuv_pop(L, nup);
}
