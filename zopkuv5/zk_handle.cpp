// Element handles (userdata holding the element pointer), the engine state carried by elements,
// script objects kept in the registry, and the class functions of the zop table.
#include <cstdio>
#include <cstring>

#include "kuvaux.h"
#include "zk.h"
#include "zopattrib.h"
#include "zophandle.h"

namespace {
constexpr const char* kHandleClass = "zop handle";
constexpr const char* kObjectName = "zopkuv_object_table";
kuv_State* mainState = nullptr;
// Whether mainState is open: a userdata in its registry clears this when the state closes.
bool mainStateOpen = false;

// Whether the metatable of the value at idx is registry["zop handle"] (nothing left on the stack).
bool hasHandleMetatable(kuv_State* L, int idx) {
  if (!kuv_pushmetatable(L, idx)) return false;
  kuv_pushcstring(L, kHandleClass);
  kuv_gettable(L, KUV_REGISTRY_SLOT);
  bool same = kuv_typeat(L, -1) != KUV_TYPE_NIL && kuv_valueequal(L, -1, -2);
  kuv_pop(L, 2);
  return same;
}

}  // namespace

void zk_pushzhandle(kuv_State* L, Zhandle* element) {
  if (!element) {
    kuv_pushnil(L);
    return;
  }
  auto* block = static_cast<Zhandle**>(kuv_pushnewuserdata(L, sizeof(Zhandle*)));
  *block = element;
  kuv_pushcstring(L, kHandleClass);
  kuv_gettable(L, KUV_REGISTRY_SLOT);
  kuv_assignmetatable(L, -2);
}

// Only full userdata made by zk_pushzhandle carry the handle metatable (zopkuvSetClass refuses
// to give it to any other userdata), so their block is one element pointer; the element must
// still exist, since a handle outlives a destroyed element.
Zhandle* zk_tozhandle(kuv_State* L, int idx) {
  if (kuv_typeat(L, idx) != KUV_TYPE_USERDATA || !hasHandleMetatable(L, idx)) return nullptr;
  Zhandle* element = *static_cast<Zhandle**>(kuv_userdatablock(L, idx));
  return zopHandleIsAlive(element) ? element : nullptr;
}

Zhandle* zk_checkzhandle(kuv_State* L, int n) {
  Zhandle* element = zk_tozhandle(L, n);
  if (!element) kuvL_badargument(L, n, "zop handle expected");
  return element;
}

Zhandle* zk_optzhandle(kuv_State* L, int n) { return zk_tozhandle(L, n); }

Zhandle** zk_zhandlevectorfromtable(kuv_State* L, int n) {
  kuvL_check_valuetype(L, n, KUV_TYPE_TABLE);
  int count = kuvL_getn(L, n);
  if (count < 0) count = 0;
  // Checked first, so no array is lost when an entry raises.
  for (int i = 1; i <= count; i++) {
    kuv_pushnumber(L, i);
    kuv_gettable(L, n);
    if (!zk_tozhandle(L, -1)) kuvL_badargument(L, n, "zop handle expected");
    kuv_pop(L, 1);
  }
  auto* vector = new Zhandle*[count + 1];
  for (int i = 1; i <= count; i++) {
    kuv_pushnumber(L, i);
    kuv_gettable(L, n);
    vector[i - 1] = zk_tozhandle(L, -1);
    kuv_pop(L, 1);
  }
  vector[count] = nullptr;
  return vector;
}

// Elements keep the interpreter's main state, never a coroutine's: a callback may fire long after
// the coroutine that made the element has finished.
Zhandle* zk_plugstate(kuv_State* L, Zhandle* element) {
  if (!mainState) mainState = L;
  if (element) ZopSetAttribute(element, "kuv5_state_context", mainState);
  return element;
}

kuv_State* zk_getstate(Zhandle* element) {
  return static_cast<kuv_State*>(static_cast<void*>(ZopGetAttribute(element, "kuv5_state_context")));
}

kuv_State* zk_mainstate() { return mainState; }

namespace {
int mainStateClosed(kuv_State* L) {
  if (L == mainState) mainStateOpen = false;
  return 0;
}

// A destroyed element's object leaves the registry: the script's own references keep it.
void dropObject(Zhandle* element) {
  if (!mainStateOpen || zk_getstate(element) != mainState) return;
  const char* text = zopAttribGetLocal(element, kObjectName);
  int ref = 0;
  if (!text || !zopReadInt(text, &ref) || ref < 1) return;
  zopAttribSet(element, kObjectName, nullptr);
  kuvL_dropref(mainState, KUV_REGISTRY_SLOT, ref);
}
}  // namespace

void zk_setmainstate(kuv_State* L) {
  mainState = L;
  mainStateOpen = L != nullptr;
  zopHandleSetDestroyHook(L ? dropObject : nullptr);
  if (!L) return;
  kuv_pushcstring(L, "zopkuv_state_watch");
  kuv_pushnewuserdata(L, 1);
  kuv_pushemptytable(L);
  kuv_pushcstring(L, "__gc");
  kuv_pushnativefunc(L, mainStateClosed);
  kuv_settable(L, -3);
  kuv_assignmetatable(L, -2);
  kuv_settable(L, KUV_REGISTRY_SLOT);
}

// The object reference is read from the element itself, not inherited: an element made without a
// constructor has no object even inside a container that has one.
void zk_pushobject(kuv_State* L, Zhandle* element) {
  int ref = 0;
  const char* text = element ? zopAttribGetLocal(element, kObjectName) : nullptr;
  if (!text || !zopReadInt(text, &ref) || ref < 1) {
    kuv_pushnil(L);
    return;
  }
  kuv_rawfetchint(L, KUV_REGISTRY_SLOT, ref);
}

int zk_zopSetTable(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  kuv_settopindex(L, 2);
  int ref = kuvL_makeref(L, KUV_REGISTRY_SLOT);
  ZopSetfAttribute(element, kObjectName, "%d", ref);
  return 0;
}

int zk_zopGetTable(kuv_State* L) {
  zk_pushobject(L, zk_checkzhandle(L, 1));
  return 1;
}

int zk_zopkuvNewClass(kuv_State* L) {
  kuvL_check_string(L, 1, nullptr);
  kuv_pushcopy(L, 1);
  kuv_pushemptytable(L);
  kuv_pushcstring(L, "class");
  kuv_pushcopy(L, 1);
  kuv_settable(L, -3);
  kuv_settable(L, KUV_REGISTRY_SLOT);
  return 0;
}

namespace {
// Pushes registry[name] for the name at idx; raises the plain value "invalid class name" when
// there is none.
void pushclass(kuv_State* L, int idx) {
  kuv_pushcopy(L, idx);
  kuv_gettable(L, KUV_REGISTRY_SLOT);
  if (kuv_typeat(L, -1) == KUV_TYPE_NIL) {
    kuv_pushcstring(L, "invalid class name");
    kuv_raiseerror(L);
  }
}
}  // namespace

int zk_zopkuvSetClass(kuv_State* L) {
  int top = kuv_topindex(L);
  if (top < 2 || kuv_typeat(L, top) == KUV_TYPE_NIL) return 0;
  int value = top - 1;
  pushclass(L, top);
  // The handle class on a foreign userdata would make its block pass for an element pointer.
  if (kuv_typeat(L, value) == KUV_TYPE_USERDATA && !hasHandleMetatable(L, value)) {
    kuv_pushcstring(L, kHandleClass);
    kuv_gettable(L, KUV_REGISTRY_SLOT);
    bool handleclass = kuv_rawsame(L, -1, -2);
    kuv_pop(L, 1);
    if (handleclass) kuvL_badargument(L, value, "the class zop handle is kept for handles");
  }
  kuv_assignmetatable(L, value);
  return 0;
}

int zk_zopkuvSetMethod(kuv_State* L) {
  kuv_settopindex(L, 3);
  pushclass(L, 1);
  kuv_pushcopy(L, 2);
  kuv_pushcopy(L, 3);
  kuv_settable(L, -3);
  return 0;
}

int zk_zopkuvClass(kuv_State* L) {
  int type = kuv_typeat(L, 1);
  if ((type == KUV_TYPE_TABLE || type == KUV_TYPE_USERDATA || type == KUV_TYPE_POINTER) &&
      kuv_pushmetatable(L, 1)) {
    kuv_pushcstring(L, "class");
    kuv_gettable(L, -2);
    return 1;
  }
  kuv_pushnil(L);
  return 1;
}

int zk_zopkuvCompareZhandle(kuv_State* L) {
  Zhandle* a = zk_checkzhandle(L, 1);
  Zhandle* b = zk_checkzhandle(L, 2);
  kuv_pushbool(L, a == b);
  return 1;
}
