// Coroutine library: create, wrap, resume, yield and status over the engine's threads.
#include "kdo.h"
#include "kuvaux.h"
#include "lib_coroutine.h"

namespace {

// Moves narg values from L to co and resumes it. Returns the number of values moved back to L,
// or -1 with the error message moved to L (and the status in *status when asked).
int resumeon(kuv_State *L, kuv_State *co, int narg, int *status = nullptr) {
  if (!kuv_growstack(co, narg)) kuvL_raisef(L, "too many arguments to resume");
  kuv_movevalues(L, co, narg);
  // The resumer's native calls stay on the native stack while co runs (see kuv_resumethread).
  L->shared->nestednative += L->nnative;
  int st = kuv_resumethread(co, narg);
  L->shared->nestednative -= L->nnative;
  if (status) *status = st;
  if (st != 0) {
    kuv_movevalues(co, L, 1);
    return -1;
  }
  int nres = kuv_topindex(co);
  if (!kuv_growstack(L, nres)) kuvL_raisef(L, "too many results to resume");
  kuv_movevalues(co, L, nres);
  return nres;
}

kuv_State *checkcoroutine(kuv_State *L) {
  kuv_State *co = kuv_threadat(L, 1);
  if (!co) kuvL_badargument(L, 1, "coroutine expected");
  return co;
}

int cor_create(kuv_State *L) {
  kuv_State *co = kuv_pushnewthread(L);
  if (kuv_typeat(L, 1) != KUV_TYPE_FUNCTION || kuv_isnativefunc(L, 1))
    kuvL_badargument(L, 1, "Kuv function expected");
  kuv_pushcopy(L, 1);
  kuv_movevalues(L, co, 1);
  return 1;
}

int cor_resume(kuv_State *L) {
  kuv_State *co = checkcoroutine(L);
  int r = resumeon(L, co, kuv_topindex(L) - 1);
  if (r < 0) {
    kuv_pushbool(L, 0);
    kuv_insertslot(L, -2);
    return 2;
  }
  kuv_pushbool(L, 1);
  kuv_insertslot(L, -(r + 1));
  return r + 1;
}

int cor_wrapped(kuv_State *L) {
  kuv_State *co = kuv_threadat(L, kuv_upvalueslot(1));
  int status;
  int r = resumeon(L, co, kuv_topindex(L), &status);
  if (r < 0) {
    // Running out of memory stays that failure in the caller, not a run-time error.
    if (status == KUV_STATUS_MEMORY) kuvdo_throw(L, KUV_STATUS_MEMORY);
    if (kuv_typeat(L, -1) == KUV_TYPE_STRING) {
      kuvL_location(L, 1);
      kuv_insertslot(L, -2);
      kuv_joinvalues(L, 2);
    }
    kuv_raiseerror(L);
  }
  return r;
}

int cor_wrap(kuv_State *L) {
  cor_create(L);
  kuv_pushnativeclosure(L, cor_wrapped, 1);
  return 1;
}

int cor_yield(kuv_State *L) { return kuv_yieldthread(L, kuv_topindex(L)); }

int cor_status(kuv_State *L) {
  kuv_State *co = checkcoroutine(L);
  kuv_DebugInfo ar{};
  if (co == L)
    kuv_pushcstring(L, "running");
  else if (kuv_stacklevel(co, 0, &ar) || kuv_topindex(co) > 0)
    kuv_pushcstring(L, "suspended");
  else
    kuv_pushcstring(L, "dead");
  return 1;
}

constexpr kuvL_FuncEntry coroutine_functions[] = {
    {"create", cor_create}, {"wrap", cor_wrap},     {"resume", cor_resume},
    {"yield", cor_yield},   {"status", cor_status}, {nullptr, nullptr},
};

}  // namespace

void kuvlib_opencoroutine(kuv_State *L) { kuvL_openlibrary(L, "coroutine", coroutine_functions, 0); }
