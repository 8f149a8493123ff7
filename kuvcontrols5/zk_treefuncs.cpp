// Links between script tables and tree nodes: a linked table is held by a registry reference r
// and the node's user integer is r + 1 (0: no link); ZOPTREEREFTABLE maps a table back to it.
#include "kuvaux.h"
#include "kuvcontrols5.h"
#include "zk.h"
#include "zoptree.h"

namespace {

constexpr char kRefTable[] = "ZOPTREEREFTABLE";

// Pushes ZOPTREEREFTABLE: in zop while scripts run, in the globals while zop is the globals.
void pushRefTable(kuv_State* L) {
  kuv_pushglobal(L, "zop");
  if (kuv_typeat(L, -1) == KUV_TYPE_TABLE) {
    kuv_pushcstring(L, kRefTable);
    kuv_rawfetch(L, -2);
    kuv_removeslot(L, -2);
  } else {
    kuv_pop(L, 1);
    kuv_pushnil(L);
  }
  if (kuv_typeat(L, -1) != KUV_TYPE_TABLE) {
    kuv_pop(L, 1);
    kuv_pushglobal(L, kRefTable);
  }
  if (kuv_typeat(L, -1) != KUV_TYPE_TABLE) kuvL_raisef(L, "%s is not a table", kRefTable);
}

// ZOPTREEREFTABLE[value at idx] = the value on top (popped).
void setRef(kuv_State* L, int idx) {
  idx = kuvL_absindex(L, idx);
  pushRefTable(L);
  kuv_pushcopy(L, idx);
  kuv_pushcopy(L, -3);
  kuv_rawstore(L, -3);
  kuv_pop(L, 2);
}

// Pushes the table linked under a user integer, nil for none.
void pushLinked(kuv_State* L, int user) {
  if (user <= 0) {
    kuv_pushnil(L);
    return;
  }
  kuv_rawfetchint(L, KUV_REGISTRY_SLOT, user - 1);
  if (kuv_typeat(L, -1) != KUV_TYPE_TABLE) {  // a reference freed since, or another value
    kuv_pop(L, 1);
    kuv_pushnil(L);
  }
}

void unlink(kuv_State* L, Zhandle* tree, int id) {
  int user = ZopTreeGetUserId(tree, id);
  pushLinked(L, user);
  if (kuv_typeat(L, -1) == KUV_TYPE_NIL) kuvL_raisef(L, "table index is nil");
  kuv_pushnil(L);
  setRef(L, -2);
  kuv_pop(L, 1);
  kuvL_dropref(L, KUV_REGISTRY_SLOT, user - 1);
  ZopTreeSetUserId(tree, id, 0);
}

// TreeSetTableId(tree, id, table or nil)
int setTableId(kuv_State* L) {
  Zhandle* tree = zk_checkzhandle(L, 1);
  int id = kuvL_check_int(L, 2);
  int type = kuv_typeat(L, 3);
  if (type == KUV_TYPE_NIL || type == KUV_TYPE_NONE) {
    unlink(L, tree, id);
    return 0;
  }
  // A node linked before gives its old reference back.
  int old = ZopTreeGetUserId(tree, id);
  pushLinked(L, old);
  bool relinked = kuv_typeat(L, -1) == KUV_TYPE_TABLE;
  kuv_pop(L, 1);
  if (relinked) unlink(L, tree, id);
  kuv_pushcopy(L, 3);
  int ref = kuvL_makeref(L, KUV_REGISTRY_SLOT);
  int user = ref + 1;
  ZopTreeSetUserId(tree, id, user);
  kuv_pushnumber(L, user);
  setRef(L, 3);
  return 0;
}

// TreeGetTable(tree, id): the linked table or nil.
int getTable(kuv_State* L) {
  Zhandle* tree = zk_checkzhandle(L, 1);
  int id = kuvL_check_int(L, 2);
  pushLinked(L, ZopTreeGetUserId(tree, id));
  return 1;
}

// TreeGetTableId(tree, table): the id of the first node linked to it, or nil.
int getTableId(kuv_State* L) {
  Zhandle* tree = zk_checkzhandle(L, 1);
  if (kuv_typeat(L, 2) == KUV_TYPE_NONE || kuv_typeat(L, 2) == KUV_TYPE_NIL) {
    kuv_pushnil(L);
    return 1;
  }
  pushRefTable(L);
  kuv_pushcopy(L, 2);
  kuv_rawfetch(L, -2);
  if (kuv_typeat(L, -1) != KUV_TYPE_NUMBER) {
    kuv_pushnil(L);
    return 1;
  }
  int id = ZopTreeGetId(tree, kuvL_numtoint(kuv_tonumber(L, -1)));
  if (id < 0) kuv_pushnil(L);
  else kuv_pushnumber(L, id);
  return 1;
}

struct Entry {
  const char* name;
  kuv_NativeFunc function;
};
constexpr Entry kFunctions[] = {
    {"TreeSetTableId", setTableId}, {"TreeGetTable", getTable}, {"TreeGetTableId", getTableId},
    {"TreeSetUserId", setTableId},  {"TreeGetUserId", getTable}, {"TreeGetId", getTableId},
};

}  // namespace

void zk_treefuncsopen(kuv_State* L) {
  zk_dostring(L, "ZOPTREEREFTABLE={}", "");
  for (const Entry& e : kFunctions) kuv_registernative(L, e.name, e.function);
}
