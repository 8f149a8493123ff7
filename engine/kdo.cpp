// kdo.cpp: entering and leaving functions, protected runs and calls, the protected parse,
// and coroutine resume and yield.
#include "kdo.h"

#include <cstdlib>
#include <new>

#include "kdebug.h"
#include "kfunc.h"
#include "kgc.h"
#include "kmem.h"
#include "kmeta.h"
#include "kparse.h"
#include "kstring.h"
#include "ktable.h"
#include "kvm.h"

void kuvdo_throw(kuv_State *L, int status) {
  if (L->errjump) {
    // The status goes into the jump record as well as the exception; kuvdo_protectedrun takes the
    // exception's copy only if the record still holds 0.
    L->errjump->status = status;
    throw kuv_Thrown{status};
  }
  if (L->shared) L->shared->panic(L);
  std::exit(1);
}

// Links a jump record kept in its own native frame into L->errjump for the time of the run. After
// an error only errjump is put back: the call record, base, top and native count stay as the error
// left them, and kuvdo_protectedcall or kuv_resumethread resets them.
int kuvdo_protectedrun(kuv_State *L, kuv_ProtectedFn fn, void *data) {
  kuv_ErrorJump ej;
  ej.previous = L->errjump;
  ej.status = 0;
  L->errjump = &ej;
  try {
    fn(L, data);
  } catch (const kuv_Thrown &t) {
    if (ej.status == 0) ej.status = t.status;
  } catch (const std::bad_alloc &) {
    ej.status = KUV_STATUS_MEMORY;
  }
  L->errjump = ej.previous;
  return ej.status;
}

// Must run before top is changed, since for the default statuses the error object is read from
// top[-1]. The stack is then cut so that the object is its last value.
void kuvdo_seterrorobj(kuv_State *L, int status, kuv_TaggedValue *slot) {
  switch (status) {
    case KUV_STATUS_MEMORY:
      kuv_setobjt(slot, kuvstr_internz(L, "not enough memory"));
      break;
    case KUV_STATUS_HANDLER:
      kuv_setobjt(slot, kuvstr_internz(L, "error in error handling"));
      break;
    default:
      *slot = L->top[-1];
      break;
  }
  L->top = slot + 1;
}

namespace {

// The first growth past KUV_MAX_CALLS raises an ordinary error but keeps the larger array, which
// leaves records for a message handler to run in. Filling that one too ends in KUV_STATUS_HANDLER.
void growci(kuv_State *L) {
  if (L->cisize > KUV_MAX_CALLS) kuvdo_throw(L, KUV_STATUS_HANDLER);
  kuvstate_reallocci(L, 2 * L->cisize);
  if (L->cisize > KUV_MAX_CALLS) kuvdbg_runerror(L, "stack overflow");
}

// Replaces a non-function in slot func by its "__call" metamethod, the value becoming the
// first argument.
kuv_TaggedValue *callmetamethod(kuv_State *L, kuv_TaggedValue *func) {
  const kuv_TaggedValue *tm = kuvmeta_byobject(L, func, KUV_TM_CALL);
  if (!kuv_isfunction(tm)) kuvdbg_typeerror(L, func, "call");
  kuv_TaggedValue f = *tm;
  // kuvstate_checkstack may move the stack, so func is carried across it as an offset.
  ptrdiff_t funcr = kuv_savestack(L, func);
  kuvstate_checkstack(L, 1);
  func = kuv_restorestack(L, funcr);
  // Copies from the top down so that no value is overwritten before it has moved: func, a, b
  // becomes func, func, a, b, and the metamethod then replaces the lowest.
  for (kuv_TaggedValue *p = L->top; p > func; p--) *p = p[-1];
  L->top++;
  *func = f;
  return func;
}

// Leaves exactly nfixed + 1 values from base: the fixed parameters, then a table of the extra
// ones. With nfixed 2, five arguments give a table of three with "n" = 3; one argument gets a nil
// beside it and an empty table with "n" = 0.
void adjustvarargs(kuv_State *L, int nfixed, kuv_TaggedValue *base) {
  int actual = static_cast<int>(L->top - base);
  if (actual < nfixed) {
    ptrdiff_t baser = kuv_savestack(L, base);
    kuvstate_checkstack(L, nfixed - actual);
    base = kuv_restorestack(L, baser);
    for (; actual < nfixed; actual++) kuv_setnil(L->top++);
  }
  int extra = actual - nfixed;
  kuv_TableObj *t = kuvtab_new(L, extra, 1);
  for (int i = 0; i < extra; i++) *kuvtab_setint(L, t, i + 1) = base[nfixed + i];
  kuv_setnum(kuvtab_setstr(L, t, kuvstr_internz(L, "n")), extra);
  L->top -= extra;
  kuv_setobjt(L->top, t);
  L->top++;
  kuvgc_check(L);  // the table is on the stack now, so it survives the collection
}

}  // namespace

kuv_TaggedValue *kuvdo_precall(kuv_State *L, kuv_TaggedValue *func) {
  if (!kuv_isfunction(func)) func = callmetamethod(L, func);
  // Growing the stack, or a collection that shrinks it, can move the slots, so from here func is
  // known by its offset.
  ptrdiff_t funcr = kuv_savestack(L, func);
  // Both kinds of function take the next record with ++L->ci, so it has to exist before either
  // path goes on.
  if (L->ci + 1 == L->ciend) growci(L);
  kuv_ClosureObj *cl = kuv_clval(kuv_restorestack(L, funcr));
  if (!cl->isnative) {
    kuv_FuncProto *p = kuv_asscript(cl)->proto;
    if (p->vararg) adjustvarargs(L, p->nparams, kuv_restorestack(L, funcr) + 1);
    kuvdo_enterscript(L, funcr, p);
    return nullptr;
  }
  kuvstate_checkstack(L, KUV_MIN_NATIVE_SLOTS);
  kuv_CallRecord *ci = ++L->ci;
  L->base = ci->base = kuv_restorestack(L, funcr) + 1;
  ci->top = L->top + KUV_MIN_NATIVE_SLOTS;
  ci->state = KUV_CI_NATIVE;
  ci->savedpc = nullptr;
  ci->livepc = nullptr;
  ci->tailcalls = 0;
  if (L->hookmask & KUV_ON_CALL) kuvdbg_callhook(L, KUV_EVENT_CALL, -1);
  int n = kuv_asnative(cl)->fn(L);
  // The body returns how many results it left on top. The -1 of kuv_yieldthread gives top + 1, an
  // address no real count can produce.
  return L->top - n;
}

kuv_TaggedValue *kuvdo_returnhooks(kuv_State *L, kuv_TaggedValue *firstresult) {
  ptrdiff_t fr = kuv_savestack(L, firstresult);
  kuvdbg_callhook(L, KUV_EVENT_RETURN, -1);
  if (!(L->ci->state & KUV_CI_NATIVE)) {
    // A frame replaced by a tail call never returns by itself, so each one gets its own event
    // here.
    for (int i = L->ci->tailcalls; i > 0; i--) kuvdbg_callhook(L, KUV_EVENT_TAILRETURN, -1);
  }
  return kuv_restorestack(L, fr);
}

void kuvdo_call(kuv_State *L, kuv_TaggedValue *func, int wanted) {
  if (wanted == 1 && kuvdo_callscript1(L, func)) return;
  // At exactly KUV_MAX_NATIVE_CALLS an ordinary error is raised. The next 24 levels are let
  // through, so that handling this error can still make calls; beyond them the error becomes
  // KUV_STATUS_HANDLER.
  if (++L->nnative >= KUV_MAX_NATIVE_CALLS) {
    if (L->nnative == KUV_MAX_NATIVE_CALLS) kuvdbg_runerror(L, "C stack overflow");
    else if (L->nnative > KUV_MAX_NATIVE_CALLS + 24)
      kuvdo_throw(L, KUV_STATUS_HANDLER);
  }
  kuv_TaggedValue *first = kuvdo_precall(L, func);
  if (first == nullptr) first = kuvvm_execute(L, true);
  kuvdo_postcall(L, wanted, first);
  // An error skips this line; kuvdo_protectedcall restores the count it saved, and
  // kuv_resumethread sets it to 0.
  L->nnative--;
  kuvgc_check(L);
}

// Both restore and handler are byte offsets into the stack, which stay valid if it moves during
// the run. On failure the error object ends up at restore with top just above it.
int kuvdo_protectedcall(kuv_State *L, kuv_ProtectedFn fn, void *data, ptrdiff_t restore,
                        ptrdiff_t handler) {
  uint16_t oldnative = L->nnative;
  ptrdiff_t oldci = L->ci - L->cibase;
  uint8_t oldallow = L->hooksallowed;
  ptrdiff_t olderr = L->errhandler;
  L->errhandler = handler;
  int status = kuvdo_protectedrun(L, fn, data);
  if (status != 0) {
    kuv_TaggedValue *old = kuv_restorestack(L, restore);
    // Open cells must take their values before the error object overwrites the slot at restore.
    kuvfunc_closeupvals(L, old);
    kuvdo_seterrorobj(L, status, old);
    L->nnative = oldnative;
    // The record is found again by index because the array may have been reallocated during the
    // run.
    L->ci = L->cibase + oldci;
    L->base = L->ci->base;
    L->hooksallowed = oldallow;
    // Undoes the extra growth of growci once the remaining depth fits the normal limit again, so
    // that a later overflow is reported as an ordinary error.
    if (L->cisize > KUV_MAX_CALLS && L->ci - L->cibase < KUV_MAX_CALLS - 1)
      kuvstate_reallocci(L, KUV_MAX_CALLS);
  }
  L->errhandler = olderr;
  return status;
}

namespace {

struct ParseData {
  kuv_ChunkStream *z;
  kuv_Buffer buf;
  int precompiled;
};

void parsebody(kuv_State *L, void *ud) {
  auto *pd = static_cast<ParseData *>(ud);
  kuvgc_check(L);
  kuv_FuncProto *p = pd->precompiled ? kuvchunk_undump(L, pd->z, &pd->buf)
                                     : kuvparse_chunk(L, pd->z, &pd->buf);
  kuvcode_chooseforms(p);
  kuv_ScriptClosure *cl = kuvfunc_newscript(L, 0, &L->globals);
  cl->proto = p;
  kuvstate_checkstack(L, 1);
  kuv_setobjt(L->top, cl);
  L->top++;
}

}  // namespace

// Leaves one value where top was: the closure on success, the error object on failure. The buffer
// lives outside the protected body, so it is freed in both cases.
int kuvdo_protectedparse(kuv_State *L, kuv_ChunkStream *z, int precompiled) {
  ParseData pd{z, {nullptr, 0}, precompiled};
  // No message handler: a load error is returned as it was raised.
  int status = kuvdo_protectedcall(L, parsebody, &pd, kuv_savestack(L, L->top), 0);
  kuvbuf_free(L, &pd.buf);
  return status;
}

namespace {

void resumebody(kuv_State *L, void *ud) {
  int nargs = *static_cast<int *>(ud);
  kuv_CallRecord *ci = L->ci;
  bool newcall = false;
  if (ci == L->cibase) {
    // On the first resume the function lies just below its arguments: with nargs 2 it is at top -
    // 3.
    kuv_TaggedValue *first = kuvdo_precall(L, L->top - (nargs + 1));
    if (first != nullptr) {  // a native body ran to its end
      kuvdo_postcall(L, KUV_ALL_RESULTS, first);
      return;
    }
    newcall = true;
  } else if (ci->state & KUV_CI_NATIVE) {
    // Completes the script caller's call instruction with the resume arguments as results.
    kuv_CallRecord *caller = ci - 1;
    // savedpc is already past the call instruction, whose C operand holds the wanted count plus
    // one: 3 asks for two results, 0 gives -1, meaning all.
    int wanted = kuv_getc(caller->savedpc[-1]) - 1;
    kuvdo_postcall(L, wanted, L->top - nargs);
    // A fixed count restores the frame's full extent; with all results, top must stay as the mark
    // of where they end.
    if (wanted >= 0) L->top = L->ci->top;
  } else {
    ci->state &= ~KUV_CI_YIELDED;
  }
  kuv_TaggedValue *first = kuvvm_execute(L, newcall);
  // On null no record is popped, so the frames stay in place for a later resume.
  if (first != nullptr) kuvdo_postcall(L, KUV_ALL_RESULTS, first);
}

}  // namespace

int kuv_resumethread(kuv_State *L, int nargs) {
  kuv_CallRecord *ci = L->ci;
  const char *err = nullptr;
  if (ci == L->cibase) {
    // A first resume needs the function and its arguments above base, so nargs 2 takes at least
    // three values.
    if (L->top - L->base < nargs + 1) err = "cannot resume dead coroutine";
  } else if (!(ci->state & KUV_CI_YIELDED)) {
    err = "cannot resume non-suspended coroutine";
  }
  // Each thread counts its own native calls from 0; what the threads below hold bounds the
  // native stack across resumes nested in one another.
  if (!err && L->shared->nestednative >= KUV_MAX_NATIVE_CALLS) err = "C stack overflow";
  if (err) {
    L->top = ci->base;
    kuv_setobjt(L->top, kuvstr_internz(L, err));
    L->top++;
    return KUV_STATUS_RUNTIME;
  }
  uint8_t oldallow = L->hooksallowed;
  L->shared->nestednative++;
  int status = kuvdo_protectedrun(L, resumebody, &nargs);
  L->shared->nestednative--;
  if (status != 0) {
    L->ci = L->cibase;
    L->base = L->ci->base;
    L->nnative = 0;
    // The cells are closed while the slots still hold their values; the error object then goes
    // into the lowest of them.
    kuvfunc_closeupvals(L, L->base);
    kuvdo_seterrorobj(L, status, L->base);
    L->hooksallowed = oldallow;
    if (L->cisize > KUV_MAX_CALLS) kuvstate_reallocci(L, KUV_MAX_CALLS);
  }
  return status;
}

int kuv_yieldthread(kuv_State *L, int nresults) {
  // kuvdo_call raises nnative while resumebody does not, so a count above 0 means a native frame
  // that returning -1 could not unwind.
  if (L->nnative > 0) kuvdbg_runerror(L, "attempt to yield across metamethod/C-call boundary");
  kuv_CallRecord *ci = L->ci;
  if (ci->state & KUV_CI_NATIVE) {
    if (ci[-1].state & KUV_CI_NATIVE) kuvdbg_runerror(L, "cannot yield a C function");
    // Moves the yielded values down to base, so that base to top holds nothing else.
    if (L->top - nresults > L->base) {
      kuv_TaggedValue *from = L->top - nresults;
      for (int i = 0; i < nresults; i++) L->base[i] = from[i];
      L->top = L->base + nresults;
    }
  }
  ci->state |= KUV_CI_YIELDED;
  return -1;
}
