// kdebug.cpp: run-time errors and their wording, hooks, call levels, the debug record and
// access to local variables.
#include "kdebug.h"

#include <cstdarg>
#include <cstring>

#include "kdo.h"
#include "kfunc.h"
#include "kmeta.h"
#include "kparse.h"
#include "kstring.h"
#include "ktable.h"

namespace {

inline bool isscript(const kuv_CallRecord *ci) { return !(ci->state & KUV_CI_NATIVE); }
// Casts without a check, so test isscript first. The called function sits just below base.
inline kuv_FuncProto *protoof(const kuv_CallRecord *ci) {
  return kuv_asscript(kuv_clval(ci->base - 1))->proto;
}

// Operand c is either a register or, from KUV_RK_CONST up, a constant. Only a string constant can
// serve as a name; the rest give "?".
const char *constname(const kuv_FuncProto *p, int c) {
  if (kuv_isk(c) && kuv_isstring(&p->consts[c - KUV_RK_CONST]))
    return kuv_svalue(&p->consts[c - KUV_RK_CONST]);
  return "?";
}

// Object-name rule for register reg of a script record.
const char *objectname(kuv_State *L, kuv_CallRecord *ci, int reg, const char **name) {
  if (!isscript(ci)) return nullptr;
  kuv_FuncProto *p = protoof(ci);
  // Locals are numbered from 1 and registers from 0, hence reg + 1 below. A local active at pc
  // settles the name at once.
  int pc = kuvdbg_currentpc(L, ci);
  *name = kuvfunc_localname(p, reg + 1, pc);
  if (*name) return "local";
  if (pc < 0) return nullptr;
  // For a temporary, looks for the instruction that gave the register its value and takes the name
  // from its operands.
  kuv_Instruction i = kuvverify_symbexec(p, pc, reg);
  switch (kuv_getop(i)) {
    case KUV_OP_READGLOBAL: {
      int bx = kuv_getbx(i);
      if (bx < p->nconsts && kuv_isstring(&p->consts[bx])) {
        *name = kuv_svalue(&p->consts[bx]);
        return "global";
      }
      return nullptr;
    }
    case KUV_OP_COPYREG: {
      int b = kuv_getb(i);
      // A copy from a lower register is followed to its source, so a local copied into place for a
      // call is still reported by name.
      if (b < kuv_geta(i)) return objectname(L, ci, b, name);
      return nullptr;
    }
    case KUV_OP_INDEX:
      *name = constname(p, kuv_getc(i));
      return "field";
    case KUV_OP_METHODPREP:
      *name = constname(p, kuv_getc(i));
      return "method";
    default:
      return nullptr;
  }
}

const char *callername(kuv_State *L, kuv_CallRecord *ci, const char **name) {
  // After a tail call the record below is not the one that made the call, so its instruction would
  // name another function. A native caller has no instruction to examine.
  if ((isscript(ci) && ci->tailcalls > 0) || !isscript(ci - 1)) return nullptr;
  kuv_CallRecord *caller = ci - 1;
  int pc = kuvdbg_currentpc(L, caller);
  if (pc < 0) return nullptr;
  kuv_Instruction i = protoof(caller)->code[pc];
  // The caller may be stopped at an instruction that is not a call; only the two call instructions
  // hold the called function in register A.
  if (kuv_getop(i) != KUV_OP_INVOKE && kuv_getop(i) != KUV_OP_TAILINVOKE) return nullptr;
  return objectname(L, caller, kuv_geta(i), name);
}

// Searches the hash part of the globals for the value itself, from the last node down. With two
// names for one function, the first match is reported.
const char *globalname(kuv_State *L, const kuv_TaggedValue *f, const char **name) {
  kuv_TableObj *g = kuv_tabval(&L->globals);
  for (int i = kuv_hashsize(g) - 1; i >= 0; i--) {
    const kuv_HashNode *n = &g->hash[i];
    if (kuv_isstring(&n->key) && kuv_rawequal(&n->val, f)) {
      *name = kuv_svalue(&n->key);
      return "global";
    }
  }
  return nullptr;
}

// Compares integers because o may point outside the stack, where ordering pointers has no defined
// result. The upper end is exclusive.
bool inframe(const kuv_CallRecord *ci, const kuv_TaggedValue *o) {
  uintptr_t a = reinterpret_cast<uintptr_t>(o);
  return a >= reinterpret_cast<uintptr_t>(ci->base) && a < reinterpret_cast<uintptr_t>(ci->top);
}

// Describes a level lost to a tail call. It fills the fields in advance, and kuv_getinfo then
// skips the letters that need a function.
void tailinfo(kuv_DebugInfo *ar) {
  ar->name = ar->namewhat = "";
  ar->what = "tail";
  ar->currentline = ar->linedefined = -1;
  ar->source = "=(tail call)";
  kuvmeta_chunkid(ar->short_src, ar->source, KUV_SHORTSRC_SIZE);
  ar->nups = 0;
}

void funcinfo(kuv_DebugInfo *ar, const kuv_TaggedValue *f) {
  kuv_ClosureObj *cl = kuv_clval(f);
  if (cl->isnative) {
    ar->source = "=[C]";
    ar->linedefined = -1;
    ar->what = "C";
  } else {
    kuv_FuncProto *p = kuv_asscript(cl)->proto;
    ar->source = p->source ? p->source->chars() : "=?";
    ar->linedefined = p->linedefined;
    // A definition line of 0 marks the main body of a chunk.
    ar->what = p->linedefined == 0 ? "main" : "Kuv";
  }
  kuvmeta_chunkid(ar->short_src, ar->source, KUV_SHORTSRC_SIZE);
}

}  // namespace

// Both program counters point past the current instruction, hence the - 1: a counter at code + 1
// gives 0. The live counter is used while the record is executing, the saved one otherwise. Native
// records give -1, as does a function that has not started.
int kuvdbg_currentpc(kuv_State *, kuv_CallRecord *ci) {
  if (!isscript(ci)) return -1;
  const kuv_Instruction *pc = (ci->state & KUV_CI_ACTIVE) ? ci->livepc : ci->savedpc;
  return static_cast<int>(pc - protoof(ci)->code) - 1;
}

// -1 means no script position, 0 a script without line information.
int kuvdbg_currentline(kuv_State *L, kuv_CallRecord *ci) {
  int pc = kuvdbg_currentpc(L, ci);
  if (pc < 0) return -1;
  kuv_FuncProto *p = protoof(ci);
  return p->nlines > 0 && pc < p->nlines ? p->lines[pc] : 0;
}

// Raises the value on top as the error. With a handler set, its result replaces that value first.
// Control does not come back to the caller.
void kuvdbg_raisetop(kuv_State *L) {
  if (L->errhandler != 0) {
    kuvstate_checkstack(L, 1);
    // Restored from its offset after the stack check, which may have moved the stack.
    kuv_TaggedValue *errfunc = kuv_restorestack(L, L->errhandler);
    if (!kuv_isfunction(errfunc)) kuvdo_throw(L, KUV_STATUS_HANDLER);
    // Slides the handler under the error value: msg becomes handler msg, the layout of a call with
    // one argument.
    L->top[0] = L->top[-1];
    L->top[-1] = *errfunc;
    L->top++;
    kuvdo_call(L, L->top - 2, 1);
  }
  kuvdo_throw(L, KUV_STATUS_RUNTIME);
}

// Formats the message and, if a script is running, puts chunk name and line in front of it. Native
// code gets the bare message.
void kuvdbg_runerror(kuv_State *L, const char *fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  const char *msg = kuvmeta_pushvformatted(L, fmt, argp);
  va_end(argp);
  kuv_CallRecord *ci = L->ci;
  if (isscript(ci)) {
    char buff[KUV_SHORTSRC_SIZE];
    kuv_FuncProto *p = protoof(ci);
    kuvmeta_chunkid(buff, p->source ? p->source->chars() : "=?", KUV_SHORTSRC_SIZE);
    kuvmeta_pushformatted(L, "%s:%d: %s", buff, kuvdbg_currentline(L, ci), msg);
    // The plain message stayed on the stack while it was being formatted into the longer one; now
    // the longer one takes its place, leaving a single value.
    L->top[-2] = L->top[-1];
    L->top--;
  }
  kuvdbg_raisetop(L);
}

void kuvdbg_typeerror(kuv_State *L, const kuv_TaggedValue *o, const char *op) {
  const char *name = nullptr;
  const char *kind = nullptr;
  kuv_CallRecord *ci = L->ci;
  // A name can be worked out only for a value in a register of the current frame; its distance
  // from base is the register number.
  if (isscript(ci) && inframe(ci, o)) kind = objectname(L, ci, static_cast<int>(o - ci->base), &name);
  const char *t = kuv_typenames[o->tag];
  // No else is needed, since kuvdbg_runerror does not return.
  if (kind) kuvdbg_runerror(L, "attempt to %s %s `%s' (a %s value)", op, kind, name, t);
  kuvdbg_runerror(L, "attempt to %s a %s value", op, t);
}

void kuvdbg_arithmeticerror(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b) {
  kuv_TaggedValue tmp;
  // Blames the first operand that is not a number: for "10" + {} the string converts, so the table
  // is reported.
  if (kuvmeta_tonumber(a, &tmp) == nullptr) b = a;
  kuvdbg_typeerror(L, b, "perform arithmetic on");
}

void kuvdbg_concaterror(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b) {
  if (kuv_isstring(a)) a = b;
  kuvdbg_typeerror(L, a, "concatenate");
}

void kuvdbg_compareerror(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b) {
  const char *t1 = kuv_typenames[a->tag];
  const char *t2 = kuv_typenames[b->tag];
  // Comparing pointers is enough, because both names come from the same array and equal tags give
  // the same entry.
  if (t1 == t2) kuvdbg_runerror(L, "attempt to compare two %s values", t1);
  kuvdbg_runerror(L, "attempt to compare %s with %s", t1, t2);
}

// Calls the hook with the stack limits saved as offsets, since it may grow the stack. Restoring
// them afterwards drops whatever the hook left behind. Hooks are off during the call, so a hook
// does not trigger itself.
void kuvdbg_callhook(kuv_State *L, int event, int line) {
  kuv_HookFunc hook = L->hook;
  if (hook == nullptr || !L->hooksallowed) return;
  ptrdiff_t top = kuv_savestack(L, L->top);
  ptrdiff_t citop = kuv_savestack(L, L->ci->top);
  kuv_DebugInfo ar;
  ar.event = event;
  ar.currentline = line;
  // A tail return has no record left to describe; 0 is the mark kuv_getinfo recognises as a lost
  // level.
  ar.recordindex = event == KUV_EVENT_TAILRETURN ? 0 : static_cast<int>(L->ci - L->cibase);
  kuvstate_checkstack(L, KUV_MIN_NATIVE_SLOTS);
  L->ci->top = L->top + KUV_MIN_NATIVE_SLOTS;
  L->hooksallowed = 0;
  hook(L, &ar);
  L->hooksallowed = 1;
  L->ci->top = kuv_restorestack(L, citop);
  L->top = kuv_restorestack(L, top);
}

void kuvdbg_instructionhook(kuv_State *L, const kuv_Instruction *pc) {
  // The counter is refilled before the hook runs. The return skips the line test for this
  // instruction and leaves savedpc as it was, so a change of line still shows at the next one.
  if ((L->hookmask & KUV_ON_COUNT) && L->hookcounter == 0) {
    L->hookcounter = L->basehookcount;
    kuvdbg_callhook(L, KUV_EVENT_COUNT, -1);
    return;
  }
  if (!(L->hookmask & KUV_ON_LINE)) return;
  kuv_CallRecord *ci = L->ci;
  kuv_FuncProto *p = protoof(ci);
  // pc already points past the instruction about to run.
  int npc = static_cast<int>(pc - p->code) - 1;
  int newline = p->nlines > 0 ? p->lines[npc] : 0;
  // First line check after installing a hook: records the present position of each script record
  // as a starting point and reports no line.
  if (!L->hooklinesinit) {
    for (kuv_CallRecord *c = L->cibase + 1; c <= L->ci; c++) {
      if (isscript(c)) c->savedpc = (c->state & KUV_CI_ACTIVE) ? c->livepc : c->savedpc;
    }
    L->hooklinesinit = 1;
    return;
  }
  // On entry savedpc is set to pc, so the test below holds and the first instruction reports its
  // line.
  if (npc == 0) ci->savedpc = pc;
  int saved = static_cast<int>(ci->savedpc - p->code);
  int oldline = p->nlines > 0 && saved >= 1 ? p->lines[saved - 1] : 0;
  // A jump backwards counts as a new line even if the number is the same, so a loop written on one
  // line reports each pass.
  if (pc <= ci->savedpc || newline != oldline) kuvdbg_callhook(L, KUV_EVENT_LINE, newline);
  // Read from L again, because the hook may have moved the array of call records.
  L->ci->savedpc = pc;
}

int kuv_installhook(kuv_State *L, kuv_HookFunc hook, int mask, int count) {
  // Without a function or without events the hook is switched off, and both fields are cleared
  // together.
  if (hook == nullptr || mask == 0) {
    mask = 0;
    hook = nullptr;
  }
  L->hook = hook;
  L->basehookcount = count;
  L->hookcounter = count;
  L->hookmask = static_cast<uint8_t>(mask);
  // Makes the next line check take fresh starting positions.
  L->hooklinesinit = 0;
  return 1;
}

kuv_HookFunc kuv_currenthook(kuv_State *L) { return L->hook; }
int kuv_currenthookmask(kuv_State *L) { return L->hookmask; }
int kuv_currenthookcount(kuv_State *L) { return L->basehookcount; }

// Level 0 is the running function. Each record uses up one level plus one for every tail call made
// in it. With two tail calls in the current record, levels 1 and 2 are lost levels and level 3 is
// the caller.
int kuv_stacklevel(kuv_State *L, int level, kuv_DebugInfo *ar) {
  kuv_CallRecord *ci = L->ci;
  for (; level > 0 && ci > L->cibase; ci--) {
    level--;
    if (isscript(ci)) level -= ci->tailcalls;
  }
  // The base record is not a level, so reaching it means the stack is not that deep.
  if (level > 0 || ci == L->cibase) return 0;
  // A negative remainder means the level fell among the tail calls, marked by index 0.
  ar->recordindex = level < 0 ? 0 : static_cast<int>(ci - L->cibase);
  return 1;
}

// The function comes from the top of the stack for a leading '>', where it is popped, or from the
// record chosen by kuv_stacklevel. A lost tail level has none.
int kuv_getinfo(kuv_State *L, const char *what, kuv_DebugInfo *ar) {
  kuv_TaggedValue f;
  kuv_CallRecord *ci = nullptr;
  bool hasfunc = true;
  if (*what == '>') {
    if (!kuv_isfunction(L->top - 1)) kuvdbg_runerror(L, "value for `kuv_getinfo' is not a function");
    f = L->top[-1];
    L->top--;
    what++;
  } else if (ar->recordindex != 0) {
    ci = L->cibase + ar->recordindex;
    // Copied, so growing the stack for 'f' below cannot invalidate it.
    f = ci->base[-1];
  } else {
    hasfunc = false;
    tailinfo(ar);
  }
  int status = 1;
  for (; *what; what++) {
    switch (*what) {
      case 'S':
        if (hasfunc) funcinfo(ar, &f);
        break;
      case 'l':
        if (hasfunc) ar->currentline = ci && isscript(ci) ? kuvdbg_currentline(L, ci) : -1;
        break;
      case 'u':
        if (hasfunc) ar->nups = kuv_clval(&f)->nupvals;
        break;
      case 'n':
        if (!hasfunc) break;
        ar->name = nullptr;
        ar->namewhat = ci ? callername(L, ci, &ar->name) : nullptr;
        // The calling instruction is asked first, as it shows the name actually used; searching
        // the globals is the fallback, and the only source for '>'.
        if (ar->namewhat == nullptr) ar->namewhat = globalname(L, &f, &ar->name);
        if (ar->namewhat == nullptr) {
          ar->namewhat = "";
          ar->name = nullptr;
        }
        break;
      case 'f':
        kuvstate_checkstack(L, 1);
        // Pushes nil for a lost level, so 'f' adds one value in either case.
        if (hasfunc) *L->top = f;
        else kuv_setnil(L->top);
        L->top++;
        break;
      default:
        // An unknown letter makes the result 0, but the remaining letters are still handled.
        status = 0;
    }
  }
  return status;
}

const char *kuv_pushlocalvar(kuv_State *L, const kuv_DebugInfo *ar, int n) {
  if (ar->recordindex == 0) return nullptr;
  kuv_CallRecord *ci = L->cibase + ar->recordindex;
  if (!isscript(ci)) return nullptr;
  // Only locals active at the current instruction are found; number n lives in register n - 1.
  const char *name = kuvfunc_localname(protoof(ci), n, kuvdbg_currentpc(L, ci));
  if (name) {
    *L->top = ci->base[n - 1];
    L->top++;
  }
  return name;
}

const char *kuv_assignlocalvar(kuv_State *L, const kuv_DebugInfo *ar, int n) {
  // The value is popped even if nothing gets assigned. It can still be read at top afterwards, as
  // nothing is pushed in between.
  L->top--;
  if (ar->recordindex == 0) return nullptr;
  kuv_CallRecord *ci = L->cibase + ar->recordindex;
  if (!isscript(ci)) return nullptr;
  const char *name = kuvfunc_localname(protoof(ci), n, kuvdbg_currentpc(L, ci));
  // Locals whose name starts with '(' can be read by kuv_pushlocalvar but are not overwritten
  // here.
  if (name == nullptr || name[0] == '(') return nullptr;
  ci->base[n - 1] = *L->top;
  return name;
}
