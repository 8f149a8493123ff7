// kdo.h: calls, protected runs, the protected parse and coroutine control.
#ifndef KUV_KDO_H
#define KUV_KDO_H

#include "kgc.h"
#include "kstate.h"
#include "kvm.h"

// Unwinds to the innermost protected run with the status; without one, panics and exits.
[[noreturn]] void kuvdo_throw(kuv_State *L, int status);

typedef void (*kuv_ProtectedFn)(kuv_State *L, void *data);
int kuvdo_protectedrun(kuv_State *L, kuv_ProtectedFn fn, void *data);
void kuvdo_seterrorobj(kuv_State *L, int status, kuv_TaggedValue *slot);

// Enters the function in slot func; a native one also runs and the slot of its first result
// is returned; a script one returns NULL with its frame set up.
kuv_TaggedValue *kuvdo_precall(kuv_State *L, kuv_TaggedValue *func);

// The frame of script function p whose slot is at byte offset funcr, its arguments (variable
// ones already adjusted) above it: room for p's stack, the next call record, the frame's
// free slots cleared. The caller has checked that a record is left.
inline void kuvdo_enterscript(kuv_State *L, ptrdiff_t funcr, const kuv_FuncProto *p) {
  kuvstate_checkstack(L, p->maxstack);
  kuv_CallRecord *ci = ++L->ci;
  kuv_TaggedValue *base = kuv_restorestack(L, funcr) + 1;
  L->base = ci->base = base;
  kuv_TaggedValue *top = base + p->maxstack;
  ci->top = top;
  ci->savedpc = p->code;
  ci->livepc = nullptr;
  ci->tailcalls = 0;
  ci->state = KUV_CI_SAVEDPC;
  for (kuv_TaggedValue *s = L->top; s < top; s++) kuv_setnil(s);
  L->top = top;
}

// Runs the return hooks of the current record; returns firstresult where the stack now is.
kuv_TaggedValue *kuvdo_returnhooks(kuv_State *L, kuv_TaggedValue *firstresult);

// Leaves the current function: its results, from firstresult to top, go where the function
// was, wanted of them (all for KUV_ALL_RESULTS), nil-padded.
inline void kuvdo_postcall(kuv_State *L, int wanted, kuv_TaggedValue *firstresult) {
  if (L->hookmask & KUV_ON_RETURN) firstresult = kuvdo_returnhooks(L, firstresult);
  kuv_TaggedValue *res = L->base - 1;
  L->ci--;
  L->base = L->ci->base;
  kuv_TaggedValue *top = L->top;
  if (wanted < 0) {
    while (firstresult < top) *res++ = *firstresult++;
  } else {
    for (; wanted > 0 && firstresult < top; wanted--) *res++ = *firstresult++;
    for (; wanted > 0; wanted--) kuv_setnil(res++);
  }
  L->top = res;
}
void kuvdo_call(kuv_State *L, kuv_TaggedValue *func, int wanted);

// kuvdo_call(L, func, 1) made inline for a script function with fixed parameters, when a call
// record is left and the native depth allows another call: true with the first result (nil
// when none) in func's slot and top just above it; false, nothing done, for anything else.
inline bool kuvdo_callscript1(kuv_State *L, kuv_TaggedValue *func) {
  if (!kuv_isscriptfunc(func) || L->ci + 1 == L->ciend || L->nnative + 1 >= KUV_MAX_NATIVE_CALLS)
    return false;
  const kuv_FuncProto *p = kuv_asscript(kuv_clval(func))->proto;
  if (p->vararg) return false;
  L->nnative++;
  kuvdo_enterscript(L, kuv_savestack(L, func), p);
  kuv_TaggedValue *first = kuvvm_execute(L, true);
  if (L->hookmask & KUV_ON_RETURN) {  // set by the function itself, perhaps
    kuvdo_postcall(L, 1, first);
  } else {
    kuv_TaggedValue *res = L->base - 1;
    L->ci--;
    L->base = L->ci->base;
    if (first < L->top) *res = *first;
    else kuv_setnil(res);
    L->top = res + 1;
  }
  L->nnative--;
  kuvgc_check(L);
  return true;
}
int kuvdo_protectedcall(kuv_State *L, kuv_ProtectedFn fn, void *data, ptrdiff_t restore,
                        ptrdiff_t handler);

struct kuv_ChunkStream;
int kuvdo_protectedparse(kuv_State *L, kuv_ChunkStream *z, int precompiled);

#endif
