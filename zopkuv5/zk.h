// The binding core shared by every binding module: element handles, the engine state carried by
// elements, script objects and classes, protected callback calls, running chunks with error
// reports, the globals switch of the openers and argument conversions.
#ifndef ZK_H
#define ZK_H

#include "kuv.h"
#include "zop.h"

// Handles.
void zk_pushzhandle(kuv_State* L, Zhandle* element);
inline void zk_pushhandle(kuv_State* L, Zhandle* element) { zk_pushzhandle(L, element); }
Zhandle* zk_checkzhandle(kuv_State* L, int n);
Zhandle* zk_optzhandle(kuv_State* L, int n);
// Whether the value at idx is a handle of a live element (no error).
Zhandle* zk_tozhandle(kuv_State* L, int idx);
// A new array of getn(t) + 1 element pointers ending with NULL; the caller frees it (delete[]).
Zhandle** zk_zhandlevectorfromtable(kuv_State* L, int n);

// State carried by elements.
Zhandle* zk_plugstate(kuv_State* L, Zhandle* element);
kuv_State* zk_getstate(Zhandle* element);
// The interpreter's main state (the one recorded at opening), or NULL before it.
kuv_State* zk_mainstate();
void zk_setmainstate(kuv_State* L);

// Script objects.
void zk_pushobject(kuv_State* L, Zhandle* element);

// Protected callback calls.
int zk_pcall(kuv_State* L, int nargs, int nresults);
int zk_popcallbackresult(kuv_State* L);

// Running chunks.
int zk_docall(kuv_State* L, int nargs, int discard);
int zk_dochunk(kuv_State* L, int loadstatus);
int zk_report(kuv_State* L, int status);
// Holds back address space for reporting a memory error, and gives it back (zk_report does for
// status KUV_STATUS_MEMORY).
void zk_holdreserve();
void zk_releasereserve();
void zk_errormessage(kuv_State* L, const char* text);
int zk_dofile(kuv_State* L, const char* filename);
int zk_dostring(kuv_State* L, const char* text, const char* chunkname);

// Errors raised where the toolkit's loop frames lie between the script and the raise (the idle
// function) are kept here and raised again once the toolkit call has returned.
void zk_deferpendingerror(kuv_State* L);
void zk_raisepending(kuv_State* L);
// Whether an error is kept (and drops it when clear is set).
int zk_haspendingerror(kuv_State* L, int clear);

// Opening bindings.
void zk_changeenv(kuv_State* L);
void zk_restoreenv(kuv_State* L);
// Runs an embedded chunk by nick ("zopkuv", "button", ...) under "../obj/zopkuv5/<nick>.lo".
int zk_runembedded(kuv_State* L, const char* nick);

// Argument conversions.
const char* zk_optstring(kuv_State* L, int n, const char* def);
void zk_pushstringornil(kuv_State* L, const char* text);
char* zk_strdup(const char* text);
// New arrays (delete[]); *count receives the table's getn.
char** zk_stringvectorfromtable(kuv_State* L, int n, int* count);
int* zk_intvectorfromtable(kuv_State* L, int n, int* count);
void zk_freestringvector(char** vector, int count);

// The idle trampoline and zop.SetIdle.
int zk_idletrampoline(Zhandle*);
int zk_setidle(kuv_State* L);
// zop.Scanf: the data-entry dialog of a printf-like format.
int zk_scanf(kuv_State* L);

// Class functions of the zop table.
int zk_zopSetTable(kuv_State* L);
int zk_zopGetTable(kuv_State* L);
int zk_zopkuvNewClass(kuv_State* L);
int zk_zopkuvSetClass(kuv_State* L);
int zk_zopkuvSetMethod(kuv_State* L);
int zk_zopkuvClass(kuv_State* L);
int zk_zopkuvCompareZhandle(kuv_State* L);

// Openers.
int zk_open(kuv_State* L);
int zk_keyopen(kuv_State* L);
// The element-binding openers, in zk_open's order.
void zk_openelements(kuv_State* L);
// Registers the trampolines of one element kind under "<nick>_<callback>".
void zk_registertrampolines(const char* nick);

#endif
