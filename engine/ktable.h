// ktable.h: tables with an array part and a chained scatter hash part.
#ifndef KUV_KTABLE_H
#define KUV_KTABLE_H

#include "kstate.h"

inline constexpr int KUV_MAX_HASH_LOG = 24;
inline constexpr int KUV_MAX_ARRAY_KEY = 1 << 24;

kuv_TableObj *kuvtab_new(kuv_State *L, int arraysize, int loghash);
// Frees a dead table's array and hash parts; returns the size of its record, which the caller
// frees.
size_t kuvtab_release(kuv_State *L, kuv_TableObj *t);
size_t kuvtab_bytes(const kuv_TableObj *t);

// Lookups return &kuv_nilobject when the key is absent.
const kuv_TaggedValue *kuvtab_get(kuv_TableObj *t, const kuv_TaggedValue *key);
const kuv_TaggedValue *kuvtab_getintslow(kuv_TableObj *t, int key);  // outside the array
inline const kuv_TaggedValue *kuvtab_getint(kuv_TableObj *t, int key) {
  if (static_cast<unsigned>(key) - 1u < static_cast<unsigned>(t->arraysize))
    return &t->array[key - 1];
  return kuvtab_getintslow(t, key);
}
// By a loose string key: matched by the bytes (keys in tables are interned).
const kuv_TaggedValue *kuvtab_getloose(kuv_TableObj *t, kuv_StringObj *key);
// By an interned string (a constant, an event name): one walk of its chain.
inline const kuv_TaggedValue *kuvtab_getname(kuv_TableObj *t, kuv_StringObj *key) {
  kuv_HashNode *nd = &t->hash[key->hash & t->hashmask];
  do {
    if (nd->key.v.obj == key && nd->key.tag == KUV_TYPE_STRING) return &nd->val;
    nd = nd->next;
  } while (nd);
  return &kuv_nilobject;
}
inline const kuv_TaggedValue *kuvtab_getstr(kuv_TableObj *t, kuv_StringObj *key) {
  if (!kuvstr_isinterned(key)) return kuvtab_getloose(t, key);
  return kuvtab_getname(t, key);
}

// The machine's lookup: interned strings and array indices inline, the rest through Get.
inline const kuv_TaggedValue *kuvtab_getfast(kuv_TableObj *t, const kuv_TaggedValue *key) {
  if (key->tag == KUV_TYPE_NUMBER) {
    kuv_Num n = key->v.num;
    if (n >= 1 && n <= t->arraysize) {
      int k = static_cast<int>(n);
      if (static_cast<kuv_Num>(k) == n) return &t->array[k - 1];
    }
  } else if (key->tag == KUV_TYPE_STRING) {
    return kuvtab_getstr(t, kuv_strval(key));
  }
  return kuvtab_get(t, key);
}

// The general raw set: the value slot of key, created with nil when absent; raises
// "table index is nil" / "table index is NaN"; resets the absent-metamethod cache.
kuv_TaggedValue *kuvtab_set(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key);
kuv_TaggedValue *kuvtab_setintslow(kuv_State *L, kuv_TableObj *t, int key);  // outside the array
inline kuv_TaggedValue *kuvtab_setint(kuv_State *L, kuv_TableObj *t, int key) {
  if (static_cast<unsigned>(key) - 1u < static_cast<unsigned>(t->arraysize))
    return &t->array[key - 1];
  return kuvtab_setintslow(L, t, key);
}
// The general raw set of a key known to be absent (a lookup just gave &kuv_nilobject).
kuv_TaggedValue *kuvtab_insert(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key);
kuv_TaggedValue *kuvtab_setstr(kuv_State *L, kuv_TableObj *t, kuv_StringObj *key);

// Advances a traversal: key is a slot whose next slot receives the value.
int kuvtab_next(kuv_State *L, kuv_TableObj *t, kuv_TaggedValue *key);
void kuvtab_resize(kuv_State *L, kuv_TableObj *t, int arraysize, int loghash);

// Main position of a key in the hash part (for the collector and the debug interface).
kuv_HashNode *kuvtab_mainposition(const kuv_TableObj *t, const kuv_TaggedValue *key);

#endif
