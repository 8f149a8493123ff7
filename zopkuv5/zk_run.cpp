// Running script code from the binding: protected callback calls with zop._ERRORMESSAGE, chunks
// with the traceback handler and their error reports, deferred errors, the globals switch of the
// openers, embedded chunks, the idle function and the argument conversions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kuvaux.h"
#include "zk.h"
#include "zk_chunks.h"

namespace {
constexpr const char* kPendingKey = "zopkuv pending error";

// Pushes zop[field] (nil when zop is no table).
void pushzopfield(kuv_State* L, const char* field) {
  kuv_pushcstring(L, "zop");
  kuv_gettable(L, KUV_GLOBALS_SLOT);
  if (kuv_typeat(L, -1) != KUV_TYPE_TABLE) {
    kuv_pop(L, 1);
    kuv_pushnil(L);
    return;
  }
  kuv_pushcstring(L, field);
  kuv_gettable(L, -2);
  kuv_removeslot(L, -2);
}

// Calls the function below nargs values protected with the handler fetched by pushhandler.
int callwithhandler(kuv_State* L, int nargs, int nresults, bool rawtraceback) {
  int base = kuv_topindex(L) - nargs;  // the function's slot
  if (rawtraceback) {
    kuv_pushcstring(L, "_TRACEBACK");
    kuv_rawfetch(L, KUV_GLOBALS_SLOT);
  } else {
    pushzopfield(L, "_ERRORMESSAGE");
  }
  kuv_insertslot(L, base);
  int status = kuv_callprotected(L, nargs, nresults, base);
  kuv_removeslot(L, base);
  return status;
}

const char* errortext(kuv_State* L, int idx) {
  const char* text = kuv_typeat(L, idx) == KUV_TYPE_STRING || kuv_typeat(L, idx) == KUV_TYPE_NUMBER
                         ? kuv_tostring(L, idx)
                         : nullptr;
  return text ? text : "(error with no message)";
}
}  // namespace

int zk_pcall(kuv_State* L, int nargs, int nresults) {
  int status = callwithhandler(L, nargs, nresults, false);
  // zop._ERRORMESSAGE never sees a memory error: its message goes to standard error rather than
  // nowhere. (A failing or missing display loses its error by design.)
  if (status == KUV_STATUS_MEMORY) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", errortext(L, -1));
    std::fflush(stderr);
  }
  return status;
}

int zk_popcallbackresult(kuv_State* L) {
  int code = kuv_typeat(L, -1) == KUV_TYPE_NIL ? ZOP_DEFAULT : kuvL_numtoint(kuv_tonumber(L, -1));
  kuv_pop(L, 1);
  return code;
}

int zk_docall(kuv_State* L, int nargs, int discard) {
  return callwithhandler(L, nargs, discard ? 0 : KUV_ALL_RESULTS, true);
}

int zk_dochunk(kuv_State* L, int loadstatus) {
  int status = loadstatus;
  if (status == 0) status = zk_docall(L, 0, 1);
  return zk_report(L, status);
}

namespace {
// Address space held back from the start for the report of running out of memory: given back
// then, so that the report's dialog (and the font set-up its first text needs) can still be
// made. Never touched, so it costs no resident memory.
constexpr size_t kReserveBytes = size_t{32} << 20;
void*& reserveBlock() {
  static void* block = nullptr;
  return block;
}
}  // namespace

void zk_holdreserve() {
  if (!reserveBlock()) reserveBlock() = std::malloc(kReserveBytes);
}

void zk_releasereserve() {
  std::free(reserveBlock());
  reserveBlock() = nullptr;
}

int zk_report(kuv_State* L, int status) {
  if (status == KUV_STATUS_MEMORY) zk_releasereserve();
  if (status != 0) {
    std::string text = errortext(L, -1);
    kuv_pop(L, 1);
    zk_errormessage(L, text.c_str());
  }
  return status;
}

void zk_errormessage(kuv_State* L, const char* text) {
  pushzopfield(L, "_ERRORMESSAGE");
  if (kuv_typeat(L, -1) == KUV_TYPE_NIL) {
    kuv_pop(L, 1);
    std::fflush(stdout);
    std::printf("%s\n", text);
    std::fflush(stdout);
    return;
  }
  kuv_pushcstring(L, text);
  // A display that fails (as when memory runs out again while it builds its dialog) still lets
  // the message reach standard error before its own error goes on.
  if (kuv_callprotected(L, 1, 0, 0) != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    kuv_raiseerror(L);
  }
}

int zk_dofile(kuv_State* L, const char* filename) {
  return zk_dochunk(L, kuvL_loadscriptfile(L, filename));
}

int zk_dostring(kuv_State* L, const char* text, const char* chunkname) {
  return zk_dochunk(L, kuvL_loadchunkbuffer(L, text, std::strlen(text), chunkname));
}

void zk_deferpendingerror(kuv_State* L) {
  kuv_pushcstring(L, kPendingKey);
  kuv_insertslot(L, -2);
  kuv_rawstore(L, KUV_REGISTRY_SLOT);
}

int zk_haspendingerror(kuv_State* L, int clear) {
  kuv_pushcstring(L, kPendingKey);
  kuv_rawfetch(L, KUV_REGISTRY_SLOT);
  int pending = kuv_typeat(L, -1) != KUV_TYPE_NIL;
  kuv_pop(L, 1);
  if (pending && clear) {
    kuv_pushcstring(L, kPendingKey);
    kuv_pushnil(L);
    kuv_rawstore(L, KUV_REGISTRY_SLOT);
  }
  return pending;
}

void zk_raisepending(kuv_State* L) {
  if (!zk_haspendingerror(L, 0)) return;
  kuv_pushcstring(L, kPendingKey);
  kuv_rawfetch(L, KUV_REGISTRY_SLOT);
  zk_haspendingerror(L, 1);
  kuv_raiseerror(L);
}

void zk_changeenv(kuv_State* L) {
  kuv_pushcopy(L, KUV_GLOBALS_SLOT);
  kuv_pushcstring(L, "zop");
  kuv_gettable(L, KUV_GLOBALS_SLOT);
  kuv_replaceslot(L, KUV_GLOBALS_SLOT);
}

void zk_restoreenv(kuv_State* L) { kuv_replaceslot(L, KUV_GLOBALS_SLOT); }

int zk_runchunk(kuv_State* L, const ZkChunk* chunk, const char* library) {
  if (!chunk) return KUV_STATUS_FILE;
  std::string name = std::string("../obj/") + library + "/" + chunk->nick + ".lo";
  return kuvL_runchunkbuffer(L, reinterpret_cast<const char*>(chunk->data), chunk->size,
                             name.c_str());
}

int zk_runembedded(kuv_State* L, const char* nick) {
  return zk_runchunk(L, zk_findchunk(nick), "zopkuv5");
}

const char* zk_optstring(kuv_State* L, int n, const char* def) {
  int type = kuv_typeat(L, n);
  if (type == KUV_TYPE_NONE || type == KUV_TYPE_NIL) return def;
  return kuvL_check_string(L, n, nullptr);
}

void zk_pushstringornil(kuv_State* L, const char* text) {
  if (text)
    kuv_pushcstring(L, text);
  else
    kuv_pushnil(L);
}

char* zk_strdup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[n];
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

char** zk_stringvectorfromtable(kuv_State* L, int n, int* count) {
  kuvL_check_valuetype(L, n, KUV_TYPE_TABLE);
  int size = kuvL_getn(L, n);
  if (size < 0) size = 0;
  auto** vector = new char*[size > 0 ? size : 1];
  for (int i = 0; i < size; i++) {
    kuv_pushnumber(L, i + 1);
    kuv_gettable(L, n);
    const char* text = kuv_tostring(L, -1);
    vector[i] = zk_strdup(text ? text : "");
    kuv_pop(L, 1);
  }
  *count = size;
  return vector;
}

void zk_freestringvector(char** vector, int count) {
  if (!vector) return;
  for (int i = 0; i < count; i++) delete[] vector[i];
  delete[] vector;
}

int* zk_intvectorfromtable(kuv_State* L, int n, int* count) {
  kuvL_check_valuetype(L, n, KUV_TYPE_TABLE);
  int size = kuvL_getn(L, n);
  if (size < 0) size = 0;
  int* vector = new int[size > 0 ? size : 1];
  for (int i = 0; i < size; i++) {
    kuv_pushnumber(L, i + 1);
    kuv_gettable(L, n);
    vector[i] = kuvL_numtoint(kuv_tonumber(L, -1));
    kuv_pop(L, 1);
  }
  *count = size;
  return vector;
}

// The idle function runs inside the toolkit's loop: an error it raises is kept and the loop is
// ended, so the toolkit unwinds its own loop state; the script call that ran the loop raises it.
int zk_idletrampoline(Zhandle*) {
  auto* L = static_cast<kuv_State*>(static_cast<void*>(ZopGetGlobal("_ZOP_KUV_DEFAULT_STATE")));
  if (!L) return ZOP_DEFAULT;
  if (zk_haspendingerror(L, 0)) return ZOP_CLOSE;
  kuv_growstack(L, 4);
  kuv_pushcstring(L, "_ZOP_KUV_IDLE_FUNC_");
  kuv_gettable(L, KUV_GLOBALS_SLOT);
  if (kuv_callprotected(L, 0, 1, 0) != 0) {
    zk_deferpendingerror(L);
    return ZOP_CLOSE;
  }
  int code = kuv_typeat(L, -1) == KUV_TYPE_NUMBER ? kuvL_numtoint(kuv_tonumber(L, -1)) : 0;
  kuv_pop(L, 1);
  return code;
}

int zk_setidle(kuv_State* L) {
  if (kuv_typeat(L, 1) != KUV_TYPE_NIL && kuv_typeat(L, 1) != KUV_TYPE_NONE) {
    kuv_pushcstring(L, "_ZOP_KUV_IDLE_FUNC_");
    kuv_pushcopy(L, 1);
    kuv_settable(L, KUV_GLOBALS_SLOT);
    ZopSetFunction("zop-idle", zk_idletrampoline);
  } else {
    ZopSetFunction("zop-idle", nullptr);
  }
  return 0;
}
