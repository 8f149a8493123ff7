// What the machine shares with the base library: setmetatable and its common case, which the
// machine runs without a call record.
#pragma once

#include "kobject.h"
#include "kstate.h"

// The global function setmetatable.
int kuvbase_setmetatable(kuv_State *L);

// setmetatable's common case for its two arguments at args: a table without a metatable, or
// with one known to be unprotected while no collection is due, and a table or nil. Sets the
// metatable and returns true; returns false, nothing done, for anything else.
inline bool kuvbase_setmetaquick(kuv_State *L, kuv_TaggedValue *args) {
  if (!kuv_istable(args) || !(kuv_isnil(args + 1) || kuv_istable(args + 1))) return false;
  kuv_TableObj *t = kuv_tabval(args), *mt = t->metatable;
  if (mt != kuv_defaultmeta(L) &&
      !((mt->nometa & KUV_NOMETA_PROTECTED) && L->shared->inuse < L->shared->threshold))
    return false;
  t->metatable = kuv_isnil(args + 1) ? kuv_defaultmeta(L) : kuv_tabval(args + 1);
  return true;
}
