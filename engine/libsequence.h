// Table sizes for the auxiliary library, read from the tables' layout instead of through
// one stack operation per lookup (all lookups raw, as kuv_rawfetch makes them).
#pragma once

#include "kuv.h"
#include "kuvaux.h"

// Where the size of the table at idx is recorded: 1 when its field "n" is a number (or a
// numeric string) of at least 0, else, unless fieldonly, 2 when the table at registry[key]
// maps the table to such a number; 0 when neither. *size receives that number.
int kuv_recordedsize(kuv_State *L, int idx, int key, int fieldonly, kuv_Num *size);

// Where kuv_findsize found a size: the value's slot in the table or in the size table,
// valid until one of the two gains a key or is collected.
struct kuv_TaggedValue;
struct kuv_SizeRecord {
  kuv_TaggedValue *slot;
};
// kuv_recordedsize that also fills rec (when not NULL) with where the size was found, so
// that kuv_replacesize can store the new one without a second lookup.
int kuv_findsize(kuv_State *L, int idx, int key, int fieldonly, kuv_Num *size,
                 kuv_SizeRecord *rec);
// Stores size where rec points: the raw store that replaces an existing key's value.
void kuv_replacesize(const kuv_SizeRecord *rec, kuv_Num size);

// Records size for the table at idx in the table at registry[key] (a raw store); 0 when
// there is no such table yet.
int kuv_recordsize(kuv_State *L, int idx, int key, kuv_Num size);

// The count of the keys 1, 2, 3, ... of the table at idx (raw) before the first nil.
int kuv_sequencelength(kuv_State *L, int idx);

// The registry key of the table-size table.
inline constexpr int KUV_SIZES_KEY = 2;

// kuvL_getn for table.insert and table.remove, which store the new size right after: ref
// keeps where the size was found, and kuvL_replacen stores n there as kuvL_storen would
// (kuvL_storen itself when no size was recorded). Nothing may add a key to the table or
// the size table in between. idx is a positive index.
struct kuvL_SizeRef {
  int where;
  kuv_SizeRecord rec;
};
inline int kuvL_getnrecord(kuv_State *L, int idx, kuvL_SizeRef *ref) {
  kuv_Num size;
  ref->where = kuv_findsize(L, idx, KUV_SIZES_KEY, 0, &size, &ref->rec);
  if (ref->where) return kuvL_numtoint(size);
  return kuv_sequencelength(L, idx);
}
inline void kuvL_replacen(kuv_State *L, int idx, const kuvL_SizeRef *ref, int n) {
  if (ref->where) kuv_replacesize(&ref->rec, n);
  else kuvL_storen(L, idx, n);
}
