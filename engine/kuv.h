// kuv.h: the embedding interface of the Kuv engine; native code reads and changes engine
// values only through the value stack of a kuv_State.
#ifndef KUV_H
#define KUV_H

#include <cstdarg>
#include <cstddef>

#define KUV_VERSION "Kuv 5.0.2"

struct kuv_State;

typedef double kuv_Num;

// A script-callable native function: arguments at indices 1..kuv_topindex, pushes its
// results and returns how many it pushed.
typedef int (*kuv_NativeFunc)(kuv_State *L);

// Returns the next block of a chunk and its size in *size; NULL or size 0 ends the chunk.
typedef const char *(*kuv_ChunkReader)(kuv_State *L, void *data, size_t *size);

// Receives the bytes of a precompiled chunk; the result is not used.
typedef int (*kuv_ChunkWriter)(kuv_State *L, const void *p, size_t size, void *data);

// Type tags.
enum {
  KUV_TYPE_NONE = -1,
  KUV_TYPE_NIL = 0,
  KUV_TYPE_BOOLEAN = 1,
  KUV_TYPE_POINTER = 2,
  KUV_TYPE_NUMBER = 3,
  KUV_TYPE_STRING = 4,
  KUV_TYPE_TABLE = 5,
  KUV_TYPE_FUNCTION = 6,
  KUV_TYPE_USERDATA = 7,
  KUV_TYPE_THREAD = 8
};

// Status codes of the protected operations.
enum {
  KUV_STATUS_OK = 0,
  KUV_STATUS_RUNTIME = 1,
  KUV_STATUS_FILE = 2,
  KUV_STATUS_SYNTAX = 3,
  KUV_STATUS_MEMORY = 4,
  KUV_STATUS_HANDLER = 5
};

#define KUV_ALL_RESULTS (-1)
#define KUV_REGISTRY_SLOT (-10000)
#define KUV_GLOBALS_SLOT (-10001)
#define kuv_upvalueslot(i) (KUV_GLOBALS_SLOT - (i))

// Hook events and masks.
enum {
  KUV_EVENT_CALL = 0,
  KUV_EVENT_RETURN = 1,
  KUV_EVENT_LINE = 2,
  KUV_EVENT_COUNT = 3,
  KUV_EVENT_TAILRETURN = 4
};
enum { KUV_ON_CALL = 1, KUV_ON_RETURN = 2, KUV_ON_LINE = 4, KUV_ON_COUNT = 8 };

#define KUV_SHORTSRC_SIZE 60

// The debug record filled by kuv_getinfo and handed to hooks.
struct kuv_DebugInfo {
  int event;
  const char *name;      // a name for the function, or NULL
  const char *namewhat;  // "global", "local", "method", "field" or ""
  const char *what;      // "Kuv", "C", "main" or "tail"
  const char *source;
  int currentline;
  int nups;
  int linedefined;
  char short_src[KUV_SHORTSRC_SIZE];
  int recordindex;  // private: which call record the level is (0: a lost tail call)
};

typedef void (*kuv_HookFunc)(kuv_State *L, kuv_DebugInfo *ar);

// State.
kuv_State *kuv_openstate(void);
void kuv_closestate(kuv_State *L);
kuv_State *kuv_pushnewthread(kuv_State *L);

// Stack manipulation.
int kuv_topindex(kuv_State *L);
void kuv_settopindex(kuv_State *L, int idx);
void kuv_removeslot(kuv_State *L, int idx);
void kuv_insertslot(kuv_State *L, int idx);
void kuv_replaceslot(kuv_State *L, int idx);
void kuv_pushcopy(kuv_State *L, int idx);
int kuv_growstack(kuv_State *L, int n);
void kuv_movevalues(kuv_State *from, kuv_State *to, int n);

// Access (tolerant).
int kuv_typeat(kuv_State *L, int idx);
const char *kuv_nameoftype(kuv_State *L, int tag);
int kuv_isnativefunc(kuv_State *L, int idx);
int kuv_isnumeric(kuv_State *L, int idx);
int kuv_isstringornumber(kuv_State *L, int idx);
int kuv_isanyuserdata(kuv_State *L, int idx);
int kuv_rawsame(kuv_State *L, int i, int j);
int kuv_valueequal(kuv_State *L, int i, int j);
int kuv_isless(kuv_State *L, int i, int j);
kuv_Num kuv_tonumber(kuv_State *L, int idx);
int kuv_truthof(kuv_State *L, int idx);
const char *kuv_tostring(kuv_State *L, int idx);
size_t kuv_stringlength(kuv_State *L, int idx);
void *kuv_userdatablock(kuv_State *L, int idx);
kuv_State *kuv_threadat(kuv_State *L, int idx);
const void *kuv_pointerof(kuv_State *L, int idx);

// Push.
void kuv_pushnil(kuv_State *L);
void kuv_pushnumber(kuv_State *L, kuv_Num n);
void kuv_pushbool(kuv_State *L, int b);
void kuv_pushpointer(kuv_State *L, void *p);
void kuv_pushbytes(kuv_State *L, const char *s, size_t len);
void kuv_pushcstring(kuv_State *L, const char *s);
const char *kuv_pushformattedv(kuv_State *L, const char *fmt, va_list argp);
const char *kuv_pushformatted(kuv_State *L, const char *fmt, ...);
void kuv_pushnativeclosure(kuv_State *L, kuv_NativeFunc fn, int n);

// Get.
void kuv_gettable(kuv_State *L, int idx);
void kuv_rawfetch(kuv_State *L, int idx);
void kuv_rawfetchint(kuv_State *L, int idx, int n);
void kuv_pushemptytable(kuv_State *L);
int kuv_pushmetatable(kuv_State *L, int idx);
void kuv_pushfuncenv(kuv_State *L, int idx);

// Set.
void kuv_settable(kuv_State *L, int idx);
void kuv_rawstore(kuv_State *L, int idx);
void kuv_rawstoreint(kuv_State *L, int idx, int n);
int kuv_assignmetatable(kuv_State *L, int idx);
int kuv_assignfuncenv(kuv_State *L, int idx);

// Calls and chunks.
void kuv_callunprotected(kuv_State *L, int nargs, int nresults);
int kuv_callprotected(kuv_State *L, int nargs, int nresults, int handler);
int kuv_callnativeprotected(kuv_State *L, kuv_NativeFunc fn, void *ud);
int kuv_loadchunk(kuv_State *L, kuv_ChunkReader reader, void *data, const char *chunkname);
int kuv_dumpchunk(kuv_State *L, kuv_ChunkWriter writer, void *data);

// Coroutines.
int kuv_yieldthread(kuv_State *L, int nresults);
int kuv_resumethread(kuv_State *L, int nargs);

// Collector.
int kuv_gclimit(kuv_State *L);
int kuv_gcinuse(kuv_State *L);
void kuv_setgclimit(kuv_State *L, int kb);

// Miscellaneous.
[[noreturn]] void kuv_raiseerror(kuv_State *L);
int kuv_nextpair(kuv_State *L, int idx);
void kuv_joinvalues(kuv_State *L, int n);
void *kuv_pushnewuserdata(kuv_State *L, size_t size);
const char *kuv_pushupval(kuv_State *L, int funcindex, int n);
const char *kuv_assignupval(kuv_State *L, int funcindex, int n);

// Debug interface and hooks.
int kuv_installhook(kuv_State *L, kuv_HookFunc hook, int mask, int count);
kuv_HookFunc kuv_currenthook(kuv_State *L);
int kuv_currenthookmask(kuv_State *L);
int kuv_currenthookcount(kuv_State *L);
int kuv_stacklevel(kuv_State *L, int level, kuv_DebugInfo *ar);
int kuv_getinfo(kuv_State *L, const char *what, kuv_DebugInfo *ar);
const char *kuv_pushlocalvar(kuv_State *L, const kuv_DebugInfo *ar, int n);
const char *kuv_assignlocalvar(kuv_State *L, const kuv_DebugInfo *ar, int n);

// Macros without functions of their own.
#define kuv_pop(L, n) kuv_settopindex(L, -(n)-1)
#define kuv_pushnativefunc(L, f) kuv_pushnativeclosure(L, (f), 0)
#define kuv_pushglobal(L, s) (kuv_pushcstring(L, s), kuv_gettable(L, KUV_GLOBALS_SLOT))
#define kuv_assignglobal(L, s) \
  (kuv_pushcstring(L, s), kuv_insertslot(L, -2), kuv_settable(L, KUV_GLOBALS_SLOT))
#define kuv_registernative(L, s, f) \
  (kuv_pushcstring(L, s), kuv_pushnativefunc(L, f), kuv_settable(L, KUV_GLOBALS_SLOT))

#endif
