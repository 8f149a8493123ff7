// kobject.h: the tagged value and the layouts of every collectable object of the engine.
#ifndef KUV_KOBJECT_H
#define KUV_KOBJECT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kuv.h"
#include "opcodes.h"

// Internal tags beyond the public ones.
enum {
  KUV_TYPE_PROTO = 9,
  KUV_TYPE_UPVAL = 10,
  KUV_TYPE_DEADKEY = -1  // only as a hash key: entry cleared by the collector
};

// Mark-byte bits.
enum : uint8_t {
  KUV_MARK_REACHED = 1,
  KUV_MARK_FINALIZE = 2,  // userdata: finaliser not run yet
  KUV_MARK_WEAKKEY = 2,   // table: traversed as weak-keyed
  KUV_MARK_WEAKVAL = 4,   // table: traversed as weak-valued
  KUV_MARK_FIXED = 16
};

// Header first in every collectable object.
struct kuv_Object {
  // Declared so that the compilers place a derived object's first fields in the padding
  // after mark (trivial all the same: objects are made by the allocation routine).
  kuv_Object() = default;
  kuv_Object *next;
  uint8_t tag;
  uint8_t mark;
};

inline bool kuv_ismarked(const kuv_Object *o) {
  return (o->mark & (KUV_MARK_REACHED | KUV_MARK_FIXED)) != 0;
}

struct kuv_StringObj;
struct kuv_TableObj;
struct kuv_ClosureObj;
struct kuv_UserdataObj;
struct kuv_FuncProto;
struct kuv_UpvalueCell;

struct kuv_TaggedValue {
  int tag;
  union {
    kuv_Object *obj;
    void *ptr;
    kuv_Num num;
    int b;
  } v;
};

inline bool kuv_iscollectable(const kuv_TaggedValue *o) { return o->tag >= KUV_TYPE_STRING; }
inline bool kuv_isnil(const kuv_TaggedValue *o) { return o->tag == KUV_TYPE_NIL; }
inline bool kuv_isnumber(const kuv_TaggedValue *o) { return o->tag == KUV_TYPE_NUMBER; }
inline bool kuv_isstring(const kuv_TaggedValue *o) { return o->tag == KUV_TYPE_STRING; }
inline bool kuv_istable(const kuv_TaggedValue *o) { return o->tag == KUV_TYPE_TABLE; }
inline bool kuv_isfunction(const kuv_TaggedValue *o) { return o->tag == KUV_TYPE_FUNCTION; }
// nil and false are false; everything else is true.
inline bool kuv_isfalse(const kuv_TaggedValue *o) {
  return o->tag == KUV_TYPE_NIL || (o->tag == KUV_TYPE_BOOLEAN && o->v.b == 0);
}

inline void kuv_setnil(kuv_TaggedValue *o) { o->tag = KUV_TYPE_NIL; }
inline void kuv_setnum(kuv_TaggedValue *o, kuv_Num n) {
  o->tag = KUV_TYPE_NUMBER;
  o->v.num = n;
}
inline void kuv_setbool(kuv_TaggedValue *o, int b) {
  o->tag = KUV_TYPE_BOOLEAN;
  o->v.b = b;
}
inline void kuv_setptr(kuv_TaggedValue *o, void *p) {
  o->tag = KUV_TYPE_POINTER;
  o->v.ptr = p;
}
inline void kuv_setobj(kuv_TaggedValue *o, kuv_Object *obj, int tag) {
  o->tag = tag;
  o->v.obj = obj;
}
template <class T>
inline void kuv_setobjt(kuv_TaggedValue *o, T *obj) {
  o->tag = obj->tag;
  o->v.obj = obj;
}

// String flags.
enum : uint8_t {
  KUV_STR_INTERNED = 1,  // in the string table: the one object with its bytes
  KUV_STR_HASHED = 2,    // hash is valid (always so when interned)
  KUV_STR_BUFFERED = 4,  // the bytes are the start of a kuv_StringBuf (never interned)
  KUV_STR_RECENT = 8     // has been in the recent-string cache (see kuvstr_forget)
};

// Bytes shared by the strings that a run of appends has made: each such string is a prefix
// of them. The string whose length is used may be extended in place (its terminator is then
// overwritten; used == cap once a string's bytes have been handed out as a C string). Bytes
// before used never change.
struct kuv_StringBuf {
  uint32_t refs;  // strings that point here
  uint32_t used;
  uint32_t cap;   // bytes after the header
  uint32_t pad;
  char *bytes() { return reinterpret_cast<char *>(this + 1); }
};

// A string; the bytes and a trailing zero follow the record's 20 bytes. Strings made at run
// time start loose (not in the string table) and are interned when they first become a table
// key, so that temporaries never touch the table; equal texts compare equal either way.
// A buffered string's record is KUV_STRING_BUFFERED bytes, the buffer's address at offset 24.
struct kuv_StringObj : kuv_Object {
  uint8_t reserved;  // 1..21 for reserved words, else 0
  uint8_t flags;
  uint32_t hash;
  uint32_t len;  // blocks stay below 4 GB
  kuv_StringBuf *&buffer() {
    return *reinterpret_cast<kuv_StringBuf **>(reinterpret_cast<char *>(this) + 24);
  }
  kuv_StringBuf *buffer() const {
    return *reinterpret_cast<kuv_StringBuf *const *>(reinterpret_cast<const char *>(this) + 24);
  }
  // The bytes of a string known not to be buffered (interned strings never are).
  char *plainchars() { return reinterpret_cast<char *>(this) + 20; }
  const char *plainchars() const { return reinterpret_cast<const char *>(this) + 20; }
  char *chars() {
    return flags & KUV_STR_BUFFERED ? buffer()->bytes() : reinterpret_cast<char *>(this) + 20;
  }
  const char *chars() const {
    return flags & KUV_STR_BUFFERED ? buffer()->bytes() : reinterpret_cast<const char *>(this) + 20;
  }
};
inline constexpr size_t KUV_STRING_HEADER = 20;
inline constexpr size_t KUV_STRING_BUFFERED = 32;
static_assert(sizeof(kuv_StringObj) == 24, "the text starts in the record's tail padding");

constexpr uint32_t kuvstr_hash(const char *s, size_t len) {
  uint32_t h = static_cast<uint32_t>(len);
  size_t step = (len >> 5) + 1;
  for (size_t i = len; i >= step; i -= step)
    h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(s[i - 1]));
  return h;
}
// The same hash of at most 16 bytes, every byte mixed in without the loop's counting.
inline uint32_t kuvstr_hashshort(const char *s, size_t len) {
  uint32_t h = static_cast<uint32_t>(len);
  auto mix = [&](size_t i) { h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(s[i])); };
  switch (len) {
    case 16: mix(15); [[fallthrough]];
    case 15: mix(14); [[fallthrough]];
    case 14: mix(13); [[fallthrough]];
    case 13: mix(12); [[fallthrough]];
    case 12: mix(11); [[fallthrough]];
    case 11: mix(10); [[fallthrough]];
    case 10: mix(9); [[fallthrough]];
    case 9: mix(8); [[fallthrough]];
    case 8: mix(7); [[fallthrough]];
    case 7: mix(6); [[fallthrough]];
    case 6: mix(5); [[fallthrough]];
    case 5: mix(4); [[fallthrough]];
    case 4: mix(3); [[fallthrough]];
    case 3: mix(2); [[fallthrough]];
    case 2: mix(1); [[fallthrough]];
    case 1: mix(0); [[fallthrough]];
    default: break;
  }
  return h;
}
inline uint32_t kuvstr_hashof(kuv_StringObj *s) {
  if (!(s->flags & KUV_STR_HASHED)) {
    s->hash = kuvstr_hash(s->chars(), s->len);
    s->flags |= KUV_STR_HASHED;
  }
  return s->hash;
}
inline bool kuvstr_isinterned(const kuv_StringObj *s) { return (s->flags & KUV_STR_INTERNED) != 0; }

// Two strings are equal when they are the same object, or when one is loose and the bytes
// agree; two interned strings are equal only when they are the same object.
inline bool kuvstr_equal(const kuv_StringObj *a, const kuv_StringObj *b) {
  if (a == b) return true;
  if (a->flags & b->flags & KUV_STR_INTERNED) return false;
  if (a->len != b->len) return false;
  if ((a->flags & b->flags & KUV_STR_HASHED) && a->hash != b->hash) return false;
  return std::memcmp(a->chars(), b->chars(), a->len) == 0;
}

// Raw equality: no metamethods.
inline bool kuv_rawequal(const kuv_TaggedValue *a, const kuv_TaggedValue *b) {
  if (a->tag != b->tag) return false;
  switch (a->tag) {
    case KUV_TYPE_NIL:
      return true;
    case KUV_TYPE_NUMBER:
      return a->v.num == b->v.num;
    case KUV_TYPE_BOOLEAN:
      return a->v.b == b->v.b;
    case KUV_TYPE_POINTER:
      return a->v.ptr == b->v.ptr;
    case KUV_TYPE_STRING:
      return kuvstr_equal(static_cast<const kuv_StringObj *>(a->v.obj),
                          static_cast<const kuv_StringObj *>(b->v.obj));
    default:
      return a->v.obj == b->v.obj;
  }
}

// Full userdata; the block follows the record, aligned for a double.
struct alignas(16) kuv_UserdataObj : kuv_Object {
  kuv_TableObj *metatable;
  size_t len;
  void *block() { return reinterpret_cast<char *>(this) + sizeof(kuv_UserdataObj); }
};

struct kuv_HashNode {
  kuv_TaggedValue key;
  kuv_TaggedValue val;
  kuv_HashNode *next;
};

struct kuv_TableObj : kuv_Object {
  uint16_t nometa;    // bit e: metamethod event e known absent; KUV_NOMETA_PROTECTED: "__metatable"
  uint32_t hashmask;  // the hash-part size less one: a key's main position is its hash AND this
  kuv_TableObj *metatable;
  kuv_TaggedValue *array;
  kuv_HashNode *hash;
  kuv_HashNode *lastfree;
  kuv_Object *graylink;
  int arraysize;
  uint8_t loghash;  // log2 of the hash-part size
};
static_assert(sizeof(kuv_TableObj) == 64, "a table record fills one pool class");

// A table's nometa bit for a known absent "__metatable" field (above the events' bits).
inline constexpr unsigned KUV_NOMETA_PROTECTED = 1u << 15;

inline int kuv_hashsize(const kuv_TableObj *t) { return 1 << t->loghash; }

struct kuv_LocalVar {
  kuv_StringObj *name;
  int startpc;  // first pc where active
  int endpc;    // first pc where no longer active
};

// Every count is the allocated length of its array (the collector frees by it): a compiler
// that grows an array updates the count with it; the shrink at the end of a function sets both.
struct kuv_FuncProto : kuv_Object {
  kuv_TaggedValue *consts;
  kuv_Instruction *code;
  kuv_FuncProto **protos;
  int *lines;
  kuv_LocalVar *locals;
  kuv_StringObj **upvalnames;
  kuv_StringObj *source;
  int nupvalnames;
  int nconsts;
  int ncode;
  int nlines;
  int nprotos;
  int nlocals;
  int linedefined;
  kuv_Object *graylink;
  uint8_t nupvals;
  uint8_t nparams;
  uint8_t vararg;
  uint8_t maxstack;
};

struct kuv_UpvalueCell : kuv_Object {
  kuv_TaggedValue *v;  // a stack slot while open, &own once closed
  kuv_TaggedValue own;
};

struct kuv_ClosureObj : kuv_Object {
  uint8_t isnative;
  uint8_t nupvals;
  kuv_Object *graylink;
};

struct kuv_NativeClosure : kuv_ClosureObj {
  kuv_NativeFunc fn;
  kuv_TaggedValue *upvals() {
    return reinterpret_cast<kuv_TaggedValue *>(reinterpret_cast<char *>(this) +
                                               sizeof(kuv_NativeClosure));
  }
};

struct kuv_ScriptClosure : kuv_ClosureObj {
  kuv_FuncProto *proto;
  kuv_TaggedValue env;
  kuv_UpvalueCell **cells() {
    return reinterpret_cast<kuv_UpvalueCell **>(reinterpret_cast<char *>(this) +
                                                sizeof(kuv_ScriptClosure));
  }
};

inline size_t kuv_sizenativeclosure(int n) {
  return sizeof(kuv_NativeClosure) + sizeof(kuv_TaggedValue) * static_cast<size_t>(n);
}
inline size_t kuv_sizescriptclosure(int n) {
  return sizeof(kuv_ScriptClosure) + sizeof(kuv_UpvalueCell *) * static_cast<size_t>(n);
}
inline kuv_NativeClosure *kuv_asnative(kuv_ClosureObj *c) {
  return static_cast<kuv_NativeClosure *>(c);
}
inline kuv_ScriptClosure *kuv_asscript(kuv_ClosureObj *c) {
  return static_cast<kuv_ScriptClosure *>(c);
}

inline kuv_StringObj *kuv_strval(const kuv_TaggedValue *o) {
  return static_cast<kuv_StringObj *>(o->v.obj);
}
inline kuv_TableObj *kuv_tabval(const kuv_TaggedValue *o) {
  return static_cast<kuv_TableObj *>(o->v.obj);
}
inline kuv_ClosureObj *kuv_clval(const kuv_TaggedValue *o) {
  return static_cast<kuv_ClosureObj *>(o->v.obj);
}
inline kuv_UserdataObj *kuv_udval(const kuv_TaggedValue *o) {
  return static_cast<kuv_UserdataObj *>(o->v.obj);
}
inline const char *kuv_svalue(const kuv_TaggedValue *o) { return kuv_strval(o)->chars(); }
inline bool kuv_isscriptfunc(const kuv_TaggedValue *o) {
  return o->tag == KUV_TYPE_FUNCTION && !kuv_clval(o)->isnative;
}

// The read-only nil that lookups return when they find nothing.
extern const kuv_TaggedValue kuv_nilobject;

// Type names by tag 0..8.
extern const char *const kuv_typenames[9];

#endif
