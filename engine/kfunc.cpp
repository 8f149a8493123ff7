// kfunc.cpp: creation and release of closures, prototypes and upvalue cells.
#include "kfunc.h"

#include "kgc.h"
#include "kmem.h"

namespace {

// Allocates and links a closure of the given size and fills the common header.
template <class T>
T *newclosure(kuv_State *L, size_t size, bool native, int nupvals) {
  auto *c = static_cast<T *>(kuvmem_allocobject(L, size));
  kuvgc_link(L, c, KUV_TYPE_FUNCTION);
  c->isnative = native ? 1 : 0;
  // The count is kept in eight bits, so nupvals must not exceed 255.
  c->nupvals = static_cast<uint8_t>(nupvals);
  c->graylink = nullptr;
  return c;
}

}  // namespace

kuv_NativeClosure *kuvfunc_newnative(kuv_State *L, int nupvals) {
  auto *c = newclosure<kuv_NativeClosure>(L, kuv_sizenativeclosure(nupvals), true, nupvals);
  c->fn = nullptr;
  for (int i = 0; i < nupvals; i++) kuv_setnil(&c->upvals()[i]);
  return c;
}

kuv_ScriptClosure *kuvfunc_newscript(kuv_State *L, int nupvals, const kuv_TaggedValue *env) {
  auto *c = newclosure<kuv_ScriptClosure>(L, kuv_sizescriptclosure(nupvals), false, nupvals);
  // The prototype and cells are filled in by the caller; until then the collector accepts the
  // nulls, skipping both.
  c->proto = nullptr;
  c->env = *env;
  for (int i = 0; i < nupvals; i++) c->cells()[i] = nullptr;
  return c;
}

kuv_FuncProto *kuvfunc_newproto(kuv_State *L) {
  auto *p = static_cast<kuv_FuncProto *>(kuvmem_allocobject(L, sizeof(kuv_FuncProto)));
  kuvgc_link(L, p, KUV_TYPE_PROTO);
  p->consts = nullptr;
  p->code = nullptr;
  p->protos = nullptr;
  p->lines = nullptr;
  p->locals = nullptr;
  p->upvalnames = nullptr;
  p->source = nullptr;
  // Zero counts match the null vectors, so a prototype that is only partly built can still be
  // traversed or released.
  p->nupvalnames = p->nconsts = p->ncode = p->nlines = p->nprotos = p->nlocals = 0;
  p->linedefined = 0;
  p->graylink = nullptr;
  p->nupvals = p->nparams = p->vararg = p->maxstack = 0;
  return p;
}

// The open list is ordered from the highest slot down and has one cell per slot, which is how
// closures share a variable. With cells for slots 9 and 5, a search for 7 stops at 5 and inserts
// the new cell between them.
kuv_UpvalueCell *kuvfunc_findupval(kuv_State *L, kuv_TaggedValue *slot) {
  kuv_Object **pp = &L->openupvals;
  while (*pp) {
    auto *c = static_cast<kuv_UpvalueCell *>(*pp);
    if (c->v < slot) break;
    if (c->v == slot) return c;
    pp = &c->next;
  }
  auto *c = static_cast<kuv_UpvalueCell *>(kuvmem_allocobject(L, sizeof(kuv_UpvalueCell)));
  c->tag = KUV_TYPE_UPVAL;
  c->mark = KUV_MARK_REACHED;
  c->v = slot;
  kuv_setnil(&c->own);
  c->next = *pp;
  *pp = c;
  return c;
}

// Because of that order the loop can stop at the first cell below level.
void kuvfunc_closeupvalsfrom(kuv_State *L, kuv_TaggedValue *level) {
  while (L->openupvals) {
    auto *c = static_cast<kuv_UpvalueCell *>(L->openupvals);
    if (c->v < level) break;
    c->own = *c->v;
    // Pointing v at the cell's own value is what marks it as closed for the collector; closures
    // holding the cell notice no change.
    c->v = &c->own;
    L->openupvals = c->next;
    kuvgc_link(L, c, KUV_TYPE_UPVAL);
  }
}

// Relies on locals being sorted by startpc. With a live over 0 to 10, b over 2 to 5 and c over 6
// to 10, n = 2 at pc 7 gives c, since b has ended.
const char *kuvfunc_localname(const kuv_FuncProto *p, int n, int pc) {
  for (int i = 0; i < p->nlocals && p->locals[i].startpc <= pc; i++) {
    if (pc < p->locals[i].endpc) {
      if (--n == 0) return p->locals[i].name->chars();
    }
  }
  return nullptr;
}

// The counts must equal the allocated lengths, as they are passed as the sizes to free. Nested
// prototypes and strings are collector objects of their own, so only the arrays pointing to them
// go.
size_t kuvfunc_releaseproto(kuv_State *L, kuv_FuncProto *p) {
  kuvmem_freevector(L, p->consts, static_cast<size_t>(p->nconsts));
  kuvmem_freevector(L, p->code, static_cast<size_t>(p->ncode));
  kuvmem_freevector(L, p->protos, static_cast<size_t>(p->nprotos));
  kuvmem_freevector(L, p->lines, static_cast<size_t>(p->nlines));
  kuvmem_freevector(L, p->locals, static_cast<size_t>(p->nlocals));
  kuvmem_freevector(L, p->upvalnames, static_cast<size_t>(p->nupvalnames));
  return sizeof(kuv_FuncProto);
}
