// kstring.cpp: interning of strings and creation of full userdata.
#include "kstring.h"

#include <bit>

#include "kgc.h"
#include "kmem.h"

void kuvstr_resize(kuv_State *L, size_t nbuckets) {
  kuv_StringTable &tb = L->shared->strings;
  kuv_StringRef *fresh = kuvmem_newvector<kuv_StringRef>(L, nbuckets);
  for (size_t i = 0; i < nbuckets; i++) fresh[i] = 0;
  // Walking the objects in memory order finds every interned string once.
  struct Rehash {
    kuv_StringRef *buckets;
    size_t mask;
  } r{fresh, nbuckets - 1};
  kuvmem_eachobject(&L->shared->pool, [](kuv_Object *o, void *arg) {
    if (o->tag != KUV_TYPE_STRING) return;
    auto *r = static_cast<Rehash *>(arg);
    auto *ts = static_cast<kuv_StringObj *>(o);
    if (!kuvstr_isinterned(ts)) return;
    size_t h = ts->hash & r->mask;
    kuvstr_setnext(ts, r->buckets[h]);
    r->buckets[h] = kuvstr_ref(ts);
  }, &r);
  kuvmem_freevector(L, tb.buckets, tb.nbuckets);
  tb.buckets = fresh;
  tb.nbuckets = nbuckets;
}

namespace {

// The interned string of length len and hash h whose bytes same(ts) accepts.
template <class Same>
[[gnu::always_inline]] inline kuv_StringObj *find(const kuv_StringTable &tb, size_t len, uint32_t h,
                                                   Same same) {
  const kuv_StringRef tag = kuvstr_reftag(h);
  for (kuv_StringRef r = tb.buckets[h & (tb.nbuckets - 1)]; r;) {
    kuv_StringObj *ts = kuvstr_deref(r);
    if ((r & ~(KUV_REF_LAST | KUV_REF_ADDRESS)) == tag && ts->hash == h && ts->len == len &&
        same(ts))
      return ts;
    if (r & KUV_REF_LAST) break;
    r = kuvstr_nextref(ts);
  }
  return nullptr;
}

[[gnu::always_inline]] inline kuv_StringObj *lookup(const kuv_StringTable &tb, const char *s, size_t len,
                                                     uint32_t h) {
  return find(tb, len, h, [&](const kuv_StringObj *ts) {
    return std::memcmp(s, ts->plainchars(), len) == 0;
  });
}

// The bytes of a string of at most 8 bytes as one word, zero-extended (as a memcpy of len
// bytes into a zeroed word would give), without a call for the variable length.
inline uint64_t shortword(const char *s, size_t len) {
  if (len >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, s, 4);
    std::memcpy(&hi, s + len - 4, 4);
    return lo | static_cast<uint64_t>(hi) << ((len - 4) * 8);
  }
  uint64_t x = 0;
  if (len > 0) x = static_cast<unsigned char>(s[0]);
  if (len > 1) x |= static_cast<uint64_t>(static_cast<unsigned char>(s[1])) << 8;
  if (len > 2) x |= static_cast<uint64_t>(static_cast<unsigned char>(s[2])) << 16;
  return x;
}

// A string of at most 16 bytes as two words: the first eight bytes and, past eight, the
// last eight. Two strings of one length are equal when their words are.
inline void shortwords(const char *s, size_t len, uint64_t *a, uint64_t *b) {
  if (len > 8) {
    std::memcpy(a, s, 8);
    std::memcpy(b, s + len - 8, 8);
  } else {
    *a = shortword(s, len);
    *b = 0;
  }
}

// The pair of recent-string slots of a short string's words (see shortwords), chosen by a
// cheap index from every byte; the newer string is in the first.
inline kuv_StringObj **recentpair(kuv_StringTable &tb, uint64_t a, uint64_t b, size_t len) {
  uint64_t h = (a ^ (b * 0xC2B2AE3D27D4EB4Fu) ^ len) * 0x9E3779B97F4A7C15u;
  constexpr int bits = std::countr_zero(KUV_RECENT_STRINGS / 2);
  return &tb.recent[(h >> (64 - bits)) * 2];
}

inline bool sameshort(const kuv_StringObj *ts, uint64_t a, uint64_t b, size_t len) {
  if (ts == nullptr || ts->len != len) return false;
  uint64_t ta, tb;
  shortwords(ts->plainchars(), len, &ta, &tb);
  return ta == a && tb == b;
}

// Puts ts, whose hash is set, at the front of its chain.
void link(kuv_State *L, kuv_StringObj *ts) {
  kuv_StringTable &tb = L->shared->strings;
  ts->flags |= KUV_STR_INTERNED | KUV_STR_HASHED;
  size_t b = ts->hash & (tb.nbuckets - 1);
  kuvstr_setnext(ts, tb.buckets[b]);
  tb.buckets[b] = kuvstr_ref(ts);
  tb.count++;
  if (tb.count > tb.nbuckets && tb.nbuckets <= 0x3FFFFFFE) kuvstr_resize(L, tb.nbuckets * 2);
}

}  // namespace

kuv_StringObj *kuvstr_new(kuv_State *L, const char *s, size_t len) {
  if (len >= KUV_MAX_BLOCK - KUV_STRING_HEADER) kuvmem_alloc(L, KUV_MAX_BLOCK);
  kuv_StringObj *ts = kuvstr_initloose(kuvmem_allocobject(L, kuvstr_size(len)), len);
  if (s) std::memcpy(ts->plainchars(), s, len);
  return ts;
}

kuv_StringObj *kuvstr_extend(kuv_State *L, kuv_StringObj *head, size_t len) {
  if (len >= KUV_MAX_BLOCK - KUV_STRING_HEADER) kuvmem_alloc(L, KUV_MAX_BLOCK);
  // The record first: should the buffer fail, it is a string without one for the sweep.
  auto *ts = static_cast<kuv_StringObj *>(kuvmem_allocobject(L, KUV_STRING_BUFFERED));
  ts->next = nullptr;
  ts->len = 0;
  ts->hash = 0;
  ts->mark = 0;
  ts->tag = KUV_TYPE_STRING;
  ts->reserved = 0;
  ts->flags = KUV_STR_BUFFERED;
  ts->buffer() = nullptr;
  kuv_StringBuf *b = head->flags & KUV_STR_BUFFERED ? head->buffer() : nullptr;
  if (b && b->used == head->len && len < b->cap) {
    b->refs++;
  } else {
    size_t limit = KUV_MAX_BLOCK - sizeof(kuv_StringBuf) - 1;
    size_t cap = len < limit / 3 * 2 ? len + len / 2 + 1 : len + 1;
    b = static_cast<kuv_StringBuf *>(kuvmem_alloc(L, sizeof(kuv_StringBuf) + cap));
    b->refs = 1;
    b->cap = static_cast<uint32_t>(cap);
    b->pad = 0;
    std::memcpy(b->bytes(), head->chars(), head->len);
  }
  b->used = static_cast<uint32_t>(len);
  ts->buffer() = b;
  ts->len = static_cast<uint32_t>(len);
  return ts;
}

size_t kuvstr_releasebuffer(kuv_State *L, kuv_StringObj *ts) {
  kuv_StringBuf *b = ts->buffer();
  if (b && --b->refs == 0) kuvmem_free(L, b, sizeof(kuv_StringBuf) + b->cap);
  return KUV_STRING_BUFFERED;
}

const char *kuvstr_cstringslow(kuv_State *L, kuv_StringObj *ts) {
  kuv_StringBuf *b = ts->buffer();
  char *bytes = b->bytes();
  if (b->used == ts->len) {
    b->used = b->cap;  // the end of the buffer: terminated, and now kept so
  } else if (bytes[ts->len] != '\0') {
    if (b->refs == 1) {
      bytes[ts->len] = '\0';  // nothing else reads past it
      b->used = b->cap;
    } else {
      size_t cap = static_cast<size_t>(ts->len) + 1;
      auto *own = static_cast<kuv_StringBuf *>(kuvmem_alloc(L, sizeof(kuv_StringBuf) + cap));
      own->refs = 1;
      own->used = own->cap = static_cast<uint32_t>(cap);
      own->pad = 0;
      std::memcpy(own->bytes(), bytes, ts->len);
      own->bytes()[ts->len] = '\0';
      b->refs--;
      ts->buffer() = own;
      return own->bytes();
    }
  }
  return bytes;
}

kuv_StringObj *kuvstr_find(kuv_State *L, const char *s, size_t len, uint32_t hash) {
  return lookup(L->shared->strings, s, len, hash);
}

kuv_StringObj *kuvstr_intern(kuv_State *L, const char *s, size_t len) {
  uint32_t h = kuvstr_hash(s, len);
  if (kuv_StringObj *ts = lookup(L->shared->strings, s, len, h)) return ts;
  kuv_StringObj *ts = kuvstr_new(L, s, len);
  ts->hash = h;
  link(L, ts);
  return ts;
}

namespace {

// kuvstr_push of a short string that is in neither slot of its pair.
[[gnu::noinline]] kuv_StringObj *pushmissed(kuv_State *L, const char *s, size_t len,
                                           kuv_StringObj **pair, uint64_t a, uint64_t b) {
  // A text that is already a table key (or a constant) is that interned string: no new
  // object, and lookups with it compare addresses.
  uint32_t hash = kuvstr_hashshort(s, len);
  kuv_StringObj *ts = find(L->shared->strings, len, hash,
                           [&](const kuv_StringObj *t) { return sameshort(t, a, b, len); });
  if (ts == nullptr) {
    ts = kuvstr_new(L, s, len);
    ts->hash = hash;
    ts->flags = KUV_STR_HASHED;
  }
  ts->flags |= KUV_STR_RECENT;
  pair[1] = pair[0];
  pair[0] = ts;
  return ts;
}

}  // namespace

kuv_StringObj *kuvstr_push(kuv_State *L, const char *s, size_t len) {
  if (len > KUV_RECENT_MAXLEN) return kuvstr_new(L, s, len);
  static_assert(KUV_RECENT_MAXLEN <= 16, "two words cover the string");
  uint64_t a, b;
  shortwords(s, len, &a, &b);
  kuv_StringObj **pair = recentpair(L->shared->strings, a, b, len);
  if (sameshort(pair[0], a, b, len)) return pair[0];
  if (sameshort(pair[1], a, b, len)) return pair[1];
  return pushmissed(L, s, len, pair, a, b);
}

void kuvstr_forgetslow(kuv_State *L, kuv_StringObj *ts) {
  uint64_t a, b;
  shortwords(ts->chars(), ts->len, &a, &b);
  kuv_StringObj **pair = recentpair(L->shared->strings, a, b, ts->len);
  if (pair[0] == ts) pair[0] = nullptr;
  if (pair[1] == ts) pair[1] = nullptr;
}

kuv_StringObj *kuvstr_canonical(kuv_State *L, kuv_StringObj *ts) {
  if (kuvstr_isinterned(ts)) return ts;
  uint32_t h = kuvstr_hashof(ts);
  if (kuv_StringObj *found = lookup(L->shared->strings, ts->chars(), ts->len, h)) return found;
  if (ts->flags & KUV_STR_BUFFERED) {
    // Interned strings keep their bytes in their record: the key is a copy.
    kuv_StringObj *key = kuvstr_new(L, ts->chars(), ts->len);
    key->hash = h;
    link(L, key);
    return key;
  }
  link(L, ts);
  return ts;
}

void kuvstr_freeall(kuv_State *L) {
  kuv_StringTable &tb = L->shared->strings;
  kuvmem_freevector(L, tb.buckets, tb.nbuckets);
  tb.buckets = nullptr;
  tb.nbuckets = 0;
}

kuv_UserdataObj *kuvudata_new(kuv_State *L, size_t size) {
  if (size >= KUV_MAX_BLOCK - sizeof(kuv_UserdataObj)) kuvmem_alloc(L, KUV_MAX_BLOCK);
  kuv_UserdataObj *u = static_cast<kuv_UserdataObj *>(kuvmem_allocobject(L, kuvudata_size(size)));
  u->tag = KUV_TYPE_USERDATA;
  u->mark = KUV_MARK_FINALIZE;
  u->len = size;
  u->metatable = kuv_defaultmeta(L);
  u->next = L->shared->userdata;
  L->shared->userdata = u;
  return u;
}
