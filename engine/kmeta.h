// kmeta.h: metamethods and the operations on values: index and store rules, arithmetic,
// comparison, concatenation, conversions, the formatted push and chunk ids.
#ifndef KUV_KMETA_H
#define KUV_KMETA_H

#include <cstdarg>

#include "kstate.h"

// Metamethod lookup; absent gives &kuv_nilobject (by object) or NULL (with cache).
const kuv_TaggedValue *kuvmeta_byobject(kuv_State *L, const kuv_TaggedValue *o, kuv_Event e);
const kuv_TaggedValue *kuvmeta_cached(kuv_State *L, kuv_TableObj *mt, kuv_Event e);

void kuvmeta_index(kuv_State *L, const kuv_TaggedValue *t, const kuv_TaggedValue *key,
                   kuv_TaggedValue *result);
// The index rule after the raw lookup in t found nothing, while it only passes through
// tables whose "__index" is a table: the value slot found (the shared nil when a table
// without "__index" ends the chain), or NULL where a function, a non-table or a long chain
// needs the full rule.
const kuv_TaggedValue *kuvmeta_rawchain(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key);
// The same for an interned string key, every table on the way searched by its hash chain.
const kuv_TaggedValue *kuvmeta_namechain(kuv_State *L, kuv_TableObj *t, kuv_StringObj *key);
void kuvmeta_store(kuv_State *L, const kuv_TaggedValue *t, const kuv_TaggedValue *key,
                   const kuv_TaggedValue *val);

// Arithmetic for event e (ADD, SUB, MUL, DIV, POW) when an operand is not a number.
void kuvmeta_arith(kuv_State *L, kuv_TaggedValue *ra, const kuv_TaggedValue *b,
                   const kuv_TaggedValue *c, kuv_Event e);
void kuvmeta_negate(kuv_State *L, kuv_TaggedValue *ra, const kuv_TaggedValue *b);

int kuvmeta_equal(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b);
int kuvmeta_less(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b);
int kuvmeta_lessequal(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b);

// Joins total values ending at base + last into base + last - total + 1.
void kuvmeta_concat(kuv_State *L, int total, int last);

// Conversions: 1 on success. tostring converts a number in place.
int kuvmeta_str2number(const char *s, kuv_Num *result);
// Writes n as "%.14g" (independent of the locale) into buf; returns the length.
inline constexpr int KUV_NUMBUF = 32;
size_t kuvmeta_num2str(kuv_Num n, char *buf);
const kuv_TaggedValue *kuvmeta_tonumber(const kuv_TaggedValue *o, kuv_TaggedValue *out);
int kuvmeta_tostring(kuv_State *L, kuv_TaggedValue *slot);

// Pushes the formatted string (%s %c %d %f %%) and returns its characters.
const char *kuvmeta_pushvformatted(kuv_State *L, const char *fmt, va_list argp);
const char *kuvmeta_pushformatted(kuv_State *L, const char *fmt, ...);

// Short source name for messages; room counts the terminating zero.
void kuvmeta_chunkid(char *out, const char *source, int room);

#endif
