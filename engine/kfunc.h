// kfunc.h: closures, upvalue cells and function prototypes.
#ifndef KUV_KFUNC_H
#define KUV_KFUNC_H

#include "kstate.h"

kuv_NativeClosure *kuvfunc_newnative(kuv_State *L, int nupvals);
kuv_ScriptClosure *kuvfunc_newscript(kuv_State *L, int nupvals, const kuv_TaggedValue *env);
kuv_FuncProto *kuvfunc_newproto(kuv_State *L);
kuv_UpvalueCell *kuvfunc_findupval(kuv_State *L, kuv_TaggedValue *slot);
void kuvfunc_closeupvalsfrom(kuv_State *L, kuv_TaggedValue *level);
// Closes the thread's open cells at or above level.
inline void kuvfunc_closeupvals(kuv_State *L, kuv_TaggedValue *level) {
  if (L->openupvals && static_cast<kuv_UpvalueCell *>(L->openupvals)->v >= level)
    kuvfunc_closeupvalsfrom(L, level);
}
// Name of local variable n (1-based) active at pc, or NULL.
const char *kuvfunc_localname(const kuv_FuncProto *p, int n, int pc);
// Frees a dead prototype's vectors; returns the size of its record, which the caller frees.
size_t kuvfunc_releaseproto(kuv_State *L, kuv_FuncProto *p);

#endif
