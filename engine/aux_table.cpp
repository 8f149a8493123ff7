// Auxiliary library: table sizes (field "n" or the weak table-size table) and references.
#include "kuvaux.h"
#include "libsequence.h"

// Pushes the table-size table, creating it when asked; pushes nil when absent and not created.
static void pushsizes(kuv_State *L, bool create) {
  kuv_rawfetchint(L, KUV_REGISTRY_SLOT, KUV_SIZES_KEY);
  if (kuv_typeat(L, -1) == KUV_TYPE_TABLE || !create) return;
  kuv_pop(L, 1);
  kuv_pushemptytable(L);
  kuv_pushcstring(L, "__mode");
  kuv_pushbytes(L, "k", 1);
  kuv_rawstore(L, -3);
  kuv_pushcopy(L, -1);
  kuv_assignmetatable(L, kuv_topindex(L) - 1);  // its own metatable: weak keys
  kuv_pushcopy(L, -1);
  kuv_rawstoreint(L, KUV_REGISTRY_SLOT, KUV_SIZES_KEY);
}

int kuvL_getn(kuv_State *L, int idx) {
  idx = kuvL_absindex(L, idx);
  kuv_Num size;
  if (kuv_recordedsize(L, idx, KUV_SIZES_KEY, 0, &size)) return kuvL_numtoint(size);
  return kuv_sequencelength(L, idx);
}

void kuvL_storen(kuv_State *L, int idx, int n) {
  idx = kuvL_absindex(L, idx);
  kuv_Num size;
  if (kuv_recordedsize(L, idx, KUV_SIZES_KEY, 1, &size)) {
    kuv_pushbytes(L, "n", 1);
    kuv_pushnumber(L, n);
    kuv_rawstore(L, idx);
    return;
  }
  if (kuv_recordsize(L, idx, KUV_SIZES_KEY, n)) return;
  pushsizes(L, true);
  kuv_pushcopy(L, idx);
  kuv_pushnumber(L, n);
  kuv_rawstore(L, -3);
  kuv_pop(L, 1);
}

int kuvL_makeref(kuv_State *L, int idx) {
  idx = kuvL_absindex(L, idx);
  if (kuv_typeat(L, -1) == KUV_TYPE_NIL) {
    kuv_pop(L, 1);
    return KUV_REF_NIL;
  }
  kuv_rawfetchint(L, idx, 1);
  int r = kuvL_numtoint(kuv_tonumber(L, -1));
  kuv_pop(L, 1);
  if (r != 0) {
    kuv_rawfetchint(L, idx, r);
    kuv_rawstoreint(L, idx, 1);  // the free list advances
  } else {
    r = kuvL_getn(L, idx) + 1;
    if (r < 3) r = 3;
    kuvL_storen(L, idx, r);
  }
  kuv_rawstoreint(L, idx, r);
  return r;
}

void kuvL_dropref(kuv_State *L, int idx, int ref) {
  if (ref < 0) return;
  idx = kuvL_absindex(L, idx);
  kuv_rawfetchint(L, idx, 1);
  kuv_rawstoreint(L, idx, ref);
  kuv_pushnumber(L, ref);
  kuv_rawstoreint(L, idx, 1);
}
