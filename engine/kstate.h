// kstate.h: the per-thread state, its call records, the state shared by all threads of one
// interpreter and the error-recovery record of a protected run.
#ifndef KUV_KSTATE_H
#define KUV_KSTATE_H

#include <cstddef>
#include <cstdint>

#include "kobject.h"

// Call-record state bits.
enum {
  KUV_CI_NATIVE = 1,
  KUV_CI_ACTIVE = 2,   // script frame active in the virtual machine
  KUV_CI_CALLING = 4,  // calling a script function through the machine
  KUV_CI_SAVEDPC = 8,
  KUV_CI_YIELDED = 16
};

struct kuv_CallRecord {
  kuv_TaggedValue *base;
  kuv_TaggedValue *top;
  int state;
  const kuv_Instruction *savedpc;
  const kuv_Instruction *livepc;  // the machine's pc while KUV_CI_ACTIVE, stored at each fetch
  int tailcalls;
};

// A protected run; lives on the native stack. Errors travel as kuv_Thrown exceptions.
struct kuv_ErrorJump {
  kuv_ErrorJump *previous;
  int status;
};

// What a throw carries to the innermost protected run.
struct kuv_Thrown {
  int status;
};

// A growable byte buffer owned by a caller (lexer, chunk reader, concatenation).
struct kuv_Buffer {
  char *data;
  size_t size;
};

inline constexpr int KUV_NUM_EVENTS = 15;
enum kuv_Event {
  KUV_TM_INDEX,
  KUV_TM_NEWINDEX,
  KUV_TM_GC,
  KUV_TM_MODE,
  KUV_TM_EQ,
  KUV_TM_ADD,
  KUV_TM_SUB,
  KUV_TM_MUL,
  KUV_TM_DIV,
  KUV_TM_POW,
  KUV_TM_UNM,
  KUV_TM_LT,
  KUV_TM_LE,
  KUV_TM_CONCAT,
  KUV_TM_CALL
};

// Where the engine's objects live. Small ones come from slabs of one size class each; larger
// ones (all of them under AddressSanitizer) are blocks of their own on a doubly linked list.
// Either way every object can be visited in memory order.
inline constexpr size_t KUV_POOL_GRAIN = 16;
inline constexpr size_t KUV_POOL_CLASSES = 16;  // blocks up to 256 bytes
struct alignas(KUV_POOL_GRAIN) kuv_BigBlock {
  kuv_BigBlock *prev;
  kuv_BigBlock *next;
};
struct kuv_ObjectPool {
  void *free[KUV_POOL_CLASSES];
  char *slabs;                     // every slab, linked through its header
  char *bump[KUV_POOL_CLASSES];    // uncarved part of each class's newest slab
  char *bumpend[KUV_POOL_CLASSES];
  kuv_BigBlock big;                // list head of the separate blocks
  // Small blocks that are not objects (arrays and hash parts of tables, buffers): size
  // classes carved from slabs of their own, never walked, kept until the interpreter closes.
  void *blockfree[KUV_POOL_CLASSES];
  char *blockslabs;
  char *blockbump;
  char *blockbumpend;
  // Where slabs come from: chunks mapped from the system, carved into slabs and kept until the
  // interpreter closes; slabs that fall empty wait on the spare list for their next use.
  char *spareslabs;
  char *chunkbump;
  char *chunkend;
  char **chunks;
  size_t nchunks;
  size_t chunkcap;
};

// A link of a string chain (see kstring.h); 0 ends the chain.
using kuv_StringRef = uintptr_t;

// Recently pushed short strings, two to a pair of slots chosen by a hash of their bytes:
// pushing the same bytes again gives the same object without a new one or a table lookup. A
// string that the sweep frees leaves its slot; the rest stay across collections.
inline constexpr size_t KUV_RECENT_STRINGS = 8192;
inline constexpr size_t KUV_RECENT_MAXLEN = 16;

struct kuv_StringTable {
  kuv_StringRef *buckets;
  size_t count;
  size_t nbuckets;
  kuv_StringObj *recent[KUV_RECENT_STRINGS];
  kuv_StringObj *sizefield;  // the interned "n" of table sizes once looked up; emptied at sweeps
  kuv_HashNode *sizenode;    // the size table's node last read for a size; emptied at sweeps
};

struct kuv_SharedState {
  kuv_StringTable strings;
  kuv_Object *objects;    // every thread but the main one (other objects live in the pool)
  kuv_Object *userdata;   // every userdata
  kuv_Object *duelist;    // userdata whose finaliser is due
  kuv_Buffer buffer;      // concatenation buffer
  kuv_ObjectPool pool;
  size_t threshold;
  size_t inuse;
  kuv_NativeFunc panic;
  kuv_TaggedValue registry;
  kuv_TaggedValue defaultmeta;
  kuv_State *mainthread;
  int nestednative;       // resumes running inside one another, plus the native calls of the
                          // threads waiting in them: what the native stack holds below a thread
  kuv_HashNode emptynode;
  kuv_StringObj *events[KUV_NUM_EVENTS];
};

struct kuv_State : kuv_Object {
  kuv_TaggedValue *top;
  kuv_TaggedValue *base;
  kuv_SharedState *shared;
  kuv_CallRecord *ci;
  kuv_TaggedValue *stacklimit;
  kuv_TaggedValue *stack;
  int stacksize;
  kuv_CallRecord *ciend;
  kuv_CallRecord *cibase;
  uint16_t cisize;
  uint16_t nnative;
  uint8_t hookmask;
  uint8_t hooksallowed;
  uint8_t hooklinesinit;
  int basehookcount;
  int hookcounter;
  kuv_HookFunc hook;
  kuv_TaggedValue globals;
  kuv_Object *openupvals;
  kuv_Object *graylink;
  kuv_ErrorJump *errjump;
  ptrdiff_t errhandler;  // byte offset of the message handler from the stack start, 0: none
};

inline kuv_State *kuv_thval(const kuv_TaggedValue *o) { return static_cast<kuv_State *>(o->v.obj); }
inline kuv_TableObj *kuv_defaultmeta(kuv_State *L) { return kuv_tabval(&L->shared->defaultmeta); }
inline kuv_TableObj *kuv_registry(kuv_State *L) { return kuv_tabval(&L->shared->registry); }

// Stack sizes and limits.
inline constexpr int KUV_BASIC_STACK = 45;
inline constexpr int KUV_STACK_RESERVE = 5;
inline constexpr int KUV_BASIC_CI = 8;
inline constexpr int KUV_MAX_CALLS = 4096;
inline constexpr int KUV_MAX_NATIVE_CALLS = 200;
inline constexpr int KUV_MIN_NATIVE_SLOTS = 20;
inline constexpr int KUV_MAX_FRAME = 2048;

inline ptrdiff_t kuv_savestack(kuv_State *L, const kuv_TaggedValue *p) {
  return reinterpret_cast<const char *>(p) - reinterpret_cast<const char *>(L->stack);
}
inline kuv_TaggedValue *kuv_restorestack(kuv_State *L, ptrdiff_t n) {
  return reinterpret_cast<kuv_TaggedValue *>(reinterpret_cast<char *>(L->stack) + n);
}

// Grows the stack by n slots when the distance from top to the limit is n or less.
void kuvstate_growstack(kuv_State *L, int n);
inline void kuvstate_checkstack(kuv_State *L, int n) {
  if (L->stacklimit - L->top <= n) kuvstate_growstack(L, n);
}
void kuvstate_reallocstack(kuv_State *L, int newsize);
void kuvstate_reallocci(kuv_State *L, int newsize);

// New thread sharing L's shared state and globals; freeing one closes its upvalues first.
kuv_State *kuvstate_newthread(kuv_State *L);
void kuvstate_freethread(kuv_State *L, kuv_State *L1);

#endif
