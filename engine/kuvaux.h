// Auxiliary library: argument checks with uniform messages, errors with the script position,
// named userdata types, library registration, table sizes, a string builder, references and
// chunk loading from files and memory blocks. A thin layer over the embedding API.
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>

#include "kuv.h"

// Reference returned by kuvL_makeref for a nil value.
#define KUV_REF_NIL (-1)

// Size of the string builder's inline area and of the file reader's read area.
#define KUVL_BUFFERSIZE 512

// One entry of a library's function list; a list ends with an entry whose name is NULL.
struct kuvL_FuncEntry {
  const char *name;
  kuv_NativeFunc func;
};

// String builder; lives in the caller's frame. The pieces sit on the stack top in order, the
// inline area holds the bytes after the last piece.
struct kuvL_StrBuf {
  char *pos;      // write position in area
  int pieces;     // pieces kept on the engine stack
  kuv_State *L;
  char area[KUVL_BUFFERSIZE];
};

// Errors and positions.
void kuvL_location(kuv_State *L, int level);
[[noreturn]] void kuvL_raisef(kuv_State *L, const char *fmt, ...);
[[noreturn]] void kuvL_badargument(kuv_State *L, int n, const char *extramsg);

// Argument checks (n is an argument index of the running native function).
void kuvL_check_valuetype(kuv_State *L, int n, int tag);
void kuvL_check_present(kuv_State *L, int n);
const char *kuvL_check_string(kuv_State *L, int n, size_t *len);
const char *kuvL_opt_text(kuv_State *L, int n, const char *def, size_t *len);
kuv_Num kuvL_check_number(kuv_State *L, int n);
kuv_Num kuvL_opt_number(kuv_State *L, int n, kuv_Num def);
void kuvL_check_stackroom(kuv_State *L, int n, const char *msg);
int kuvL_stringindex(const char *name, const char *const list[]);

// An index that stays valid when the stack grows: a stack-relative index (-9999 .. 0) becomes
// top + idx + 1; positive and pseudo-indices are returned unchanged.
int kuvL_absindex(kuv_State *L, int idx);

// Converts a number to int by truncation, saturating at the int range (NaN gives 0), so that
// callers never convert an out-of-range double directly.
inline int kuvL_numtoint(kuv_Num x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<kuv_Num>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<kuv_Num>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

// kuvL_check_number / kuvL_opt_number truncated to an int through kuvL_numtoint.
inline int kuvL_check_int(kuv_State *L, int n) { return kuvL_numtoint(kuvL_check_number(L, n)); }
inline int kuvL_opt_int(kuv_State *L, int n, int def) {
  return kuvL_numtoint(kuvL_opt_number(L, n, def));
}

// Metatables and userdata types.
int kuvL_makemetatable(kuv_State *L, const char *tname);
void kuvL_pushnamedmetatable(kuv_State *L, const char *tname);
void *kuvL_check_typeduserdata(kuv_State *L, int idx, const char *tname);
int kuvL_pushmetafield(kuv_State *L, int idx, const char *event);
int kuvL_callmetamethod(kuv_State *L, int idx, const char *event);

// Libraries.
void kuvL_openlibrary(kuv_State *L, const char *libname, const kuvL_FuncEntry *entries, int nup);

// Table sizes.
int kuvL_getn(kuv_State *L, int idx);
void kuvL_storen(kuv_State *L, int idx, int n);

// String builder.
void kuvL_bufstart(kuv_State *L, kuvL_StrBuf *b);
char *kuvL_bufreserve(kuvL_StrBuf *b);
void kuvL_bufaddbytes(kuvL_StrBuf *b, const char *s, size_t len);
void kuvL_bufaddtop(kuvL_StrBuf *b);
void kuvL_bufpush(kuvL_StrBuf *b);
// Adds one byte (kuvL_bufaddbytes of one byte).
void kuvL_bufaddchar(kuvL_StrBuf *b, char c);
// Adds a zero-terminated text.
void kuvL_bufaddtext(kuvL_StrBuf *b, const char *s);

// References into the table at idx.
int kuvL_makeref(kuv_State *L, int idx);
void kuvL_dropref(kuv_State *L, int idx, int ref);

// Loading and running.
int kuvL_loadscriptfile(kuv_State *L, const char *filename);
int kuvL_loadchunkbuffer(kuv_State *L, const char *block, size_t size, const char *name);
int kuvL_runchunkbuffer(kuv_State *L, const char *block, size_t size, const char *name);
int kuvL_runstring(kuv_State *L, const char *text);
