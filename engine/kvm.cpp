// kvm.cpp: the execution loop of the register machine.
#include "kvm.h"

#include <cstdint>

#include "kdebug.h"
#include "kdo.h"
#include "kfunc.h"
#include "kgc.h"
#include "kmeta.h"
#include "kstring.h"
#include "ktable.h"
#include "lib_base.h"

namespace {

inline bool tonumberslot(kuv_TaggedValue *o) {
  if (kuv_isnumber(o)) return true;
  kuv_TaggedValue tmp;
  const kuv_TaggedValue *n = kuvmeta_tonumber(o, &tmp);
  if (n == nullptr) return false;
  *o = *n;
  return true;
}

// Runs the native function in slot func, its arguments above it up to top, in a new call
// record (one is left, and no call hook is set): what kuvdo_precall does for it. Returns the
// slot of its first result.
inline kuv_TaggedValue *runnative(kuv_State *L, kuv_TaggedValue *func) {
  if (L->stacklimit - L->top <= KUV_MIN_NATIVE_SLOTS) {
    ptrdiff_t r = kuv_savestack(L, func);
    kuvstate_growstack(L, KUV_MIN_NATIVE_SLOTS);
    func = kuv_restorestack(L, r);
  }
  kuv_CallRecord *ci = ++L->ci;
  L->base = ci->base = func + 1;
  ci->top = L->top + KUV_MIN_NATIVE_SLOTS;
  ci->state = KUV_CI_NATIVE;
  ci->savedpc = nullptr;
  ci->livepc = nullptr;
  ci->tailcalls = 0;
  int n = kuv_asnative(kuv_clval(func))->fn(L);
  return L->top - n;
}

// The value of key in t or along its chain of `__index` tables: &kuv_nilobject when absent,
// nullptr when the general index rule must decide.
[[gnu::always_inline]] inline const kuv_TaggedValue *getany(kuv_State *L, kuv_TableObj *t,
                                                            const kuv_TaggedValue *key) {
  const kuv_TaggedValue *v = kuvtab_getfast(t, key);
  return kuv_isnil(v) ? kuvmeta_rawchain(L, t, key) : v;
}

// The same for a string constant key (constants are interned), with the first step of the
// chain here (the general rule decides at a function on the way or a long chain).
[[gnu::always_inline]] inline const kuv_TaggedValue *getname(kuv_State *L, kuv_TableObj *t,
                                                             const kuv_TaggedValue *key) {
  const kuv_TaggedValue *v = kuvtab_getname(t, kuv_strval(key));
  if (!kuv_isnil(v)) return v;
  kuv_TableObj *mt = t->metatable;
  if (mt->nometa & (1u << KUV_TM_INDEX)) return &kuv_nilobject;
  const kuv_TaggedValue *tm = kuvtab_getname(mt, L->shared->events[KUV_TM_INDEX]);
  if (!kuv_istable(tm)) return kuvmeta_rawchain(L, t, key);
  t = kuv_tabval(tm);
  v = kuvtab_getname(t, kuv_strval(key));
  if (!kuv_isnil(v)) return v;
  return kuvmeta_namechain(L, t, kuv_strval(key));
}

// The constants' address less KUV_RK_CONST slots, so that an RK operand naming a constant
// indexes it unchanged (computed as an integer: a function may have no constants).
inline const kuv_TaggedValue *rkbase(const kuv_TaggedValue *consts) {
  return reinterpret_cast<const kuv_TaggedValue *>(reinterpret_cast<uintptr_t>(consts) -
                                                   KUV_RK_CONST * sizeof(kuv_TaggedValue));
}

}  // namespace

// Each instruction's body ends by fetching and dispatching the next one itself (threaded
// code). ci is kept equal to L->ci: anything that may run a script or native function (a
// metamethod, a finaliser) can move the call records, so both base and ci are reloaded
// after it (RELOAD).
//
// The frame's position (ci->livepc) is stored only before a call out of the loop (SAVEPC:
// anything that may raise an error, run code or collect), not at each fetch. Line and count
// hooks are one trap: while one is set, disp is a table whose every entry leads to the hook,
// which stores the position, runs the hook and dispatches the instruction itself. disp is
// chosen again wherever a hook can start: after every call out that can run code and at
// jumps (a hook set from a signal handler is seen at the next of these; every run that does
// not end takes jumps or raises the stack overflow error).
kuv_TaggedValue *kuvvm_execute(kuv_State *L, bool newcall) {
  static const void *const dispatch[KUV_NUM_ALL_OPCODES] = {
#define KUV_OP_LABEL(name, other) &&op_##name,
      KUV_OPCODE_LIST(KUV_OP_LABEL) KUV_INTERNAL_OPCODE_LIST(KUV_OP_LABEL)
#undef KUV_OP_LABEL
  };
  static const void *const hookdispatch[KUV_NUM_ALL_OPCODES] = {
#define KUV_OP_HOOK(name, other) &&hook,
      KUV_OPCODE_LIST(KUV_OP_HOOK) KUV_INTERNAL_OPCODE_LIST(KUV_OP_HOOK)
#undef KUV_OP_HOOK
  };
  const void *const *disp;
  const kuv_Instruction *pc;
  kuv_CallRecord *ci;
  // rkbase of the running function's constants.
  const kuv_TaggedValue *rk;
  kuv_TaggedValue *base;
  kuv_Instruction i;
  kuv_TaggedValue *ra;

#define TRAP() (disp = (L->hookmask & (KUV_ON_LINE | KUV_ON_COUNT)) ? hookdispatch : dispatch)
#define RELOAD()    \
  do {              \
    base = L->base; \
    ci = L->ci;     \
    TRAP();         \
  } while (0)
  // What the debug interface and error positions read; pc itself stays in a register.
#define SAVEPC() (ci->livepc = pc)
#define NEXT()                     \
  do {                             \
    i = *pc++;                     \
    goto *disp[kuv_getop(i)];      \
  } while (0)
  // A test is always followed by a JUMP: when the test does not skip it, it is taken here
  // directly, unless line or count hooks must see it as an instruction of its own.
#define TESTJUMP(skip)                                      \
  do {                                                      \
    if (skip) pc++;                                         \
    else if (TRAP() == dispatch) pc += kuv_getsbx(*pc) + 1; \
  } while (0)
  // The instruction's register A (not every instruction has one).
#define RA() (base + kuv_geta(i))
  // The running closure, read from its slot below the frame where wanted (one register less).
#define CL() kuv_asscript(kuv_clval(base - 1))
#define RK(x) ((kuv_isk(x) ? rk : base) + (x))
#define RKB() RK(kuv_getb(i))
#define RKC() RK(kuv_getc(i))
#define KBX() (rk + KUV_RK_CONST + kuv_getbx(i))
#define SETK(consts) (rk = rkbase(consts))

entry:
  if (newcall && (L->hookmask & KUV_ON_CALL)) kuvdbg_callhook(L, KUV_EVENT_CALL, -1);
reentry:
  ci = L->ci;
  ci->state = KUV_CI_ACTIVE;
  pc = ci->savedpc;
  SETK(kuv_asscript(kuv_clval(L->base - 1))->proto->consts);
  base = L->base;
  TRAP();
  NEXT();

hook:
  SAVEPC();
  if (--L->hookcounter == 0 || (L->hookmask & KUV_ON_LINE)) {
    kuvdbg_instructionhook(L, pc);
    ci = L->ci;
    if (ci->state & KUV_CI_YIELDED) {
      ci->savedpc = pc - 1;
      ci->state = KUV_CI_YIELDED | KUV_CI_SAVEDPC;
      return nullptr;
    }
    base = L->base;
    TRAP();
  }
  goto *dispatch[kuv_getop(i)];

op_COPYREG:
  ra = RA();
  *ra = base[kuv_getb(i)];
  NEXT();
op_LOADCONST:
  ra = RA();
  *ra = *KBX();
  NEXT();
op_LOADBOOLEAN:
  ra = RA();
  kuv_setbool(ra, kuv_getb(i));
  if (kuv_getc(i)) pc++;
  NEXT();
op_NILRANGE:
  ra = RA();
  for (kuv_TaggedValue *rb = base + kuv_getb(i); rb >= ra; rb--) kuv_setnil(rb);
  NEXT();
op_READUPVAL:
  ra = RA();
  *ra = *CL()->cells()[kuv_getb(i)]->v;
  NEXT();
op_READGLOBAL: {
  ra = RA();
  const kuv_TaggedValue *key = KBX();
  kuv_ScriptClosure *cl = CL();
  if (kuv_istable(&cl->env)) {
    const kuv_TaggedValue *v = kuvtab_getname(kuv_tabval(&cl->env), kuv_strval(key));
    if (!kuv_isnil(v)) {
      *ra = *v;
      NEXT();
    }
  }
  SAVEPC();
  kuvmeta_index(L, &cl->env, key, ra);
  RELOAD();
  NEXT();
}
// A lookup of key C in register B: CHECK is what the key must pass first, SELF what is stored
// before the lookup, OBJ the value the general rule indexes, GET(t, rc) the value of key rc in
// table t or along its chain, or nullptr (see getany).
#define LOOKUPFORM(label, C, CHECK, SELF, OBJ, GET)    \
  label : {                                            \
    ra = RA();                                         \
    kuv_TaggedValue *rb = base + kuv_getb(i);          \
    const kuv_TaggedValue *rc = C;                     \
    CHECK                                              \
    SELF                                               \
    if (kuv_istable(rb)) {                             \
      kuv_TableObj *t = kuv_tabval(rb);                \
      if (const kuv_TaggedValue *v = GET) {            \
        *ra = *v;                                      \
        NEXT();                                        \
      }                                                \
    }                                                  \
    SAVEPC();                                          \
    kuvmeta_index(L, OBJ, rc, ra);                     \
    RELOAD();                                          \
    NEXT();                                            \
  }
  LOOKUPFORM(op_INDEX, RKC(), , , rb,
             kuv_isk(kuv_getc(i)) && kuv_isstring(rc) ? getname(L, t, rc) : getany(L, t, rc))
  LOOKUPFORM(op_INDEX_KS, rk + kuv_getc(i), , , rb, getname(L, t, rc))
  LOOKUPFORM(op_INDEX_R, base + kuv_getc(i), , , rb, getany(L, t, rc))
op_WRITEGLOBAL:
  ra = RA();
  SAVEPC();
  kuvmeta_store(L, &CL()->env, KBX(), ra);
  RELOAD();
  NEXT();
op_WRITEUPVAL:
  ra = RA();
  *CL()->cells()[kuv_getb(i)]->v = *ra;
  NEXT();
// FIND(t, rb): the slot of key rb in table t, or &kuv_nilobject.
#define STOREFORM(label, B, C, FIND)                                 \
  label : {                                                          \
    ra = RA();                                                       \
    const kuv_TaggedValue *rb = B;                                   \
    const kuv_TaggedValue *rc = C;                                   \
    if (kuv_istable(ra)) {                                           \
      kuv_TableObj *t = kuv_tabval(ra);                              \
      kuv_TaggedValue *slot = const_cast<kuv_TaggedValue *>(FIND);   \
      if (!kuv_isnil(slot)) {                                        \
        *slot = *rc;                                                 \
        NEXT();                                                      \
      }                                                              \
      if (t->metatable->nometa & (1u << KUV_TM_NEWINDEX)) {          \
        if (slot == &kuv_nilobject) { /* a new key */                \
          SAVEPC();                                                  \
          kuv_TaggedValue v = *rc;                                   \
          *kuvtab_insert(L, t, rb) = v;                              \
        } else { /* a key whose value is nil, as the raw set does */ \
          t->nometa = 0;                                             \
          *slot = *rc;                                               \
        }                                                            \
        NEXT();                                                      \
      }                                                              \
    }                                                                \
    SAVEPC();                                                        \
    kuvmeta_store(L, ra, rb, rc);                                    \
    RELOAD();                                                        \
    NEXT();                                                          \
  }
  // With no "__newindex" to ask (the nometa bit), a new key or a key holding nil is stored raw.
  STOREFORM(op_STOREINDEX, RK(kuv_getb(i)), RKC(),
            kuv_isstring(rb) && kuv_isk(kuv_getb(i)) ? kuvtab_getname(t, kuv_strval(rb))
                                                      : kuvtab_getfast(t, rb))
  STOREFORM(op_STOREINDEX_KS, rk + kuv_getb(i), RKC(), kuvtab_getname(t, kuv_strval(rb)))
  STOREFORM(op_STOREINDEX_KSR, rk + kuv_getb(i), base + kuv_getc(i),
            kuvtab_getname(t, kuv_strval(rb)))
  STOREFORM(op_STOREINDEX_R, base + kuv_getb(i), RKC(), kuvtab_getfast(t, rb))
#undef STOREFORM
op_MAKETABLE:
  ra = RA();
  SAVEPC();
  if ((kuv_getb(i) >> 3) > KUV_MAX_HASH_LOG) kuvdbg_runerror(L, "table overflow");
  kuv_setobjt(ra, kuvtab_new(L, kuv_fb2int(kuv_getb(i)), kuv_getc(i)));
  kuvgc_check(L);
  RELOAD();
  NEXT();
  // The object goes above the method (ra + 1 keeps it should rb be ra).
  LOOKUPFORM(op_METHODPREP, RKC(),
             if (!kuv_isstring(rc)) {
               SAVEPC();
               kuvdbg_runerror(L, "method name is not a string");
             },
             ra[1] = *rb;, ra + 1, kuv_isk(kuv_getc(i)) ? getname(L, t, rc) : getany(L, t, rc))
  LOOKUPFORM(op_METHODPREP_KS, rk + kuv_getc(i), , ra[1] = *rb;, ra + 1, getname(L, t, rc))
#undef LOOKUPFORM
// The general form and the internal ones (RR: B and C registers; RK: B a register, C a constant).
#define REGB() (base + kuv_getb(i))
#define REGC() (base + kuv_getc(i))
#define KONSTC() (rk + kuv_getc(i))
#define ARITHFORM(label, event, expr, B, C)     \
  label : {                                     \
    ra = RA();                                  \
    const kuv_TaggedValue *rb = B;              \
    const kuv_TaggedValue *rc = C;              \
    if (kuv_isnumber(rb) && kuv_isnumber(rc)) { \
      kuv_Num x = rb->v.num, y = rc->v.num;     \
      kuv_setnum(ra, expr);                     \
    } else {                                    \
      SAVEPC();                                 \
      kuvmeta_arith(L, ra, rb, rc, event);      \
      RELOAD();                                 \
    }                                           \
    NEXT();                                     \
  }
#define ARITH(opname, event, expr)                             \
  ARITHFORM(op_##opname, event, expr, RKB(), RKC())            \
  ARITHFORM(op_##opname##_RR, event, expr, REGB(), REGC())     \
  ARITHFORM(op_##opname##_RK, event, expr, REGB(), KONSTC())
  ARITH(PLUS, KUV_TM_ADD, x + y)
  ARITH(MINUS, KUV_TM_SUB, x - y)
  ARITH(TIMES, KUV_TM_MUL, x * y)
  ARITH(DIVIDE, KUV_TM_DIV, x / y)
#undef ARITH
#undef ARITHFORM
op_POWER:
  ra = RA();
  SAVEPC();
  kuvmeta_arith(L, ra, RKB(), RKC(), KUV_TM_POW);
  RELOAD();
  NEXT();
op_NEGATE: {
  ra = RA();
  kuv_TaggedValue *rb = base + kuv_getb(i);
  if (kuv_isnumber(rb)) {
    kuv_setnum(ra, -rb->v.num);
  } else {
    SAVEPC();
    kuvmeta_negate(L, ra, rb);
    RELOAD();
  }
  NEXT();
}
op_LOGICNOT:
  ra = RA();
  kuv_setbool(ra, kuv_isfalse(base + kuv_getb(i)));
  NEXT();
op_JOIN: {
  int b = kuv_getb(i), c = kuv_getc(i);
  SAVEPC();
  kuvmeta_concat(L, c - b + 1, c);
  base = L->base;
  base[kuv_geta(i)] = base[b];
  kuvgc_check(L);
  RELOAD();
  NEXT();
}
op_JUMP:
  pc += kuv_getsbx(i);
  TRAP();
  NEXT();
#define EQUALFORM(label, B, C)                                                                 \
  label : {                                                                                    \
    const kuv_TaggedValue *rb = B;                                                             \
    const kuv_TaggedValue *rc = C;                                                             \
    int res;                                                                                   \
    if (rb->tag != rc->tag) res = 0;                                                           \
    else if (kuv_isnumber(rb)) res = rb->v.num == rc->v.num;                                   \
    else if (rb->tag != KUV_TYPE_TABLE && rb->tag != KUV_TYPE_USERDATA) res = kuv_rawequal(rb, rc); \
    else {                                                                                     \
      SAVEPC();                                                                                \
      res = kuvmeta_equal(L, rb, rc);                                                          \
      RELOAD();                                                                                \
    }                                                                                          \
    TESTJUMP(res != kuv_geta(i));                                                              \
    NEXT();                                                                                    \
  }
  EQUALFORM(op_TESTEQUAL, RKB(), RKC())
  EQUALFORM(op_TESTEQUAL_RR, REGB(), REGC())
  EQUALFORM(op_TESTEQUAL_RK, REGB(), KONSTC())
#undef EQUALFORM
#define ORDERFORM(label, cmp, slow, B, C)       \
  label : {                                     \
    const kuv_TaggedValue *rb = B;              \
    const kuv_TaggedValue *rc = C;              \
    int res;                                    \
    if (kuv_isnumber(rb) && kuv_isnumber(rc)) { \
      res = rb->v.num cmp rc->v.num;            \
    } else {                                    \
      SAVEPC();                                 \
      res = slow(L, rb, rc);                    \
      RELOAD();                                 \
    }                                           \
    TESTJUMP(res != kuv_geta(i));               \
    NEXT();                                     \
  }
#define ORDER(opname, cmp, slow)                                \
  ORDERFORM(op_##opname, cmp, slow, RKB(), RKC())               \
  ORDERFORM(op_##opname##_RR, cmp, slow, REGB(), REGC())        \
  ORDERFORM(op_##opname##_RK, cmp, slow, REGB(), KONSTC())
  ORDER(TESTLESS, <, kuvmeta_less)
  ORDER(TESTLESSEQ, <=, kuvmeta_lessequal)
#undef ORDER
#undef ORDERFORM
#undef REGB
#undef REGC
#undef KONSTC
op_TESTCOPY: {
  ra = RA();
  kuv_TaggedValue *rb = base + kuv_getb(i);
  if (static_cast<int>(kuv_isfalse(rb)) == kuv_getc(i)) {
    pc++;
  } else {
    *ra = *rb;
    TESTJUMP(false);
  }
  NEXT();
}
op_INVOKE:
  ra = RA();
  // A script function without variable arguments, no call hook: entered right here.
  if (kuv_isscriptfunc(ra) && ci + 1 != L->ciend && !(L->hookmask & KUV_ON_CALL)) {
    kuv_ScriptClosure *ncl = kuv_asscript(kuv_clval(ra));
    kuv_FuncProto *p = ncl->proto;
    if (!p->vararg) {
      int b = kuv_getb(i);
      kuv_TaggedValue *args = b != 0 ? ra + b : L->top;  // above the last argument
      // What L->stacklimit - args <= p->maxstack tests, without the division.
      if (reinterpret_cast<uintptr_t>(args) + p->maxstack * sizeof(kuv_TaggedValue) >=
          reinterpret_cast<uintptr_t>(L->stacklimit)) {
        SAVEPC();
        L->top = args;
        ptrdiff_t r = kuv_savestack(L, ra);
        kuvstate_growstack(L, p->maxstack);
        ra = kuv_restorestack(L, r);
        args = L->top;
      }
      ci->savedpc = pc;
      ci->state = KUV_CI_SAVEDPC | KUV_CI_CALLING;
      ci = ++L->ci;
      base = ra + 1;
      L->base = ci->base = base;
      kuv_TaggedValue *top = base + p->maxstack;
      ci->top = top;
      ci->savedpc = p->code;
      ci->tailcalls = 0;
      ci->state = KUV_CI_ACTIVE;
      // Two slots a step: the one at top, when reached, is below the stack's limit (checked
      // above) and above every live value.
      for (kuv_TaggedValue *s = args; s < top; s += 2) {
        kuv_setnil(s);
        kuv_setnil(s + 1);
      }
      L->top = top;
      SETK(p->consts);
      pc = p->code;
      NEXT();  // disp stays: nothing since the last choice can have set a hook but a signal
    }
  }
  goto call;
op_TAILINVOKE:
  ra = RA();
call : {
  int b = kuv_getb(i);
  int wanted = kuv_getc(i) - 1;
  // setmetatable(t, mt) in its common case, with no call or return hook, a call record left
  // and the stack as the call would leave it: done here, its result the table.
  if (b == 3 && kuv_isfunction(ra) && kuv_clval(ra)->isnative &&
      kuv_asnative(kuv_clval(ra))->fn == kuvbase_setmetatable &&
      !(L->hookmask & (KUV_ON_CALL | KUV_ON_RETURN)) && L->ci + 1 != L->ciend &&
      L->stacklimit - (ra + b) > KUV_MIN_NATIVE_SLOTS && kuvbase_setmetaquick(L, ra + 1)) {
    ra[0] = ra[1];
    if (wanted < 0) {
      L->top = ra + 1;
    } else {
      for (int j = 1; j < wanted; j++) kuv_setnil(ra + j);
      L->top = ci->top;
    }
    NEXT();
  }
  SAVEPC();
  if (b != 0) L->top = ra + b;
  kuv_TaggedValue *first = nullptr;
  if (!kuv_isfunction(ra) || L->ci + 1 == L->ciend)
    first = kuvdo_precall(L, ra);
  else if (kuv_clval(ra)->isnative && !(L->hookmask & KUV_ON_CALL))
    first = runnative(L, ra);  // as kuvdo_precall would run it
  else if (!kuv_clval(ra)->isnative && !kuv_asscript(kuv_clval(ra))->proto->vararg)
    kuvdo_enterscript(L, kuv_savestack(L, ra), kuv_asscript(kuv_clval(ra))->proto);
  else
    first = kuvdo_precall(L, ra);
  if (first != nullptr) {  // a native function has run
    if (first > L->top) {  // it yielded
      kuv_CallRecord *caller = L->ci - 1;
      caller->savedpc = pc;
      caller->state = KUV_CI_SAVEDPC;
      return nullptr;
    }
    kuvdo_postcall(L, wanted, first);
    ci = L->ci;
    if (wanted >= 0) L->top = ci->top;
    base = L->base;
    TRAP();
    NEXT();
  }
  kuv_CallRecord *callee = L->ci;
  kuv_CallRecord *caller = callee - 1;
  if (kuv_getop(i) == KUV_OP_INVOKE) {
    caller->savedpc = pc;
    caller->state = KUV_CI_SAVEDPC | KUV_CI_CALLING;
  } else {
    if (L->openupvals) kuvfunc_closeupvals(L, caller->base);
    kuv_TaggedValue *func = callee->base - 1;
    kuv_TaggedValue *dest = caller->base - 1;
    int moved = static_cast<int>(L->top - func);
    for (int j = 0; j < moved; j++) dest[j] = func[j];
    L->top = caller->top = caller->base + moved;
    caller->savedpc = callee->savedpc;
    caller->tailcalls++;
    caller->state = KUV_CI_SAVEDPC;
    L->ci = caller;
    L->base = caller->base;
  }
  newcall = true;
  goto entry;
}
op_LEAVE: {
  ra = RA();
  int b = kuv_getb(i);
  kuv_TaggedValue *end = b != 0 ? ra + b - 1 : L->top;  // above the last result
  if (L->openupvals) kuvfunc_closeupvals(L, base);
  // One result back to a script caller, no return hook: the caller resumes right here.
  if ((ci[-1].state & KUV_CI_CALLING) && !(L->hookmask & KUV_ON_RETURN) &&
      kuv_getc(ci[-1].savedpc[-1]) == 2) {
    if (ra < end) base[-1] = *ra;
    else kuv_setnil(base - 1);
    L->ci = --ci;
    L->base = base = ci->base;
    L->top = ci->top;
    ci->state = KUV_CI_ACTIVE;
    pc = ci->savedpc;
    SETK(kuv_asscript(kuv_clval(base - 1))->proto->consts);
    NEXT();
  }
  L->top = end;
  ci->state = KUV_CI_SAVEDPC;
  ci->savedpc = pc;
  if (!(ci[-1].state & KUV_CI_CALLING)) return ra;
  int wanted = kuv_getc(ci[-1].savedpc[-1]) - 1;
  kuvdo_postcall(L, wanted, ra);
  if (wanted >= 0) L->top = L->ci->top;
  goto reentry;
}
op_NUMSTEP: {
  ra = RA();
  if (!kuv_isnumber(ra)) {
    SAVEPC();
    kuvdbg_runerror(L, "`for' initial value must be a number");
  }
  if (!tonumberslot(ra + 1)) {
    SAVEPC();
    kuvdbg_runerror(L, "`for' limit must be a number");
  }
  if (!tonumberslot(ra + 2)) {
    SAVEPC();
    kuvdbg_runerror(L, "`for' step must be a number");
  }
  kuv_Num step = ra[2].v.num;
  kuv_Num idx = ra->v.num + step;
  kuv_Num limit = ra[1].v.num;
  if (step > 0 ? idx <= limit : idx >= limit) {
    pc += kuv_getsbx(i);
    kuv_setnum(ra, idx);
    TRAP();
  }
  NEXT();
}
op_ITERSTEP: {
  ra = RA();
  int c = kuv_getc(i);
  kuv_TaggedValue *cb = ra + c + 3;
  cb[0] = ra[0];
  cb[1] = ra[1];
  cb[2] = ra[2];
  L->top = cb + 3;
  SAVEPC();
  if (kuv_isfunction(cb) && kuv_clval(cb)->isnative && ci + 1 != L->ciend &&
      !(L->hookmask & (KUV_ON_CALL | KUV_ON_RETURN)) && L->nnative + 1 < KUV_MAX_NATIVE_CALLS) {
    // A native iterator (next, a gfind step): the call kuvdo_call makes, without its layers.
    L->nnative++;
    kuvdo_postcall(L, c + 1, runnative(L, cb));
    L->nnative--;
    kuvgc_check(L);
  } else {
    kuvdo_call(L, cb, c + 1);
  }
  RELOAD();
  L->top = ci->top;
  ra = base + kuv_geta(i);
  cb = ra + c + 3;
  for (int j = 0; j <= c; j++) ra[2 + j] = cb[j];
  TESTJUMP(kuv_isnil(ra + 2));
  NEXT();
}
op_ITERPREP:
  ra = RA();
  if (kuv_istable(ra)) {
    SAVEPC();
    ra[1] = ra[0];
    ra[0] = *kuvtab_getstr(kuv_tabval(&L->globals), kuvstr_internz(L, "next"));
  }
  pc += kuv_getsbx(i);
  NEXT();
op_LISTFILL:
op_LISTFILLOPEN: {
  ra = RA();
  SAVEPC();
  if (!kuv_istable(ra)) kuvdbg_runerror(L, "list fill of a %s value", kuv_typenames[ra->tag]);
  int bx = kuv_getbx(i);
  int n;
  if (kuv_getop(i) == KUV_OP_LISTFILL) {
    n = (bx & (KUV_LISTFILL_BATCH - 1)) + 1;
  } else {
    n = static_cast<int>(L->top - ra) - 1;
    L->top = ci->top;
  }
  kuv_TableObj *t = kuv_tabval(ra);
  int first = bx & ~(KUV_LISTFILL_BATCH - 1);
  for (; n > 0; n--) *kuvtab_setint(L, t, first + n) = ra[n];
  NEXT();
}
op_CLOSECELLS:
  ra = RA();
  kuvfunc_closeupvals(L, ra);
  NEXT();
op_MAKECLOSURE: {
  SAVEPC();
  kuv_ScriptClosure *cl = CL();
  kuv_FuncProto *p = cl->proto->protos[kuv_getbx(i)];
  int nup = p->nupvals;
  kuv_ScriptClosure *ncl = kuvfunc_newscript(L, nup, &cl->env);
  ncl->proto = p;
  for (int j = 0; j < nup; j++, pc++) {
    if (kuv_getop(*pc) == KUV_OP_READUPVAL) ncl->cells()[j] = cl->cells()[kuv_getb(*pc)];
    else ncl->cells()[j] = kuvfunc_findupval(L, base + kuv_getb(*pc));
  }
  kuv_setobjt(base + kuv_geta(i), ncl);
  kuvgc_check(L);
  RELOAD();
  NEXT();
}
#undef CL
#undef RA
#undef RKB
#undef RKC
#undef RK
#undef KBX
#undef SETK
#undef TESTJUMP
#undef NEXT
#undef SAVEPC
#undef TRAP
#undef RELOAD
}
