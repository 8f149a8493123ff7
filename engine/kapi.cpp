// kapi.cpp: the embedding interface over the value stack.
#include <climits>
#include <cstring>

#include "kdebug.h"
#include "kdo.h"
#include "kfunc.h"
#include "kgc.h"
#include "kmeta.h"
#include "kparse.h"
#include "kstring.h"
#include "ktable.h"
#include "libargs.h"
#include "libscratch.h"
#include "libsequence.h"

namespace {

// Resolves an index below KUV_GLOBALS_SLOT to an upvalue of the running function, which sits just
// under base. The result is NULL when that function is not native or has fewer upvalues.
kuv_TaggedValue *upvalueslot(kuv_State *L, int idx) {
  // KUV_GLOBALS_SLOT - 1 gives i = 1, the first upvalue, stored at upvals()[0].
  int i = KUV_GLOBALS_SLOT - idx;
  kuv_TaggedValue *f = L->base - 1;
  if (!kuv_isfunction(f) || !kuv_clval(f)->isnative) return nullptr;
  kuv_NativeClosure *c = kuv_asnative(kuv_clval(f));
  return i <= c->nupvals ? &c->upvals()[i - 1] : nullptr;
}

// Strict resolution: the index must name an existing slot.
kuv_TaggedValue *slot(kuv_State *L, int idx) {
  // Not compared with top; callers that may be given an index past the last value go through
  // value() instead.
  if (idx > 0) return L->base + (idx - 1);
  // Negative indexes count back from top, -1 being the last value. The special slots lie below all
  // of these, in the order registry, globals, upvalues, so the order of the tests matters.
  if (idx > KUV_REGISTRY_SLOT) return L->top + idx;
  if (idx == KUV_REGISTRY_SLOT) return &L->shared->registry;
  if (idx == KUV_GLOBALS_SLOT) return &L->globals;
  return upvalueslot(L, idx);
}

// Tolerant resolution: NULL for no value.
kuv_TaggedValue *value(kuv_State *L, int idx) {
  // Only positive indexes are checked against top. The others resolve as in slot(), so NULL can
  // also come from an absent upvalue.
  if (idx > 0) {
    kuv_TaggedValue *o = L->base + (idx - 1);
    return o >= L->top ? nullptr : o;
  }
  return slot(L, idx);
}

// Makes no room: the slot at top has to exist already, as after kuv_growstack.
inline void push(kuv_State *L, const kuv_TaggedValue *v) {
  *L->top = *v;
  L->top++;
}

template <class T>
inline void pushobj(kuv_State *L, T *o) {
  kuv_setobjt(L->top, o);
  L->top++;
}

// Other types carry no metatable of their own here and give NULL.
kuv_TableObj *metatableof(const kuv_TaggedValue *o) {
  if (o->tag == KUV_TYPE_TABLE) return kuv_tabval(o)->metatable;
  if (o->tag == KUV_TYPE_USERDATA) return kuv_udval(o)->metatable;
  return nullptr;
}

// Finds upvalue n (from 1) of f, points val at its storage and returns its name. Native upvalues
// have no names and give "", so callers test for NULL, not for an empty name. The value is not
// copied: writing through val changes the upvalue itself.
const char *upvalue(const kuv_TaggedValue *f, int n, kuv_TaggedValue **val) {
  if (!kuv_isfunction(f) || n < 1) return nullptr;
  kuv_ClosureObj *c = kuv_clval(f);
  if (c->isnative) {
    if (n > c->nupvals) return nullptr;
    *val = &kuv_asnative(c)->upvals()[n - 1];
    return "";
  }
  kuv_ScriptClosure *sc = kuv_asscript(c);
  kuv_FuncProto *p = sc->proto;
  // Both counts are checked because names and cells are separate arrays; a prototype holding no
  // names exposes no upvalues.
  if (n > p->nupvalnames || n > c->nupvals || sc->cells()[n - 1] == nullptr) return nullptr;
  *val = sc->cells()[n - 1]->v;
  return p->upvalnames[n - 1]->chars();
}

// Carries the arguments of a call through kuvdo_protectedcall, which passes its body a single
// pointer.
struct CallData {
  // An offset, not a pointer, because the stack can move when it grows.
  ptrdiff_t func;
  int nresults;
};

void callbody(kuv_State *L, void *ud) {
  auto *c = static_cast<CallData *>(ud);
  kuvdo_call(L, kuv_restorestack(L, c->func), c->nresults);
}

struct NativeCallData {
  kuv_NativeFunc fn;
  void *ud;
};

// Builds the closure inside the protected call, so an error raised while allocating it is caught
// as well. It then pushes the closure and ud as its one argument, so the function lies at top - 2,
// and discards all results.
void nativecallbody(kuv_State *L, void *ud) {
  auto *c = static_cast<NativeCallData *>(ud);
  kuv_NativeClosure *cl = kuvfunc_newnative(L, 0);
  cl->fn = c->fn;
  pushobj(L, cl);
  kuv_setptr(L->top, c->ud);
  L->top++;
  kuvdo_call(L, L->top - 2, 0);
}

}  // namespace

kuv_State *kuv_pushnewthread(kuv_State *L) {
  // The collector gets its turn before the object exists. After creation the thread is reachable
  // from nowhere until it is pushed, so a check between the two steps could free it. The other
  // creating functions keep the same order.
  kuvgc_check(L);
  kuv_State *L1 = kuvstate_newthread(L);
  pushobj(L, L1);
  return L1;
}

int kuv_topindex(kuv_State *L) { return static_cast<int>(L->top - L->base); }

// Zero or more sets the number of values, filling new slots with nil. A negative index names the
// value that becomes the last: -1 changes nothing, -2 pops one.
void kuv_settopindex(kuv_State *L, int idx) {
  if (idx >= 0) {
    while (L->top < L->base + idx) kuv_setnil(L->top++);
    L->top = L->base + idx;
  } else {
    L->top += idx + 1;
  }
}

// Closes the gap by moving the values above down by one: a b c with index 1 becomes b c. The index
// must name a stack slot, not a special one.
void kuv_removeslot(kuv_State *L, int idx) {
  kuv_TaggedValue *p = slot(L, idx);
  while (++p < L->top) p[-1] = p[0];
  L->top--;
}

// Moves the last value into position idx: a b c with index 1 becomes c a b. The count stays the
// same.
void kuv_insertslot(kuv_State *L, int idx) {
  kuv_TaggedValue *p = slot(L, idx);
  // Runs from the top down so that no value is overwritten before it is copied. The first step
  // writes the last value into the free slot at top, from where it is taken afterwards; that slot
  // must exist.
  for (kuv_TaggedValue *q = L->top; q > p; q--) *q = q[-1];
  *p = *L->top;
}

void kuv_replaceslot(kuv_State *L, int idx) {
  kuv_TaggedValue *o = slot(L, idx);
  // For an upvalue that does not exist nothing is stored, but the value is still popped.
  if (o) *o = L->top[-1];
  L->top--;
}

void kuv_pushcopy(kuv_State *L, int idx) { push(L, slot(L, idx)); }

// Returns 0 and changes nothing when the frame would pass KUV_MAX_FRAME values.
int kuv_growstack(kuv_State *L, int n) {
  if ((L->top - L->base) + n > KUV_MAX_FRAME) return 0;
  kuvstate_checkstack(L, n);
  // Done after kuvstate_checkstack, which may move the stack. The frame limit is only ever raised
  // here.
  if (L->ci->top < L->top + n) L->ci->top = L->top + n;
  return 1;
}

// Keeps the order of the values and makes no room in the target, which needs n free slots. With
// from and to the same state, nothing changes.
void kuv_movevalues(kuv_State *from, kuv_State *to, int n) {
  from->top -= n;
  for (int i = 0; i < n; i++) to->top[i] = from->top[i];
  to->top += n;
}

int kuv_typeat(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  return o ? o->tag : KUV_TYPE_NONE;
}

const char *kuv_nameoftype(kuv_State *, int tag) {
  return tag == KUV_TYPE_NONE ? "no value" : kuv_typenames[tag];
}

int kuv_isnativefunc(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  return o && kuv_isfunction(o) && kuv_clval(o)->isnative;
}

// Converts into tmp, so a numeric string in the slot remains a string.
int kuv_isnumeric(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  kuv_TaggedValue tmp;
  return o && kuvmeta_tonumber(o, &tmp) != nullptr;
}

int kuv_isstringornumber(kuv_State *L, int idx) {
  int t = kuv_typeat(L, idx);
  return t == KUV_TYPE_STRING || t == KUV_TYPE_NUMBER;
}

int kuv_isanyuserdata(kuv_State *L, int idx) {
  int t = kuv_typeat(L, idx);
  return t == KUV_TYPE_USERDATA || t == KUV_TYPE_POINTER;
}

// A missing value equals nothing, not even another missing one; the same holds for kuv_valueequal.
int kuv_rawsame(kuv_State *L, int i, int j) {
  kuv_TaggedValue *a = value(L, i), *b = value(L, j);
  return a && b && kuv_rawequal(a, b);
}

int kuv_valueequal(kuv_State *L, int i, int j) {
  kuv_TaggedValue *a = value(L, i), *b = value(L, j);
  return a && b && kuvmeta_equal(L, a, b);
}

int kuv_isless(kuv_State *L, int i, int j) {
  kuv_TaggedValue *a = value(L, i), *b = value(L, j);
  return a && b && kuvmeta_less(L, a, b);
}

// Returns 0 both for the number 0 and for a value that is no number; kuv_readnumber tells the two
// apart.
kuv_Num kuv_tonumber(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  kuv_TaggedValue tmp;
  const kuv_TaggedValue *n = o ? kuvmeta_tonumber(o, &tmp) : nullptr;
  return n ? n->v.num : 0;
}

// A missing value counts as false.
int kuv_truthof(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  return o && !kuv_isfalse(o);
}

// A value that is not a string is converted in its own slot, so the slot's type changes. Doing
// this to the key of a running kuv_nextpair traversal would make the next lookup search for a
// different key.
const char *kuv_tostring(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  if (o == nullptr) return nullptr;
  if (kuv_isstring(o)) return kuvstr_cstring(L, kuv_strval(o));
  bool converted = kuvmeta_tostring(L, o);
  kuvgc_check(L);
  // Looked up again rather than reused, because the collector may have moved the stack. The new
  // string is kept alive by its slot.
  return converted ? kuv_svalue(value(L, idx)) : nullptr;
}

// Converts in place like kuv_tostring and also reports the length, which is needed for strings
// containing zero bytes. When the result is NULL, len is not written.
const char *kuv_tobytes(kuv_State *L, int idx, size_t *len) {
  kuv_TaggedValue *o = value(L, idx);
  if (o == nullptr) return nullptr;
  if (!kuv_isstring(o)) {
    if (!kuvmeta_tostring(L, o)) return nullptr;
    kuvgc_check(L);
    o = value(L, idx);
  }
  kuv_StringObj *s = kuv_strval(o);
  if (len) *len = s->len;
  return kuvstr_cstring(L, s);
}

// Returns 0 and leaves out alone when there is no number to read.
int kuv_readnumber(kuv_State *L, int idx, kuv_Num *out) {
  const kuv_TaggedValue *o = value(L, idx);
  if (o == nullptr) return 0;
  kuv_TaggedValue tmp;
  if (!kuv_isnumber(o) && (o = kuvmeta_tonumber(o, &tmp)) == nullptr) return 0;
  *out = o->v.num;
  return 1;
}

// May convert the slot in place too; a result of 0 can mean an empty string or a value without a
// string form.
size_t kuv_stringlength(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  if (o == nullptr) return 0;
  if (kuv_isstring(o) || kuvmeta_tostring(L, o)) return kuv_strval(o)->len;
  return 0;
}

// Full userdata yields the address of its block, a pointer value yields the pointer it holds.
void *kuv_userdatablock(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  if (o == nullptr) return nullptr;
  if (o->tag == KUV_TYPE_USERDATA) return kuv_udval(o)->block();
  if (o->tag == KUV_TYPE_POINTER) return o->v.ptr;
  return nullptr;
}

kuv_State *kuv_threadat(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  return o && o->tag == KUV_TYPE_THREAD ? kuv_thval(o) : nullptr;
}

// Meant for identity: types not listed, strings among them, give NULL.
const void *kuv_pointerof(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  if (o == nullptr) return nullptr;
  switch (o->tag) {
    case KUV_TYPE_TABLE:
    case KUV_TYPE_FUNCTION:
    case KUV_TYPE_THREAD:
      return o->v.obj;
    case KUV_TYPE_USERDATA:
    case KUV_TYPE_POINTER:
      return kuv_userdatablock(L, idx);
    default:
      return nullptr;
  }
}

void kuv_pushnil(kuv_State *L) { kuv_setnil(L->top++); }
void kuv_pushnumber(kuv_State *L, kuv_Num n) { kuv_setnum(L->top++, n); }
void kuv_pushbool(kuv_State *L, int b) { kuv_setbool(L->top++, b != 0); }
void kuv_pushpointer(kuv_State *L, void *p) { kuv_setptr(L->top++, p); }

void kuv_pushbytes(kuv_State *L, const char *s, size_t len) {
  kuvgc_check(L);
  pushobj(L, kuvstr_push(L, s, len));
}

// The string is already on the stack when its buffer is returned, so it stays alive while the
// caller fills it. Popping it first would leave the pointer without an owner.
char *kuv_pushblankstring(kuv_State *L, size_t size) {
  kuv_StringObj *ts = kuvstr_new(L, nullptr, size);
  pushobj(L, ts);
  return ts->plainchars();
}

// NULL pushes nil, so exactly one value is pushed either way.
void kuv_pushcstring(kuv_State *L, const char *s) {
  if (s == nullptr) {
    kuv_pushnil(L);
    return;
  }
  kuv_pushbytes(L, s, std::strlen(s));
}

const char *kuv_pushformattedv(kuv_State *L, const char *fmt, va_list argp) {
  kuvgc_check(L);
  return kuvmeta_pushvformatted(L, fmt, argp);
}

const char *kuv_pushformatted(kuv_State *L, const char *fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  const char *s = kuv_pushformattedv(L, fmt, argp);
  va_end(argp);
  return s;
}

// Takes the top n values as upvalues, the lowest first, and leaves the closure in their place:
// with a b on top and n = 2, upvals()[0] is a and upvals()[1] is b.
void kuv_pushnativeclosure(kuv_State *L, kuv_NativeFunc fn, int n) {
  kuvgc_check(L);
  kuv_NativeClosure *cl = kuvfunc_newnative(L, n);
  cl->fn = fn;
  // The values are popped only after the closure has been allocated, so they stay on the stack
  // during the collection above.
  L->top -= n;
  for (int i = 0; i < n; i++) cl->upvals()[i] = L->top[i];
  pushobj(L, cl);
}

// The key on top is overwritten by the result, so the stack height does not change.
void kuv_gettable(kuv_State *L, int idx) {
  kuv_TaggedValue *t = slot(L, idx);
  kuvmeta_index(L, t, L->top - 1, L->top - 1);
}

// Like kuv_gettable but reads the table directly, and the value at idx must be a table.
void kuv_rawfetch(kuv_State *L, int idx) {
  kuv_TaggedValue *t = slot(L, idx);
  L->top[-1] = *kuvtab_get(kuv_tabval(t), L->top - 1);
}

void kuv_rawfetchint(kuv_State *L, int idx, int n) {
  kuv_TaggedValue *t = slot(L, idx);
  push(L, kuvtab_getint(kuv_tabval(t), n));
}

namespace {

// sizes[o] (raw) for the table o. The node read last is kept while it is one of this size
// table's nodes and holds o as its key; no table is freed before the collector empties it.
const kuv_TaggedValue *sizeentry(kuv_State *L, kuv_TableObj *sizes, const kuv_TaggedValue *o) {
  kuv_HashNode *&last = L->shared->strings.sizenode;
  auto at = reinterpret_cast<uintptr_t>(last);
  auto first = reinterpret_cast<uintptr_t>(sizes->hash);
  // The remembered address is compared as a plain integer before it is used, since it may be NULL
  // or point into a node array that is gone. Only when it lies inside the current nodes is its key
  // read.
  if (at >= first && at < first + sizeof(kuv_HashNode) * kuv_hashsize(sizes) &&
      last->key.tag == KUV_TYPE_TABLE && last->key.v.obj == o->v.obj)
    return &last->val;
  const kuv_TaggedValue *v = kuvtab_get(sizes, o);
  // The lookup may return a value that is not part of a hash node. Stepping back to the node start
  // is therefore done on integers, and the result is kept only if it falls within the node array.
  auto found = reinterpret_cast<uintptr_t>(v) - offsetof(kuv_HashNode, val);
  if (found >= first && found < first + sizeof(kuv_HashNode) * kuv_hashsize(sizes))
    last = reinterpret_cast<kuv_HashNode *>(found);
  return v;
}

}  // namespace

// Returns where the size was found: 1 for the table's own field "n", 2 for the table stored in the
// registry under key, 0 for neither. The field wins if it converts to a number of 0 or more: "3"
// gives size 3, while -1 goes on to the registry unless fieldonly is set. On 0, size and rec are
// untouched.
int kuv_findsize(kuv_State *L, int idx, int key, int fieldonly, kuv_Num *size,
                 kuv_SizeRecord *rec) {
  kuv_TaggedValue *o = slot(L, idx);
  kuv_TableObj *t = kuv_tabval(o);
  kuv_StringObj *&field = L->shared->strings.sizefield;
  // Interned once and kept in the shared state, so later calls skip the string lookup.
  if (field == nullptr) field = kuvstr_intern(L, "n", 1);
  // A number stands for itself, nil for no size; only a string needs the conversion.
  const kuv_TaggedValue *v = kuvtab_getstr(t, field);
  kuv_TaggedValue tmp;
  const kuv_TaggedValue *n =
      kuv_isnumber(v) ? v : kuv_isnil(v) ? nullptr : kuvmeta_tonumber(v, &tmp);
  int where = 0;
  if (n && n->v.num >= 0) {
    where = 1;
  } else if (!fieldonly) {
    const kuv_TaggedValue *sizes = kuvtab_getint(kuv_registry(L), key);
    if (!kuv_istable(sizes)) return 0;
    v = sizeentry(L, kuv_tabval(sizes), o);
    n = kuv_isnumber(v) ? v : kuvmeta_tonumber(v, &tmp);
    if (n && n->v.num >= 0) where = 2;
  }
  if (where == 0) return 0;
  *size = n->v.num;
  if (rec) rec->slot = const_cast<kuv_TaggedValue *>(v);  // a present key: its own slot
  return where;
}

int kuv_recordedsize(kuv_State *L, int idx, int key, int fieldonly, kuv_Num *size) {
  return kuv_findsize(L, idx, key, fieldonly, size, nullptr);
}

// Writes straight into the slot found by kuv_findsize, without a new lookup. The record is good
// only while that table has not been rebuilt or collected.
void kuv_replacesize(const kuv_SizeRecord *rec, kuv_Num size) { kuv_setnum(rec->slot, size); }

// Adds or overwrites the entry for the table at idx; returns 0 when the registry holds no table
// under key.
int kuv_recordsize(kuv_State *L, int idx, int key, kuv_Num size) {
  const kuv_TaggedValue *sizes = kuvtab_getint(kuv_registry(L), key);
  if (!kuv_istable(sizes)) return 0;
  kuv_TaggedValue *o = slot(L, idx);
  kuv_setnum(kuvtab_set(L, kuv_tabval(sizes), o), size);
  return 1;
}

// Counts the values from 1 up to the first nil. The array part is scanned directly and the search
// goes on through kuvtab_getint only if that part is full: four filled array slots plus a key 5
// elsewhere give 5.
int kuv_sequencelength(kuv_State *L, int idx) {
  kuv_TableObj *t = kuv_tabval(slot(L, idx));
  int n = 0;
  while (n < t->arraysize && !kuv_isnil(&t->array[n])) n++;
  // A nil inside the array part ends the sequence, so the other keys need no look. The INT_MAX
  // bound below keeps n + 1 from overflowing.
  if (n < t->arraysize) return n;
  while (n < INT_MAX && !kuv_isnil(kuvtab_getint(t, n + 1))) n++;
  return n;
}

void kuv_pushemptytable(kuv_State *L) {
  kuvgc_check(L);
  pushobj(L, kuvtab_new(L, 0, 0));
}

// The default metatable counts as none: nothing is pushed and 0 is returned. It is what
// kuv_assignmetatable stores for nil.
int kuv_pushmetatable(kuv_State *L, int idx) {
  kuv_TaggedValue *o = value(L, idx);
  kuv_TableObj *mt = o ? metatableof(o) : nullptr;
  if (mt == nullptr || mt == kuv_defaultmeta(L)) return 0;
  pushobj(L, mt);
  return 1;
}

// Anything but a script function reports the globals of this state.
void kuv_pushfuncenv(kuv_State *L, int idx) {
  kuv_TaggedValue *o = slot(L, idx);
  if (o && kuv_isscriptfunc(o)) push(L, &kuv_asscript(kuv_clval(o))->env);
  else push(L, &L->globals);
}

// Key at top - 2, value at top - 1; both are popped after the store, so they stay reachable while
// it runs.
void kuv_settable(kuv_State *L, int idx) {
  kuv_TaggedValue *t = slot(L, idx);
  kuvmeta_store(L, t, L->top - 2, L->top - 1);
  L->top -= 2;
}

void kuv_rawstore(kuv_State *L, int idx) {
  kuv_TaggedValue *t = slot(L, idx);
  *kuvtab_set(L, kuv_tabval(t), L->top - 2) = L->top[-1];
  L->top -= 2;
}

void kuv_rawstoreint(kuv_State *L, int idx, int n) {
  kuv_TaggedValue *t = slot(L, idx);
  *kuvtab_setint(L, kuv_tabval(t), n) = L->top[-1];
  L->top--;
}

// Pops the metatable even when the value can hold none and 0 is returned. Apart from nil, the
// value on top must be a table, as its type is not tested.
int kuv_assignmetatable(kuv_State *L, int idx) {
  kuv_TaggedValue *o = slot(L, idx);
  kuv_TaggedValue *mtv = L->top - 1;
  kuv_TableObj *mt = kuv_isnil(mtv) ? kuv_defaultmeta(L) : kuv_tabval(mtv);
  int ok = 1;
  if (o->tag == KUV_TYPE_TABLE) kuv_tabval(o)->metatable = mt;
  else if (o->tag == KUV_TYPE_USERDATA) kuv_udval(o)->metatable = mt;
  else ok = 0;
  L->top--;
  return ok;
}

int kuv_assignfuncenv(kuv_State *L, int idx) {
  // Resolved before the pop, because a negative index counts with the environment still on the
  // stack.
  kuv_TaggedValue *o = slot(L, idx);
  kuv_TaggedValue env = L->top[-1];
  L->top--;
  if (o == nullptr || !kuv_isscriptfunc(o)) return 0;
  kuv_asscript(kuv_clval(o))->env = env;
  return 1;
}

void kuv_callunprotected(kuv_State *L, int nargs, int nresults) {
  // The function lies below its arguments: with two arguments it is at top - 3.
  kuvdo_call(L, L->top - (nargs + 1), nresults);
}

// Function and handler are turned into offsets before the call, since running it can move the
// stack. Offset 0 stands for no handler, which is how kuvdbg_raisetop reads it.
int kuv_callprotected(kuv_State *L, int nargs, int nresults, int handler) {
  ptrdiff_t func = kuv_savestack(L, L->top - (nargs + 1));
  ptrdiff_t errfunc = handler == 0 ? 0 : kuv_savestack(L, slot(L, handler));
  CallData c{func, nresults};
  return kuvdo_protectedcall(L, callbody, &c, func, errfunc);
}

// Nothing has been pushed yet, so the current top is both the place where the function will go and
// the level to return to after an error.
int kuv_callnativeprotected(kuv_State *L, kuv_NativeFunc fn, void *ud) {
  NativeCallData c{fn, ud};
  return kuvdo_protectedcall(L, nativecallbody, &c, kuv_savestack(L, L->top), 0);
}

int kuv_loadchunk(kuv_State *L, kuv_ChunkReader reader, void *data, const char *chunkname) {
  kuv_ChunkStream z;
  kuvstream_init(&z, reader, data, chunkname ? chunkname : "?");
  // Looks at the first byte without consuming it, so the parser still receives the whole input
  // along with the choice made from it.
  int c = kuvstream_peek(&z);
  return kuvdo_protectedparse(L, &z, c == 27);
}

// Refuses functions with upvalues, because only the prototype is written and captured values would
// be lost. The function stays on the stack.
int kuv_dumpchunk(kuv_State *L, kuv_ChunkWriter writer, void *data) {
  kuv_TaggedValue *o = L->top - 1;
  if (!kuv_isscriptfunc(o) || kuv_clval(o)->nupvals != 0) return 0;
  kuvchunk_dump(L, kuv_asscript(kuv_clval(o))->proto, writer, data);
  return 1;
}

// In units of 1024 bytes, rounded down: 1500 bytes give 1.
int kuv_gclimit(kuv_State *L) { return static_cast<int>(L->shared->threshold / 1024); }
int kuv_gcinuse(kuv_State *L) { return static_cast<int>(L->shared->inuse / 1024); }

void kuv_setgclimit(kuv_State *L, int kb) {
  // The cast turns a negative kb into a huge number, so one test sends both negative and oversized
  // limits to the maximum. The largest kb accepted, 4194303, gives 4294966272 bytes.
  if (static_cast<unsigned>(kb) < 0x400000u) L->shared->threshold = static_cast<size_t>(kb) * 1024;
  else L->shared->threshold = 4294967295u;
  kuvgc_check(L);
}

void kuv_raiseerror(kuv_State *L) { kuvdbg_raisetop(L); }

// Replaces the key on top by the next one and puts its value above it, which takes one free slot.
// At the end the key is popped and 0 returned. Start with nil, and leave the key unchanged between
// calls.
int kuv_nextpair(kuv_State *L, int idx) {
  kuv_TaggedValue *t = slot(L, idx);
  int more = kuvtab_next(L, kuv_tabval(t), L->top - 1);
  if (more) L->top++;
  else L->top--;
  return more;
}

// Replaces the top n values by their concatenation; one value is left as it is, and n = 0 pushes a
// zero-length string.
void kuv_joinvalues(kuv_State *L, int n) {
  if (n == 1) return;
  kuvgc_check(L);
  if (n >= 2) {
    // The second number is the position of the last value counted from base. With five values and
    // n = 3 it is 4, the result lands at position 2, and dropping two values leaves it on top.
    kuvmeta_concat(L, n, static_cast<int>(L->top - L->base) - 1);
    L->top -= n - 1;
  } else {
    pushobj(L, kuvstr_intern(L, "", 0));
  }
}

void *kuv_pushnewuserdata(kuv_State *L, size_t size) {
  kuvgc_check(L);
  kuv_UserdataObj *u = kuvudata_new(L, size);
  pushobj(L, u);
  return u->block();
}

const char *kuv_pushupval(kuv_State *L, int funcindex, int n) {
  kuv_TaggedValue *val = nullptr;
  kuv_TaggedValue *f = value(L, funcindex);
  const char *name = f ? upvalue(f, n, &val) : nullptr;
  // Tests the pointer, since the name of a native upvalue is empty yet valid.
  if (name) push(L, val);
  return name;
}

// Pops the new value only when the upvalue exists; on NULL it is still on the stack and the caller
// has to deal with it.
const char *kuv_assignupval(kuv_State *L, int funcindex, int n) {
  kuv_TaggedValue *val = nullptr;
  kuv_TaggedValue *f = value(L, funcindex);
  const char *name = f ? upvalue(f, n, &val) : nullptr;
  if (name) {
    L->top--;
    *val = *L->top;
  }
  return name;
}
