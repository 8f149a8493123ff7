// kstring.h: the interned-string table and the creation of full userdata.
#ifndef KUV_KSTRING_H
#define KUV_KSTRING_H

#include <cstring>

#include "kstate.h"

inline size_t kuvstr_size(size_t len) { return KUV_STRING_HEADER + len + 1; }

// Joins whose first piece is a loose string and whose result is at least this long make a
// buffered string, which later joins may extend in place.
inline constexpr size_t KUV_EXTEND_MIN = 256;

// A loose string of len bytes (more than head->len) whose first head->len bytes are head's;
// the caller writes the others and the terminator at len. It shares head's buffer when head
// ends it and it has room, else it gets a buffer with room to grow.
kuv_StringObj *kuvstr_extend(kuv_State *L, kuv_StringObj *head, size_t len);
// Releases what a string about to be freed holds besides its record; returns the record's
// size.
size_t kuvstr_releasebuffer(kuv_State *L, kuv_StringObj *ts);
inline size_t kuvstr_release(kuv_State *L, kuv_StringObj *ts) {
  if (!(ts->flags & KUV_STR_BUFFERED)) return kuvstr_size(ts->len);
  return kuvstr_releasebuffer(L, ts);
}
// Whether ts's bytes are followed by a zero right now.
inline bool kuvstr_terminated(const kuv_StringObj *ts) {
  return !(ts->flags & KUV_STR_BUFFERED) || ts->buffer()->bytes()[ts->len] == '\0';
}
// ts's bytes, followed by a zero that stays there: a buffered string that another has been
// appended past gets a buffer of its own, and none is appended past it any more.
const char *kuvstr_cstringslow(kuv_State *L, kuv_StringObj *ts);
inline const char *kuvstr_cstring(kuv_State *L, kuv_StringObj *ts) {
  if (!(ts->flags & KUV_STR_BUFFERED)) return ts->chars();
  return kuvstr_cstringslow(L, ts);
}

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
// Sets up the record of a new loose string of len bytes in block (of kuvstr_size(len) bytes)
// and writes its trailing zero.
inline kuv_StringObj *kuvstr_initloose(void *block, size_t len) {
  kuv_StringObj *ts = static_cast<kuv_StringObj *>(block);
  ts->next = nullptr;
  ts->len = static_cast<uint32_t>(len);
  ts->hash = 0;
  ts->mark = 0;
  ts->tag = KUV_TYPE_STRING;
  ts->reserved = 0;
  ts->flags = 0;
  ts->plainchars()[len] = '\0';
  return ts;
}
// A string of these bytes: a recent one with the same bytes when the string is short, else
// a new loose one.
kuv_StringObj *kuvstr_push(kuv_State *L, const char *s, size_t len);
// Empties the recent-string slot that holds ts, a string about to be freed that has been in
// one (KUV_STR_RECENT).
void kuvstr_forgetslow(kuv_State *L, kuv_StringObj *ts);
inline void kuvstr_forget(kuv_State *L, kuv_StringObj *ts) {
  if (ts->flags & KUV_STR_RECENT) kuvstr_forgetslow(L, ts);
}
// The interned string equal to ts: ts itself when it is interned or no equal one is (ts then
// joins the table; a buffered ts is copied into a new interned string instead).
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
