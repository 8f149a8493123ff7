// kstring.h: the interned-string table and the creation of full userdata.
#ifndef KUV_KSTRING_H
#define KUV_KSTRING_H

#include <cstring>

#include "kstate.h"

inline size_t kuvstr_size(size_t len) { return sizeof(kuv_StringObj) + len + 1; }

uint32_t kuvstr_hash(const char *s, size_t len);
kuv_StringObj *kuvstr_intern(kuv_State *L, const char *s, size_t len);
inline kuv_StringObj *kuvstr_internz(kuv_State *L, const char *s) {
  return kuvstr_intern(L, s, std::strlen(s));
}
void kuvstr_resize(kuv_State *L, size_t nbuckets);
void kuvstr_freeall(kuv_State *L);
// Marks a string as never collected.
inline void kuvstr_fix(kuv_StringObj *s) { s->mark |= KUV_MARK_FIXED; }

inline size_t kuvudata_size(size_t len) { return sizeof(kuv_UserdataObj) + len; }
kuv_UserdataObj *kuvudata_new(kuv_State *L, size_t size);

#endif
