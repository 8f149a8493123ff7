// kstate.cpp: opening and closing an interpreter, thread records and stack growth.
#include "kstate.h"

#include "kdo.h"
#include "kfunc.h"
#include "kgc.h"
#include "kmem.h"
#include "kmeta.h"
#include "kparse.h"
#include "kstring.h"
#include "ktable.h"

// Builds an interpreter in stages that can fail halfway, and tears it down again. A thread record
// is first filled with nulls and zeros, then the shared state, stacks, base tables and fixed
// strings are made inside a protected run, so an error there returns to the opener, which frees
// whatever exists. Closing runs finalisers until a round passes without error, then frees
// everything. Stacks and call-record arrays can move when resized, so the resizing code also
// rewrites the pointers into them.
const kuv_TaggedValue kuv_nilobject = {KUV_TYPE_NIL, {nullptr}};
const char *const kuv_typenames[9] = {"nil",    "boolean",  "userdata", "number",  "string",
                                      "table",  "function", "userdata", "thread"};

namespace {

// What the interpreter's own records count in use. The recent-string cache counts as the
// 1024 slots it once had, so the counts gcinfo gives and the collector's schedule stay those
// of a cache of that size.
constexpr size_t countedsize() {
  return sizeof(kuv_State) + sizeof(kuv_SharedState) - sizeof(kuv_StringTable::recent) +
         1024 * sizeof(kuv_StringObj *);
}

// The order must match kuv_Event, because openbody stores name i in events[i].
const char *const eventnames[KUV_NUM_EVENTS] = {
    "__index", "__newindex", "__gc", "__mode", "__eq",     "__add",    "__sub", "__mul",
    "__div",   "__pow",      "__unm", "__lt",  "__le",     "__concat", "__call"};

// Messages that must be available without allocating when they are needed.
const char *const fixedmessages[] = {"not enough memory", "error in error handling",
                                     "cannot resume dead coroutine",
                                     "cannot resume non-suspended coroutine"};

int defaultpanic(kuv_State *) { return 0; }

// Allocates nothing and leaves shared null, which tells closeall that only the thread record
// itself has to be freed.
void preinit(kuv_State *L) {
  L->tag = KUV_TYPE_THREAD;
  L->mark = 0;
  L->next = nullptr;
  L->top = L->base = nullptr;
  L->shared = nullptr;
  L->ci = L->ciend = L->cibase = nullptr;
  L->stacklimit = L->stack = nullptr;
  L->stacksize = 0;
  L->cisize = 0;
  L->nnative = 0;
  L->hookmask = 0;
  L->hooksallowed = 1;
  L->hooklinesinit = 0;
  L->basehookcount = 0;
  L->hookcounter = 0;
  L->hook = nullptr;
  kuv_setnil(&L->globals);
  L->openupvals = nullptr;
  L->graylink = nullptr;
  L->errjump = nullptr;
  L->errhandler = 0;
}

// Allocations are made through L (accounted in its shared state) for thread L1.
void stackinit(kuv_State *L1, kuv_State *L) {
  L1->cibase = kuvmem_newvector<kuv_CallRecord>(L, KUV_BASIC_CI);
  L1->cisize = KUV_BASIC_CI;
  L1->ci = L1->cibase;
  L1->ciend = L1->cibase + KUV_BASIC_CI;
  L1->stack = kuvmem_newvector<kuv_TaggedValue>(L, KUV_BASIC_STACK);
  L1->stacksize = KUV_BASIC_STACK;
  for (int i = 0; i < KUV_BASIC_STACK; i++) kuv_setnil(&L1->stack[i]);
  // With 45 slots the limit is slot 39. An empty stack has top at slot 1, so a check for 37 slots
  // passes and one for 38 grows the stack.
  L1->stacklimit = L1->stack + KUV_BASIC_STACK - 1 - KUV_STACK_RESERVE;
  kuv_CallRecord *ci = L1->ci;
  ci->state = KUV_CI_NATIVE;
  ci->base = L1->top = L1->base = L1->stack + 1;
  ci->top = ci->base + KUV_MIN_NATIVE_SLOTS;
  ci->savedpc = nullptr;
  ci->livepc = nullptr;
  ci->tailcalls = 0;
}

void freestack(kuv_State *L, kuv_State *L1) {
  kuvmem_freevector(L, L1->cibase, L1->cisize);
  kuvmem_freevector(L, L1->stack, static_cast<size_t>(L1->stacksize));
  L1->cibase = nullptr;
  L1->stack = nullptr;
}

void openbody(kuv_State *L, void *) {
  auto *g = static_cast<kuv_SharedState *>(kuvmem_realloc(nullptr, nullptr, 0, sizeof(kuv_SharedState)));
  if (g == nullptr) kuvdo_throw(L, KUV_STATUS_MEMORY);
  // Stored at once so that closeall can find g if a later step throws.
  L->shared = g;
  kuvmem_initpool(&g->pool);
  g->strings.buckets = nullptr;
  g->strings.count = g->strings.nbuckets = 0;
  for (auto &s : g->strings.recent) s = nullptr;
  g->strings.sizefield = nullptr;
  g->strings.sizenode = nullptr;
  g->objects = g->userdata = g->duelist = nullptr;
  kuvbuf_init(&g->buffer);
  g->threshold = 0;
  // Both records were allocated without a thread to count them, so their bytes are entered by
  // hand.
  g->inuse = countedsize();
  g->panic = defaultpanic;
  kuv_setnil(&g->registry);
  g->registry.v.obj = nullptr;
  kuv_setnil(&g->defaultmeta);
  // kuvtab_new copies this pointer into the first table before a default metatable exists.
  g->defaultmeta.v.obj = nullptr;
  g->mainthread = L;
  g->nestednative = 0;
  // Tables without a hash part share this node, so its nil key and value make their lookups miss.
  // A number key may sit here briefly during insertion; kuvtab_resize copies it out and clears the
  // node.
  kuv_setnil(&g->emptynode.key);
  kuv_setnil(&g->emptynode.val);
  g->emptynode.next = nullptr;
  for (auto &e : g->events) e = nullptr;
  stackinit(L, L);
  kuv_TableObj *mt = kuvtab_new(L, 0, 0);
  mt->metatable = mt;
  kuv_setobjt(&g->defaultmeta, mt);
  kuv_setobjt(&L->globals, kuvtab_new(L, 0, 4));
  kuv_setobjt(&g->registry, kuvtab_new(L, 4, 4));
  // Must come before any interning: chains are picked with hash & (nbuckets - 1), which needs a
  // nonzero power of two.
  kuvstr_resize(L, 32);
  for (int i = 0; i < KUV_NUM_EVENTS; i++) {
    g->events[i] = kuvstr_internz(L, eventnames[i]);
    kuvstr_fix(g->events[i]);
  }
  kuvlex_init(L);
  for (const char *m : fixedmessages) kuvstr_fix(kuvstr_internz(L, m));
  g->threshold = 4 * g->inuse;
}

// Frees everything of an interpreter whose main thread is L.
void closeall(kuv_State *L) {
  kuv_SharedState *g = L->shared;
  if (g) {
    kuvgc_sweepall(L, 256);
    kuvstr_freeall(L);
    kuvbuf_free(L, &g->buffer);
    freestack(L, L);
    kuvmem_releasepool(&g->pool);
    // Zero when every counted byte was given back; this has to be read before g is freed.
    kuvmem_setleftatclose(static_cast<long>(g->inuse) - static_cast<long>(countedsize()));
    kuvmem_realloc(nullptr, g, sizeof(kuv_SharedState), 0);
  }
  kuvmem_realloc(nullptr, L, sizeof(kuv_State), 0);
}

void finalisebody(kuv_State *L, void *) { kuvgc_callfinalisers(L); }

}  // namespace

kuv_State *kuv_openstate(void) {
  auto *L = static_cast<kuv_State *>(kuvmem_realloc(nullptr, nullptr, 0, sizeof(kuv_State)));
  if (L == nullptr) return nullptr;
  preinit(L);
  if (kuvdo_protectedrun(L, openbody, nullptr) != 0) {
    closeall(L);
    return nullptr;
  }
  return L;
}

void kuv_closestate(kuv_State *L) {
  L = L->shared->mainthread;
  kuvfunc_closeupvals(L, L->stack);
  kuvgc_separateudata(L);
  L->errhandler = 0;
  uint8_t allow = L->hooksallowed;
  int status;
  // An error can leave the thread deep in a finaliser's call, so each round starts again from the
  // first call record with an empty stack.
  do {
    L->ci = L->cibase;
    L->base = L->top = L->ci->base;
    L->nnative = 0;
    status = kuvdo_protectedrun(L, finalisebody, nullptr);
    L->hooksallowed = allow;
  } while (status != 0);
  closeall(L);
}

kuv_State *kuvstate_newthread(kuv_State *L) {
  auto *L1 = static_cast<kuv_State *>(kuvmem_alloc(L, sizeof(kuv_State)));
  preinit(L1);
  // Linked before stackinit, so if that throws the collector still owns the half-built thread.
  kuvgc_link(L, L1, KUV_TYPE_THREAD);
  L1->shared = L->shared;
  stackinit(L1, L);
  L1->globals = L->globals;
  return L1;
}

void kuvstate_freethread(kuv_State *L, kuv_State *L1) {
  // Close the cells by hand: they survive the sweep that is freeing this thread.
  while (L1->openupvals) {
    auto *c = static_cast<kuv_UpvalueCell *>(L1->openupvals);
    L1->openupvals = c->next;
    // The value is copied before v is redirected, as it still lives in the dying stack.
    c->own = *c->v;
    c->v = &c->own;
    kuvgc_link(L, c, KUV_TYPE_UPVAL);
    c->mark = KUV_MARK_REACHED;
  }
  // stackinit allocates the call records first, so a thread may have those and no stack.
  if (L1->stack) freestack(L, L1);
  else if (L1->cibase) kuvmem_freevector(L, L1->cibase, L1->cisize);
  kuvmem_free(L, L1, sizeof(kuv_State));
}

void kuvstate_reallocstack(kuv_State *L, int newsize) {
  kuv_TaggedValue *old = L->stack;
  kuv_TaggedValue *fresh = kuvmem_resizevector(L, L->stack, static_cast<size_t>(L->stacksize),
                                               static_cast<size_t>(newsize));
  for (int i = L->stacksize; i < newsize; i++) kuv_setnil(&fresh[i]);
  L->stack = fresh;
  L->stacksize = newsize;
  L->stacklimit = fresh + newsize - 1 - KUV_STACK_RESERVE;
  if (fresh == old) return;
  // The old block is gone: relocate by address arithmetic on integers.
  const uintptr_t oldaddr = reinterpret_cast<uintptr_t>(old);
  auto move = [&](kuv_TaggedValue *p) {
    return fresh + (reinterpret_cast<uintptr_t>(p) - oldaddr) / sizeof(kuv_TaggedValue);
  };
  // errhandler is a byte offset and needs no change, but a caller's own stack pointers go stale
  // unless kept through kuv_savestack.
  L->top = move(L->top);
  L->base = move(L->base);
  for (kuv_CallRecord *ci = L->cibase; ci <= L->ci; ci++) {
    ci->base = move(ci->base);
    ci->top = move(ci->top);
  }
  for (kuv_Object *o = L->openupvals; o; o = o->next) {
    auto *c = static_cast<kuv_UpvalueCell *>(o);
    c->v = move(c->v);
  }
}

// From 45 slots, n = 20 doubles to 90, while n = 100 gives 45 + 100 + 5 = 150.
void kuvstate_growstack(kuv_State *L, int n) {
  if (n <= L->stacksize) kuvstate_reallocstack(L, 2 * L->stacksize);
  else kuvstate_reallocstack(L, L->stacksize + n + KUV_STACK_RESERVE);
}

void kuvstate_reallocci(kuv_State *L, int newsize) {
  // Taken as an index because the resize may move the array; newsize must exceed it and fit the
  // 16-bit cisize.
  ptrdiff_t index = L->ci - L->cibase;
  L->cibase = kuvmem_resizevector(L, L->cibase, L->cisize, static_cast<size_t>(newsize));
  L->cisize = static_cast<uint16_t>(newsize);
  L->ci = L->cibase + index;
  L->ciend = L->cibase + newsize;
}
