// ktable.cpp: table lookup, insertion with node relocation, rehash and traversal.
#include "ktable.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "kdebug.h"
#include "kgc.h"
#include "kmem.h"
#include "kstring.h"

namespace {

kuv_HashNode *emptynode(kuv_State *L) { return &L->shared->emptynode; }

uint32_t numhash(kuv_Num x) {
  kuv_Num y = x + 1.0;  // -0 and 0 agree
  uint32_t halves[2];
  std::memcpy(halves, &y, sizeof halves);
  return halves[0] + halves[1];
}

inline kuv_HashNode *modnode(const kuv_TableObj *t, uint64_t n) {
  return &t->hash[n % static_cast<uint64_t>((kuv_hashsize(t) - 1) | 1)];
}

// An integral number in int range, or false.
inline bool numtoint(kuv_Num n, int *k) {
  if (!(n >= -2147483648.0 && n <= 2147483647.0)) return false;
  int i = static_cast<int>(n);
  if (static_cast<kuv_Num>(i) != n) return false;
  *k = i;
  return true;
}

const kuv_TaggedValue *getnum(kuv_TableObj *t, kuv_Num n) {
  kuv_HashNode *nd = modnode(t, numhash(n));
  do {
    if (nd->key.tag == KUV_TYPE_NUMBER && nd->key.v.num == n) return &nd->val;
    nd = nd->next;
  } while (nd);
  return &kuv_nilobject;
}

const kuv_TaggedValue *getany(kuv_TableObj *t, const kuv_TaggedValue *key) {
  kuv_HashNode *nd = kuvtab_mainposition(t, key);
  do {
    if (kuv_rawequal(&nd->key, key)) return &nd->val;
    nd = nd->next;
  } while (nd);
  return &kuv_nilobject;
}

}  // namespace

const kuv_TaggedValue *kuvtab_getloose(kuv_TableObj *t, kuv_StringObj *key) {
  uint32_t h = kuvstr_hashof(key);
  kuv_HashNode *nd = &t->hash[h & t->hashmask];
  do {
    if (nd->key.tag == KUV_TYPE_STRING) {
      const kuv_StringObj *k = kuv_strval(&nd->key);
      if (k->hash == h && k->len == key->len && std::memcmp(k->plainchars(), key->chars(), k->len) == 0)
        return &nd->val;
    }
    nd = nd->next;
  } while (nd);
  return &kuv_nilobject;
}

namespace {

// Index of the slice counting integer key k (1 <= k <= 2^24): ceil(log2 k).
int slice(unsigned k) { return static_cast<int>(std::bit_width(k - 1)); }

int log2ceilplus(int n) {  // floor(log2 n) + 1, 0 for n == 0
  return static_cast<int>(std::bit_width(static_cast<unsigned>(n)));
}

// The general rule: the array part is the largest power of two n for which more than half of
// 1..n are keys, the hash part holds the rest.
void resizebycount(kuv_State *L, kuv_TableObj *t) {
  int hs = kuv_hashsize(t);
  int nums[KUV_MAX_HASH_LOG + 1] = {};
  int total = 0, candidates = 0;
  // Array part, slice by slice: slice s holds the indices (2^(s-1), 2^s].
  for (int s = 0, lo = 0; lo < t->arraysize; s++) {
    int hi = s == 0 ? 1 : 1 << s;
    if (hi > t->arraysize) hi = t->arraysize;
    int n = 0;
    for (int i = lo; i < hi; i++) n += !kuv_isnil(&t->array[i]);
    nums[s] += n;
    total += n;
    candidates += n;
    lo = hi;
  }
  for (int i = 0; i < hs; i++) {
    kuv_HashNode *nd = &t->hash[i];
    if (kuv_isnil(&nd->val)) continue;
    total++;
    if (nd->key.tag == KUV_TYPE_NUMBER) {
      int k;
      if (numtoint(nd->key.v.num, &k) && k >= 1 && k <= KUV_MAX_ARRAY_KEY) {
        nums[slice(static_cast<unsigned>(k))]++;
        candidates++;
      }
    }
  }
  int a = nums[0], na = a, n = a == 0 ? -1 : 0;
  for (int i = 1; i <= KUV_MAX_HASH_LOG && a < candidates && candidates >= (1 << (i - 1)); i++) {
    if (nums[i] > 0) {
      a += nums[i];
      if (a >= (1 << (i - 1))) {
        n = i;
        na = a;
      }
    }
  }
  int arraysize = n < 0 ? 0 : 1 << n;
  kuvtab_resize(L, t, arraysize, log2ceilplus(total - na));
}

// Main position, with the common string case inline.
inline kuv_HashNode *mainposition(const kuv_TableObj *t, const kuv_TaggedValue *key) {
  if (key->tag == KUV_TYPE_STRING)
    return &t->hash[kuv_strval(key)->hash & t->hashmask];
  return kuvtab_mainposition(t, key);
}

// Puts key, absent from t, into its main position mp or, when a key lives there, into the
// free node t->lastfree (the key at mp moves there instead when mp is not its own main
// position). Returns the key's node; its value is left as it was (nil).
inline kuv_HashNode *placekey(kuv_TableObj *t, kuv_HashNode *mp, const kuv_TaggedValue *key) {
  if (!kuv_isnil(&mp->val)) {
    kuv_HashNode *other = mainposition(t, &mp->key);
    kuv_HashNode *n = t->lastfree;
    if (other != mp) {
      while (other->next != mp) other = other->next;
      other->next = n;
      *n = *mp;
      mp->next = nullptr;
      kuv_setnil(&mp->val);
    } else {
      n->next = mp->next;
      mp->next = n;
      mp = n;
    }
  }
  mp->key = *key;
  return mp;
}

// Moves t->lastfree down to a node without a key: false when none is left.
inline bool findfree(kuv_TableObj *t) {
  for (;;) {
    if (kuv_isnil(&t->lastfree->key)) return true;
    if (t->lastfree == t->hash) return false;
    t->lastfree--;
  }
}

void sethash(kuv_State *L, kuv_TableObj *t, int loghash);

// The rehash of a full hash part without number keys in a table without an array part: a
// new part of 2^loghash nodes (more than its keys) takes the old nodes' keys in the order the
// general resize puts them back. Returns the value slot of the key in node nk.
kuv_TaggedValue *regrowhash(kuv_State *L, kuv_TableObj *t, int loghash, const kuv_HashNode *nk) {
  kuv_HashNode *oldhash = t->hash;
  int oldsize = kuv_hashsize(t);
  sethash(L, t, loghash);
  t->nometa = 0;  // as the general raw set leaves it
  kuv_HashNode *placed = nullptr;  // where the new key is now
  for (int i = oldsize - 1; i >= 0; i--) {
    const kuv_HashNode *old = &oldhash[i];
    if (kuv_isnil(&old->val)) continue;
    kuv_HashNode *free = t->lastfree;
    kuv_HashNode *nd = placekey(t, mainposition(t, &old->key), &old->key);
    if (nd == placed) placed = free;  // it stood off its main position and was moved away
    nd->val = old->val;
    if (old == nk) placed = nd;
    findfree(t);  // the new part has more nodes than keys
  }
  kuvmem_freesmall(L, oldhash, sizeof(kuv_HashNode) * static_cast<size_t>(oldsize));
  return &placed->val;
}

// Rehashes t, whose hash part has no free node left after the new key went into node nk
// (its value false meanwhile), and returns that key's value slot, nil.
[[gnu::noinline]] kuv_TaggedValue *rehash(kuv_State *L, kuv_TableObj *t, const kuv_HashNode *nk) {
  if (t->arraysize == 0 && t->loghash > 0) {
    // No array part and no number keys (records, objects): the count alone decides, a hash
    // part for every key and still no array.
    int hs = kuv_hashsize(t), total = 0;
    bool numbers = false;
    for (int i = 0; i < hs && !numbers; i++) {
      const kuv_HashNode *nd = &t->hash[i];
      if (kuv_isnil(&nd->val)) continue;
      total++;
      numbers = nd->key.tag == KUV_TYPE_NUMBER;
    }
    if (!numbers) {
      kuv_TaggedValue *v = regrowhash(L, t, log2ceilplus(total), nk);
      kuv_setnil(v);
      return v;
    }
  }
  kuv_TaggedValue key = nk->key;
  resizebycount(L, t);
  kuv_TaggedValue *v = const_cast<kuv_TaggedValue *>(kuvtab_get(t, &key));
  kuv_setnil(v);
  return v;
}

// The rehash of a full part of two nodes holding two string keys, no array part (a record's
// second field): four nodes, the keys put back second node first as regrowhash does. Returns
// the value slot of the key in node nk, nil.
[[gnu::noinline]] kuv_TaggedValue *growtwo(kuv_State *L, kuv_TableObj *t, const kuv_HashNode *nk) {
  kuv_HashNode *old = t->hash;
  auto *h = static_cast<kuv_HashNode *>(kuvmem_allocsmall(L, 4 * sizeof(kuv_HashNode)));
  for (int j = 0; j < 4; j++) {
    kuv_setnil(&h[j].key);
    kuv_setnil(&h[j].val);
    h[j].next = nullptr;
  }
  t->hash = h;
  t->loghash = 2;
  t->hashmask = 3;
  t->nometa = 0;  // as the general raw set leaves it
  kuv_HashNode *second = &h[kuv_strval(&old[1].key)->hash & 3u];
  *second = old[1];
  second->next = nullptr;
  kuv_HashNode *lastfree = second == h + 3 ? h + 2 : h + 3;
  kuv_HashNode *first = &h[kuv_strval(&old[0].key)->hash & 3u];
  if (first == second) {  // second is at its own main position: first chains after it
    first = lastfree;
    second->next = first;
  }
  first->key = old[0].key;
  first->val = old[0].val;
  while (!kuv_isnil(&lastfree->key)) lastfree--;  // two of the four nodes are free
  t->lastfree = lastfree;
  kuvmem_freesmall(L, old, 2 * sizeof(kuv_HashNode));
  kuv_TaggedValue *v = nk == &old[1] ? &second->val : &first->val;
  kuv_setnil(v);
  return v;
}

// A new key put into node nk took the hash part's last free node: the rehash, a record's
// second field (see growtwo) told apart before the call.
inline kuv_TaggedValue *grow(kuv_State *L, kuv_TableObj *t, kuv_HashNode *nk) {
  kuv_setbool(&nk->val, 0);  // keeps the new entry alive through the rehash
  const kuv_HashNode *h = t->hash;
  if (t->loghash == 1 && t->arraysize == 0 && h[0].key.tag == KUV_TYPE_STRING &&
      h[1].key.tag == KUV_TYPE_STRING && !kuv_isnil(&h[0].val) && !kuv_isnil(&h[1].val))
    return growtwo(L, t, nk);
  return rehash(L, t, nk);
}

kuv_TaggedValue *newkey(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key) {
  // The first key of an empty table, not a number: the rehash would give it a hash part of
  // two nodes and no array, so that part is made directly.
  if (t->hash == emptynode(L) && t->arraysize == 0 && key->tag != KUV_TYPE_NUMBER)
    sethash(L, t, 1);
  kuv_HashNode *mp = placekey(t, mainposition(t, key), key);
  if (findfree(t)) return &mp->val;
  return grow(L, t, mp);
}

void sethash(kuv_State *L, kuv_TableObj *t, int loghash) {
  if (loghash > KUV_MAX_HASH_LOG) kuvdbg_runerror(L, "table overflow");
  if (loghash == 0) {
    t->hash = emptynode(L);
    t->loghash = 0;
    t->hashmask = 0;
    t->lastfree = t->hash;
    return;
  }
  int size = 1 << loghash;
  t->hash = static_cast<kuv_HashNode *>(kuvmem_allocsmall(L, sizeof(kuv_HashNode) * static_cast<size_t>(size)));
  for (kuv_HashNode *nd = t->hash, *end = nd + size; nd < end; nd += 2) {  // size is even
    kuv_setnil(&nd[0].key);
    kuv_setnil(&nd[0].val);
    nd[0].next = nullptr;
    kuv_setnil(&nd[1].key);
    kuv_setnil(&nd[1].val);
    nd[1].next = nullptr;
  }
  t->loghash = static_cast<uint8_t>(loghash);
  t->hashmask = static_cast<uint32_t>(size - 1);
  t->lastfree = &t->hash[size - 1];
}

void setarray(kuv_State *L, kuv_TableObj *t, int size) {
  t->array = kuvmem_resizevector(L, t->array, static_cast<size_t>(t->arraysize),
                                 static_cast<size_t>(size));
  for (int i = t->arraysize; i < size; i++) kuv_setnil(&t->array[i]);
  t->arraysize = size;
}

// Grows the array part to size slots, the new ones nil; a small part moves through the
// small blocks' free lists, a larger one through the routine's reallocation.
void growarray(kuv_State *L, kuv_TableObj *t, int size) {
  size_t bytes = sizeof(kuv_TaggedValue) * static_cast<size_t>(size);
  if (bytes > KUV_POOL_GRAIN * KUV_POOL_CLASSES) {
    setarray(L, t, size);
    return;
  }
  int n = t->arraysize;
  auto *a = static_cast<kuv_TaggedValue *>(kuvmem_allocsmall(L, bytes));
  for (int i = 0; i < n; i++) a[i] = t->array[i];
  for (int i = n; i < size; i++) kuv_setnil(&a[i]);
  if (n > 0) kuvmem_freesmall(L, t->array, sizeof(kuv_TaggedValue) * static_cast<size_t>(n));
  t->array = a;
  t->arraysize = size;
}

// A new key n + 1 of a table whose array part holds 1..n (n 0 or a power of two) and whose
// hash part is empty: the rehash would double the array and keep the hash part empty, so
// the array is doubled directly. NULL when the table is not in that shape.
kuv_TaggedValue *appendslot(kuv_State *L, kuv_TableObj *t, int key) {
  int n = t->arraysize;
  if (key != n + 1 || t->hash != emptynode(L) || (n & (n - 1)) != 0 || n >= KUV_MAX_ARRAY_KEY)
    return nullptr;
  for (int i = 0; i < n; i++) {
    if (kuv_isnil(&t->array[i])) return nullptr;
  }
  growarray(L, t, n == 0 ? 1 : 2 * n);
  t->nometa = 0;  // as the rehash's raw set of the new key leaves it
  return &t->array[key - 1];
}

// Puts a key known to be absent into the resized table t: an array index into its slot,
// anything else into the hash part.
kuv_TaggedValue *reinsert(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key) {
  int k;
  if (key->tag == KUV_TYPE_NUMBER && numtoint(key->v.num, &k) &&
      static_cast<unsigned>(k) - 1u < static_cast<unsigned>(t->arraysize))
    return &t->array[k - 1];
  return newkey(L, t, key);
}

}  // namespace

kuv_HashNode *kuvtab_mainposition(const kuv_TableObj *t, const kuv_TaggedValue *key) {
  switch (key->tag) {
    case KUV_TYPE_NUMBER:
      return modnode(t, numhash(key->v.num));
    case KUV_TYPE_STRING:
      return &t->hash[kuvstr_hashof(kuv_strval(key)) & t->hashmask];
    case KUV_TYPE_BOOLEAN:
      return &t->hash[static_cast<unsigned>(key->v.b) & t->hashmask];
    case KUV_TYPE_POINTER:
      return modnode(t, reinterpret_cast<uintptr_t>(key->v.ptr));
    default:
      return modnode(t, reinterpret_cast<uintptr_t>(key->v.obj));
  }
}

namespace {
// The parts of a new table that has any (a constructor's sizes), apart from its record.
[[gnu::noinline]] void makeparts(kuv_State *L, kuv_TableObj *t, int arraysize, int loghash) {
  if (arraysize > 0) setarray(L, t, arraysize);
  if (loghash > 0) sethash(L, t, loghash);
}
}  // namespace

kuv_TableObj *kuvtab_new(kuv_State *L, int arraysize, int loghash) {
  kuv_TableObj *t = static_cast<kuv_TableObj *>(kuvmem_allocobject(L, sizeof(kuv_TableObj)));
  kuvgc_link(L, t, KUV_TYPE_TABLE);
  t->metatable = kuv_defaultmeta(L);
  t->nometa = 0xFFFF;
  t->array = nullptr;
  t->arraysize = 0;
  t->loghash = 0;
  t->hashmask = 0;
  t->hash = emptynode(L);
  t->lastfree = t->hash;
  t->graylink = nullptr;
  if (arraysize > 0 || loghash > 0) [[unlikely]] makeparts(L, t, arraysize, loghash);
  return t;
}

size_t kuvtab_release(kuv_State *L, kuv_TableObj *t) {
  if (t->loghash > 0) kuvmem_freesmall(L, t->hash, sizeof(kuv_HashNode) * static_cast<size_t>(kuv_hashsize(t)));
  if (t->arraysize > 0) kuvmem_freevector(L, t->array, static_cast<size_t>(t->arraysize));
  return sizeof(kuv_TableObj);
}

const kuv_TaggedValue *kuvtab_getintslow(kuv_TableObj *t, int key) {
  return getnum(t, static_cast<kuv_Num>(key));
}

const kuv_TaggedValue *kuvtab_get(kuv_TableObj *t, const kuv_TaggedValue *key) {
  switch (key->tag) {
    case KUV_TYPE_STRING:
      return kuvtab_getstr(t, kuv_strval(key));
    case KUV_TYPE_NUMBER: {
      int k;
      if (numtoint(key->v.num, &k)) return kuvtab_getint(t, k);
      return getany(t, key);
    }
    case KUV_TYPE_NIL:
      return &kuv_nilobject;
    default:
      return getany(t, key);
  }
}

kuv_TaggedValue *kuvtab_set(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key) {
  const kuv_TaggedValue *p = kuvtab_get(t, key);
  t->nometa = 0;
  if (p != &kuv_nilobject) return const_cast<kuv_TaggedValue *>(p);
  return kuvtab_insert(L, t, key);
}

namespace {

// The first key of a table without parts, an interned string: the two nodes the rehash would
// give it, the key at its main position.
[[gnu::noinline]] kuv_TaggedValue *firstname(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key) {
  sethash(L, t, 1);
  kuv_HashNode *mp = &t->hash[kuv_strval(key)->hash & 1u];
  mp->key = *key;
  if (mp == t->lastfree) t->lastfree--;
  return &mp->val;
}

// The general insertion: a number (an append may double the array part), a string to intern
// first, the nil key's error, any other key.
[[gnu::noinline]] kuv_TaggedValue *insertany(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key) {
  kuv_TaggedValue k;
  if (key->tag == KUV_TYPE_NUMBER) {
    if (key->v.num != key->v.num) kuvdbg_runerror(L, "table index is NaN");
    if (key->v.num == t->arraysize + 1) {
      if (kuv_TaggedValue *slot = appendslot(L, t, t->arraysize + 1)) return slot;
    }
  } else if (key->tag == KUV_TYPE_STRING) {
    if (!kuvstr_isinterned(kuv_strval(key))) {
      kuv_setobjt(&k, kuvstr_canonical(L, kuv_strval(key)));
      key = &k;
    }
  } else if (key->tag == KUV_TYPE_NIL) {
    kuvdbg_runerror(L, "table index is nil");
  }
  return newkey(L, t, key);
}

}  // namespace

kuv_TaggedValue *kuvtab_insert(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key) {
  t->nometa = 0;
  // An interned string into a hash part whose node at its main position is free or holds a
  // string: the general insertion without a call, unless it fills the part.
  if (key->tag == KUV_TYPE_STRING && kuvstr_isinterned(kuv_strval(key))) {
    if (t->loghash == 0) {
      if (t->arraysize == 0) return firstname(L, t, key);
    } else {
      kuv_HashNode *mp = &t->hash[kuv_strval(key)->hash & t->hashmask];
      if (kuv_isnil(&mp->val) || mp->key.tag == KUV_TYPE_STRING) {
        mp = placekey(t, mp, key);
        if (findfree(t)) return &mp->val;
        return grow(L, t, mp);
      }
    }
  }
  return insertany(L, t, key);
}

kuv_TaggedValue *kuvtab_setintslow(kuv_State *L, kuv_TableObj *t, int key) {
  const kuv_TaggedValue *p = getnum(t, static_cast<kuv_Num>(key));
  if (p != &kuv_nilobject) return const_cast<kuv_TaggedValue *>(p);
  if (kuv_TaggedValue *slot = appendslot(L, t, key)) return slot;
  kuv_TaggedValue k;
  kuv_setnum(&k, key);
  return newkey(L, t, &k);
}

kuv_TaggedValue *kuvtab_setstr(kuv_State *L, kuv_TableObj *t, kuv_StringObj *key) {
  kuv_TaggedValue k;
  kuv_setobjt(&k, key);
  return kuvtab_set(L, t, &k);
}

void kuvtab_resize(kuv_State *L, kuv_TableObj *t, int arraysize, int loghash) {
  int oldasize = t->arraysize;
  int oldlog = t->loghash;
  kuv_HashNode *oldhash = t->hash;
  kuv_HashNode saved;
  bool wasempty = oldhash == emptynode(L);
  if (wasempty) {
    saved = *oldhash;
    kuv_setnil(&oldhash->key);
    kuv_setnil(&oldhash->val);
    oldhash = &saved;
  }
  if (arraysize > oldasize) setarray(L, t, arraysize);
  sethash(L, t, loghash);
  // Every key put back is absent from the new parts, so no lookup precedes its insertion.
  if (arraysize < oldasize) {
    t->arraysize = arraysize;
    for (int i = arraysize; i < oldasize; i++) {
      if (kuv_isnil(&t->array[i])) continue;
      kuv_TaggedValue k;
      kuv_setnum(&k, i + 1);
      *newkey(L, t, &k) = t->array[i];
    }
    t->arraysize = oldasize;
    setarray(L, t, arraysize);
  }
  int oldsize = wasempty ? 1 : 1 << oldlog;
  for (int i = oldsize - 1; i >= 0; i--) {
    kuv_HashNode *old = &oldhash[i];
    if (kuv_isnil(&old->val)) continue;
    t->nometa = 0;  // as the general raw set leaves it
    *reinsert(L, t, &old->key) = old->val;
  }
  if (!wasempty && oldlog > 0) kuvmem_freesmall(L, oldhash, sizeof(kuv_HashNode) * static_cast<size_t>(oldsize));
}

int kuvtab_next(kuv_State *L, kuv_TableObj *t, kuv_TaggedValue *key) {
  int i;
  int k;
  if (kuv_isnil(key)) {
    i = -1;
  } else if (key->tag == KUV_TYPE_NUMBER && numtoint(key->v.num, &k) && k >= 1 &&
             k <= KUV_MAX_ARRAY_KEY && k <= t->arraysize) {
    i = k - 1;
  } else {
    const kuv_TaggedValue *v = kuvtab_get(t, key);
    kuv_HashNode *found = nullptr;
    if (v != &kuv_nilobject) {
      // The value slot is the node's val field.
      found = reinterpret_cast<kuv_HashNode *>(reinterpret_cast<char *>(const_cast<kuv_TaggedValue *>(v)) -
                                               offsetof(kuv_HashNode, val));
    } else if (kuv_iscollectable(key)) {
      // The collector may have turned the key dead while the traversal still holds it.
      for (kuv_HashNode *nd = kuvtab_mainposition(t, key); nd; nd = nd->next) {
        if (nd->key.tag == KUV_TYPE_DEADKEY && nd->key.v.obj == key->v.obj) {
          found = nd;
          break;
        }
      }
    }
    if (found == nullptr) kuvdbg_runerror(L, "invalid key for `next'");
    i = t->arraysize + static_cast<int>(found - t->hash);
  }
  for (i++; i < t->arraysize; i++) {
    if (!kuv_isnil(&t->array[i])) {
      kuv_setnum(key, i + 1);
      key[1] = t->array[i];
      return 1;
    }
  }
  int hs = kuv_hashsize(t);
  for (i -= t->arraysize; i < hs; i++) {
    if (!kuv_isnil(&t->hash[i].val)) {
      key[0] = t->hash[i].key;
      key[1] = t->hash[i].val;
      return 1;
    }
  }
  return 0;
}

size_t kuvtab_bytes(const kuv_TableObj *t) {
  return sizeof(kuv_TableObj) + sizeof(kuv_TaggedValue) * static_cast<size_t>(t->arraysize) +
         (t->loghash ? sizeof(kuv_HashNode) * static_cast<size_t>(kuv_hashsize(t)) : 0);
}
