// kstring.h: the interned-string table and the creation of full userdata.
#ifndef KUV_KSTRING_H
#define KUV_KSTRING_H

#include <cstring>

#include "kstate.h"

inline size_t kuvstr_size(size_t len) { return KUV_STRING_HEADER + len + 1; }

// The links of the string table's chains (bucket heads and the strings' next fields) keep, in
// the top bits that user-space addresses leave clear, 15 bits of the hash of the string they
// lead to and whether that string ends its chain: a lookup skips most strings unread.
inline constexpr int KUV_REF_TAGSHIFT = 48;
inline constexpr kuv_StringRef KUV_REF_LAST = kuv_StringRef{1} << 63;
inline constexpr kuv_StringRef KUV_REF_ADDRESS = (kuv_StringRef{1} << KUV_REF_TAGSHIFT) - 1;
inline kuv_StringRef kuvstr_reftag(uint32_t hash) {
  return static_cast<kuv_StringRef>(hash >> 17) << KUV_REF_TAGSHIFT;
}
inline kuv_StringObj *kuvstr_deref(kuv_StringRef r) {
  return reinterpret_cast<kuv_StringObj *>(r & KUV_REF_ADDRESS);
}
inline kuv_StringRef kuvstr_nextref(const kuv_StringObj *s) {
  return reinterpret_cast<kuv_StringRef>(s->next);
}
inline void kuvstr_setnext(kuv_StringObj *s, kuv_StringRef r) {
  s->next = reinterpret_cast<kuv_Object *>(r);
}
// The link to s, whose next field is already set.
inline kuv_StringRef kuvstr_ref(const kuv_StringObj *s) {
  return reinterpret_cast<kuv_StringRef>(s) | kuvstr_reftag(s->hash) |
         (kuvstr_nextref(s) == 0 ? KUV_REF_LAST : 0);
}

// The interned string with these bytes and their hash, or NULL. Tables hold only interned
// keys, so no table has a key of bytes that this does not find.
kuv_StringObj *kuvstr_find(kuv_State *L, const char *s, size_t len, uint32_t hash);
// The interned string with these bytes, created when absent.
kuv_StringObj *kuvstr_intern(kuv_State *L, const char *s, size_t len);
// A new loose string (not in the table) of len bytes copied from s, or left for the caller
// to fill when s is NULL; the trailing zero is written.
kuv_StringObj *kuvstr_new(kuv_State *L, const char *s, size_t len);
// A string of these bytes: a recent one with the same bytes when the string is short, else
// a new loose one.
kuv_StringObj *kuvstr_push(kuv_State *L, const char *s, size_t len);
// The interned string equal to ts: ts itself when it is interned or no equal one is (ts then
// joins the table).
kuv_StringObj *kuvstr_canonical(kuv_State *L, kuv_StringObj *ts);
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
