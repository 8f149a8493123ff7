// kgc.cpp: mark and sweep with weak tables and userdata finalisers.
#include "kgc.h"

#include "kdo.h"
#include "kfunc.h"
#include "kmem.h"
#include "kmeta.h"
#include "kstring.h"
#include "ktable.h"

size_t kuvgc_release(kuv_State *L, kuv_Object *o) {
  switch (o->tag) {
    case KUV_TYPE_STRING:
      return kuvstr_release(L, static_cast<kuv_StringObj *>(o));
    case KUV_TYPE_TABLE:
      return kuvtab_release(L, static_cast<kuv_TableObj *>(o));
    case KUV_TYPE_FUNCTION: {
      auto *c = static_cast<kuv_ClosureObj *>(o);
      return c->isnative ? kuv_sizenativeclosure(c->nupvals) : kuv_sizescriptclosure(c->nupvals);
    }
    case KUV_TYPE_USERDATA:
      return kuvudata_size(static_cast<kuv_UserdataObj *>(o)->len);
    case KUV_TYPE_PROTO:
      return kuvfunc_releaseproto(L, static_cast<kuv_FuncProto *>(o));
    default:
      return sizeof(kuv_UpvalueCell);
  }
}

namespace {

struct Marker {
  kuv_State *L;
  kuv_Object *gray = nullptr;
  kuv_Object *weakkey = nullptr;
  kuv_Object *weakval = nullptr;
  kuv_Object *weakboth = nullptr;
};

kuv_Object **graylinkof(kuv_Object *o) {
  switch (o->tag) {
    case KUV_TYPE_TABLE:
      return &static_cast<kuv_TableObj *>(o)->graylink;
    case KUV_TYPE_FUNCTION:
      return &static_cast<kuv_ClosureObj *>(o)->graylink;
    case KUV_TYPE_THREAD:
      return &static_cast<kuv_State *>(o)->graylink;
    default:
      return &static_cast<kuv_FuncProto *>(o)->graylink;
  }
}

void markobject(Marker &m, kuv_Object *o) {
  o->mark |= KUV_MARK_REACHED;
  switch (o->tag) {
    case KUV_TYPE_TABLE:
    case KUV_TYPE_FUNCTION:
    case KUV_TYPE_THREAD:
    case KUV_TYPE_PROTO:
      *graylinkof(o) = m.gray;
      m.gray = o;
      break;
    case KUV_TYPE_USERDATA: {
      kuv_TableObj *mt = static_cast<kuv_UserdataObj *>(o)->metatable;
      if (!kuv_ismarked(mt)) markobject(m, mt);
      break;
    }
    default:
      break;
  }
}

// A string (the first collectable type) has nothing to follow: its bit is set without the
// call, and the test of the tag that finds it is the one that finds a collectable value.
inline void markvalue(Marker &m, const kuv_TaggedValue *v) {
  static_assert(KUV_TYPE_STRING + 1 == KUV_TYPE_TABLE);
  if (v->tag <= KUV_TYPE_STRING) {
    if (v->tag == KUV_TYPE_STRING) v->v.obj->mark |= KUV_MARK_REACHED;
    return;
  }
  if (!kuv_ismarked(v->v.obj)) markobject(m, v->v.obj);
}

inline void markref(Marker &m, kuv_Object *o) {
  if (o && !kuv_ismarked(o)) markobject(m, o);
}

void traversetable(Marker &m, kuv_TableObj *t) {
  markref(m, t->metatable);
  bool weakkey = false, weakval = false;
  const kuv_TaggedValue *mode = kuvmeta_cached(m.L, t->metatable, KUV_TM_MODE);
  if (mode && kuv_isstring(mode)) {
    const kuv_StringObj *s = kuv_strval(mode);
    weakkey = std::memchr(s->chars(), 'k', s->len) != nullptr;
    weakval = std::memchr(s->chars(), 'v', s->len) != nullptr;
  }
  t->mark &= static_cast<uint8_t>(~(KUV_MARK_WEAKKEY | KUV_MARK_WEAKVAL));
  if (weakkey || weakval) {
    if (weakkey) t->mark |= KUV_MARK_WEAKKEY;
    if (weakval) t->mark |= KUV_MARK_WEAKVAL;
    kuv_Object **list = weakkey && weakval ? &m.weakboth : weakkey ? &m.weakkey : &m.weakval;
    t->graylink = *list;
    *list = t;
  }
  if (!weakval) {
    for (int i = t->arraysize - 1; i >= 0; i--) markvalue(m, &t->array[i]);
  }
  for (int i = kuv_hashsize(t) - 1; i >= 0; i--) {
    kuv_HashNode *n = &t->hash[i];
    if (kuv_isnil(&n->val)) continue;
    if (!weakkey) markvalue(m, &n->key);
    if (!weakval) markvalue(m, &n->val);
  }
}

inline void markstring(kuv_StringObj *s) {
  if (s) s->mark |= KUV_MARK_REACHED;
}

void traverseproto(Marker &m, kuv_FuncProto *p) {
  markstring(p->source);
  for (int i = 0; i < p->nconsts; i++)
    if (kuv_isstring(&p->consts[i])) markstring(kuv_strval(&p->consts[i]));
  for (int i = 0; i < p->nupvalnames; i++) markstring(p->upvalnames[i]);
  for (int i = 0; i < p->nlocals; i++) markstring(p->locals[i].name);
  for (int i = 0; i < p->nprotos; i++) markref(m, p->protos[i]);
}

void traverseclosure(Marker &m, kuv_ClosureObj *c) {
  if (c->isnative) {
    kuv_NativeClosure *nc = kuv_asnative(c);
    for (int i = 0; i < c->nupvals; i++) markvalue(m, &nc->upvals()[i]);
    return;
  }
  kuv_ScriptClosure *sc = kuv_asscript(c);
  markvalue(m, &sc->env);
  markref(m, sc->proto);
  for (int i = 0; i < c->nupvals; i++) {
    kuv_UpvalueCell *cell = sc->cells()[i];
    if (cell == nullptr) continue;
    markvalue(m, cell->v);
    if (cell->v == &cell->own) cell->mark |= KUV_MARK_REACHED;
  }
}

void traversethread(Marker &m, kuv_State *th) {
  markvalue(m, &th->globals);
  if (th->stack == nullptr) return;
  kuv_TaggedValue *lim = th->top;
  for (kuv_CallRecord *ci = th->cibase; ci <= th->ci; ci++)
    if (lim < ci->top) lim = ci->top;
  for (kuv_TaggedValue *o = th->stack; o < th->top; o++) markvalue(m, o);
  kuv_TaggedValue *last = th->stack + th->stacksize - 1;
  if (lim > last) lim = last;
  for (kuv_TaggedValue *o = th->top; o <= lim; o++) kuv_setnil(o);
  // Shrinking belongs here: the live extent (lim) is known only now, and nothing above it
  // survives, so a stack or call list using under a quarter is halved safely mid-mark.
  if ((th->ci - th->cibase) * 4 < th->cisize && th->cisize > 16)
    kuvstate_reallocci(th, th->cisize / 2);
  if ((lim - th->stack) * 4 < th->stacksize && th->stacksize > 90)
    kuvstate_reallocstack(th, th->stacksize / 2);
}

void propagate(Marker &m) {
  while (m.gray) {
    kuv_Object *o = m.gray;
    m.gray = *graylinkof(o);
    switch (o->tag) {
      case KUV_TYPE_TABLE:
        traversetable(m, static_cast<kuv_TableObj *>(o));
        break;
      case KUV_TYPE_FUNCTION:
        traverseclosure(m, static_cast<kuv_ClosureObj *>(o));
        break;
      case KUV_TYPE_THREAD:
        traversethread(m, static_cast<kuv_State *>(o));
        break;
      default:
        traverseproto(m, static_cast<kuv_FuncProto *>(o));
        break;
    }
  }
}

bool alive(const kuv_TaggedValue *v) {
  if (!kuv_iscollectable(v)) return true;
  if (v->tag == KUV_TYPE_STRING) {
    v->v.obj->mark |= KUV_MARK_REACHED;
    return true;
  }
  return (v->v.obj->mark & KUV_MARK_REACHED) != 0;
}

void clearkeys(kuv_Object *list) {
  for (; list; list = static_cast<kuv_TableObj *>(list)->graylink) {
    auto *t = static_cast<kuv_TableObj *>(list);
    if (t->loghash == 0) continue;
    for (int i = kuv_hashsize(t) - 1; i >= 0; i--) {
      kuv_HashNode *n = &t->hash[i];
      if (n->key.tag == KUV_TYPE_DEADKEY || kuv_isnil(&n->key)) continue;
      if (!alive(&n->key)) {
        kuv_setnil(&n->val);
        n->key.tag = KUV_TYPE_DEADKEY;
      }
    }
  }
}

void clearvalues(kuv_Object *list) {
  for (; list; list = static_cast<kuv_TableObj *>(list)->graylink) {
    auto *t = static_cast<kuv_TableObj *>(list);
    for (int i = 0; i < t->arraysize; i++)
      if (!alive(&t->array[i])) kuv_setnil(&t->array[i]);
    if (t->loghash == 0) continue;
    for (int i = kuv_hashsize(t) - 1; i >= 0; i--) {
      kuv_HashNode *n = &t->hash[i];
      if (kuv_isnil(&n->val) || alive(&n->val)) continue;
      kuv_setnil(&n->val);
      if (kuv_iscollectable(&n->key)) n->key.tag = KUV_TYPE_DEADKEY;
    }
  }
}

void freeobject(kuv_State *L, kuv_Object *o) {
  if (o->tag == KUV_TYPE_THREAD) kuvstate_freethread(L, static_cast<kuv_State *>(o));
  else kuvmem_freeobject(L, o, kuvgc_release(L, o));
}

// Returns the number of objects freed.
size_t sweeplist(kuv_State *L, kuv_Object **p, int limit) {
  size_t freed = 0;
  while (*p) {
    kuv_Object *o = *p;
    if (limit == 0 && kuv_ismarked(o)) {
      o->mark &= static_cast<uint8_t>(~KUV_MARK_REACHED);
      p = &o->next;
    } else {
      *p = o->next;
      freeobject(L, o);
      freed++;
    }
  }
  return freed;
}

// Frees a string that has been in the recent cache or is interned: its slot is emptied and
// it is unlinked from its chain; returns its size.
[[gnu::noinline]] size_t unlinkstring(kuv_State *L, kuv_StringObj *ts) {
  kuvstr_forget(L, ts);
  if (!kuvstr_isinterned(ts)) return kuvstr_release(L, ts);
  kuv_StringTable &tb = L->shared->strings;
  kuv_StringRef *head = &tb.buckets[ts->hash & (tb.nbuckets - 1)];
  kuv_StringObj *prev = nullptr, *beforeprev = nullptr;
  for (kuv_StringObj *cur = kuvstr_deref(*head); cur != ts;
       cur = kuvstr_deref(kuvstr_nextref(cur))) {
    beforeprev = prev;
    prev = cur;
  }
  kuv_StringRef after = kuvstr_nextref(ts);
  if (prev == nullptr) {
    *head = after;
  } else {
    kuvstr_setnext(prev, after);
    // prev now ends the chain: so says the link that leads to it.
    if (after == 0) {
      if (beforeprev == nullptr) *head |= KUV_REF_LAST;
      else kuvstr_setnext(beforeprev, kuvstr_nextref(beforeprev) | KUV_REF_LAST);
    }
  }
  tb.count--;
  return kuvstr_size(ts->len);
}

}  // namespace

// An unmarked object of the pool: userdata (on a list of their own) and open cells
// (owned by their thread's stack) stay; any other has its parts freed, is unlinked from the
// string table's chains when it is an interned string, and its size is returned for the
// pool to free.
size_t kuvgc_sweepobject(kuv_State *L, kuv_Object *o) {
  switch (o->tag) {
    case KUV_TYPE_STRING: {
      auto *ts = static_cast<kuv_StringObj *>(o);
      if (ts->flags & (KUV_STR_INTERNED | KUV_STR_RECENT)) return unlinkstring(L, ts);
      return kuvstr_release(L, ts);
    }
    case KUV_TYPE_TABLE:
      return kuvtab_release(L, static_cast<kuv_TableObj *>(o));
    case KUV_TYPE_USERDATA:
      return 0;
    case KUV_TYPE_UPVAL: {
      auto *c = static_cast<kuv_UpvalueCell *>(o);
      return c->v == &c->own ? sizeof(kuv_UpvalueCell) : 0;
    }
    default:
      return kuvgc_release(L, o);
  }
}

size_t kuvgc_separateudata(kuv_State *L) {
  kuv_SharedState *g = L->shared;
  size_t bytes = 0;
  kuv_Object *collected = nullptr;
  kuv_Object **lastcollected = &collected;
  kuv_Object **p = &g->userdata;
  while (*p) {
    auto *u = static_cast<kuv_UserdataObj *>(*p);
    if (kuv_ismarked(u) || !(u->mark & KUV_MARK_FINALIZE)) {
      p = &u->next;
    } else if (kuvmeta_cached(L, u->metatable, KUV_TM_GC) == nullptr) {
      u->mark &= static_cast<uint8_t>(~KUV_MARK_FINALIZE);
      p = &u->next;
    } else {
      bytes += kuvudata_size(u->len);
      *p = u->next;
      u->next = nullptr;
      *lastcollected = u;
      lastcollected = &u->next;
    }
  }
  *lastcollected = g->duelist;
  g->duelist = collected;
  return bytes;
}

void kuvgc_callfinalisers(kuv_State *L) {
  kuv_SharedState *g = L->shared;
  uint8_t oldallow = L->hooksallowed;
  L->hooksallowed = 0;
  kuvstate_checkstack(L, 3);
  L->top++;  // the reserved slot
  while (g->duelist) {
    auto *u = static_cast<kuv_UserdataObj *>(g->duelist);
    g->duelist = u->next;
    u->next = g->userdata;
    g->userdata = u;
    kuv_setobjt(L->top - 1, u);
    u->mark &= static_cast<uint8_t>(~(KUV_MARK_REACHED | KUV_MARK_FINALIZE));
    const kuv_TaggedValue *tm = kuvmeta_cached(L, u->metatable, KUV_TM_GC);
    if (tm) {
      kuvstate_checkstack(L, 2);
      L->top[0] = *tm;
      kuv_setobjt(L->top + 1, u);
      L->top += 2;
      kuvdo_call(L, L->top - 2, 0);
    }
  }
  L->top--;
  L->hooksallowed = oldallow;
}

void kuvgc_sweepall(kuv_State *L, int limit) {
  kuv_SharedState *g = L->shared;
  g->strings.sizefield = nullptr;
  g->strings.sizenode = nullptr;
  sweeplist(L, &g->userdata, limit);
  if (limit == 0) {
    // The pool's objects are visited in memory order, with its free lists rebuilt in the
    // same pass; only the dead interned strings are looked up in their chains. The threads
    // come after: the cells a dead thread closes stay until the next collection.
    kuvmem_sweeppool(L);
    sweeplist(L, &g->objects, 0);
    return;
  }
  // The threads first: the cells they close are freed with the rest of the pool.
  sweeplist(L, &g->objects, limit);
  for (auto &s : g->strings.recent) s = nullptr;
  kuvmem_freepool(L);
  g->strings.count = 0;
  for (size_t i = 0; i < g->strings.nbuckets; i++) g->strings.buckets[i] = 0;
}

void kuvgc_collect(kuv_State *L) {
  kuv_SharedState *g = L->shared;
  Marker m{L};
  markref(m, kuv_tabval(&g->defaultmeta));
  markref(m, kuv_tabval(&g->registry));
  traversethread(m, g->mainthread);
  if (L != g->mainthread) markref(m, L);
  propagate(m);
  clearvalues(m.weakboth);
  clearvalues(m.weakval);
  kuv_Object *setaside = m.weakboth;
  m.weakboth = m.weakval = nullptr;
  size_t udbytes = kuvgc_separateudata(L);
  for (kuv_Object *o = g->duelist; o; o = o->next) {
    o->mark &= static_cast<uint8_t>(~KUV_MARK_REACHED);
    markobject(m, o);
  }
  propagate(m);
  clearkeys(setaside);
  clearkeys(m.weakkey);
  clearvalues(m.weakval);
  clearkeys(m.weakboth);
  clearvalues(m.weakboth);
  kuvgc_sweepall(L, 0);
  if (g->strings.count < g->strings.nbuckets / 4 && g->strings.nbuckets > 64)
    kuvstr_resize(L, g->strings.nbuckets / 2);
  if (g->buffer.size > 64) kuvbuf_resize(L, &g->buffer, g->buffer.size / 2);
  size_t twice = 2 * g->inuse;
  g->threshold = twice > udbytes ? twice - udbytes : 0;
  kuvgc_callfinalisers(L);
}
