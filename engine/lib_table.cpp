// The table library: arrays over the auxiliary library's table sizes (concat, foreach,
// foreachi, getn, setn, insert, remove) and an in-place quicksort.
#include <climits>
#include <cmath>
#include <cstring>

#include "kcopy.h"
#include "kdo.h"
#include "kmeta.h"
#include "ktable.h"
#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"
#include "libnumeric.h"
#include "libscratch.h"
#include "libsequence.h"

namespace {

void checktable(kuv_State *L, int n) {
  if (L->base + (n - 1) < L->top && kuv_istable(L->base + (n - 1))) return;
  kuvL_check_valuetype(L, n, KUV_TYPE_TABLE);
}

// Element i of the table at slot 1 (raw) as concat writes it: its length, and its bytes
// when it is a string (NULL for a number, whose text goes to numtext); raises for other
// values.
size_t element(kuv_State *L, int i, const char **bytes, char *numtext) {
  const kuv_TaggedValue *v = kuvtab_getint(kuv_tabval(L->base), i);
  if (kuv_isstring(v)) {
    *bytes = kuv_svalue(v);
    return kuv_strval(v)->len;
  }
  if (!kuv_isnumber(v)) kuvL_badargument(L, 1, "table contains non-strings");
  *bytes = nullptr;
  return static_cast<size_t>(kuv_numbertotext(numtext, v->v.num));
}

// concat of elements first..last, all in the array part of the table at slot 1, when every
// one is a string: measured, then copied straight from the array; false (nothing pushed)
// when one is not a string.
bool concatstrings(kuv_State *L, int first, int last, const char *sep, size_t lsep) {
  const kuv_TaggedValue *a = kuv_tabval(L->base)->array;
  size_t total = 0;
  for (long long i = first; i <= last; i++) {
    const kuv_TaggedValue *v = &a[i - 1];
    if (!kuv_isstring(v)) return false;
    size_t add = kuv_strval(v)->len + (i < last ? lsep : 0);
    total = (total + add < total) ? static_cast<size_t>(-1) : total + add;
  }
  char *p = kuv_pushblankstring(L, total);
  a = kuv_tabval(L->base)->array;  // the same elements: nothing ran since they were measured
  for (long long i = first; i <= last; i++) {
    const kuv_StringObj *ts = kuv_strval(&a[i - 1]);
    kuv_copybytes(p, ts->chars(), ts->len);
    p += ts->len;
    if (i < last) {
      kuv_copybytes(p, sep, lsep);
      p += lsep;
    }
  }
  return true;
}

// Measures the result first, then copies every element once into a string of that size.
int tab_concat(kuv_State *L) {
  size_t lsep;
  const char *sep = kuvL_opt_text(L, 2, "", &lsep);
  int first = kuvL_opt_int(L, 3, 1);
  int last = kuvL_opt_int(L, 4, 0);
  checktable(L, 1);
  if (last == 0) last = kuvL_getn(L, 1);
  if (first > last) {
    kuv_pushbytes(L, "", 0);
    return 1;
  }
  if (first >= 1 && last <= kuv_tabval(L->base)->arraysize && concatstrings(L, first, last, sep, lsep))
    return 1;
  const char *bytes;
  char numtext[KUV_NUMBERTEXT_SIZE];
  size_t total = 0;
  for (long long i = first; i <= last; i++) {
    size_t add = element(L, static_cast<int>(i), &bytes, numtext) + (i < last ? lsep : 0);
    total = (total + add < total) ? static_cast<size_t>(-1) : total + add;
  }
  // Nothing runs between the two passes: the table holds the same elements.
  char *p = kuv_pushblankstring(L, total);
  for (long long i = first; i <= last; i++) {
    size_t len = element(L, static_cast<int>(i), &bytes, numtext);
    std::memcpy(p, bytes ? bytes : numtext, len);  // a number's zero must not reach the result
    p += len;
    if (i < last) {
      std::memcpy(p, sep, lsep);
      p += lsep;
    }
  }
  return 1;
}

int tab_foreach(kuv_State *L) {
  checktable(L, 1);
  kuvL_check_valuetype(L, 2, KUV_TYPE_FUNCTION);
  kuv_pushnil(L);
  while (kuv_nextpair(L, 1)) {
    kuv_pushcopy(L, 2);
    kuv_pushcopy(L, -3);
    kuv_pushcopy(L, -3);
    kuv_callunprotected(L, 2, 1);
    if (kuv_typeat(L, -1) != KUV_TYPE_NIL) return 1;
    kuv_pop(L, 2);  // the result and the value; the key stays for the next step
  }
  return 0;
}

int tab_foreachi(kuv_State *L) {
  checktable(L, 1);
  int n = kuvL_getn(L, 1);
  kuvL_check_valuetype(L, 2, KUV_TYPE_FUNCTION);
  for (long long i = 1; i <= n; i++) {
    kuv_pushcopy(L, 2);
    kuv_pushnumber(L, static_cast<kuv_Num>(i));
    kuv_rawfetchint(L, 1, static_cast<int>(i));
    kuv_callunprotected(L, 2, 1);
    if (kuv_typeat(L, -1) != KUV_TYPE_NIL) return 1;
    kuv_pop(L, 1);
  }
  return 0;
}

int tab_getn(kuv_State *L) {
  checktable(L, 1);
  kuv_pushnumber(L, kuvL_getn(L, 1));
  return 1;
}

int tab_setn(kuv_State *L) {
  checktable(L, 1);
  kuvL_storen(L, 1, kuvL_check_int(L, 2));
  return 0;
}

// t[to] = t[from] (raw) in the table at slot 1.
inline void moveelement(kuv_State *L, int from, int to) {
  kuv_TableObj *t = kuv_tabval(L->base);
  kuv_TaggedValue v = *kuvtab_getint(t, from);  // the store may move the table's parts
  *kuvtab_setint(L, t, to) = v;
}

int tab_insert(kuv_State *L) {
  checktable(L, 1);
  kuvL_SizeRef ref;
  int size = kuvL_getnrecord(L, 1, &ref);
  int n = size < 0x7fffffff ? size + 1 : size;
  int pos;
  if (L->top - L->base == 2) {
    pos = n;
  } else {
    pos = kuvL_check_int(L, 2);
    // Below 1 the shift would walk every integer key down to pos.
    if (pos < 1) kuvL_badargument(L, 2, "position out of bounds");
    if (pos > n) n = pos;
    kuv_settopindex(L, 3);  // the value is argument 3; further arguments are ignored
  }
  kuvL_replacen(L, 1, &ref, n);
  for (int k = n - 1; k >= pos; k--) moveelement(L, k, k + 1);
  *kuvtab_setint(L, kuv_tabval(L->base), pos) = L->top[-1];
  return 0;
}

// A position outside 1..n changes nothing and returns nothing, so no element is lost.
int tab_remove(kuv_State *L) {
  checktable(L, 1);
  kuvL_SizeRef ref;
  int n = kuvL_getnrecord(L, 1, &ref);
  int pos = kuvL_opt_int(L, 2, n);
  if (n <= 0 || pos < 1 || pos > n) return 0;
  kuvL_replacen(L, 1, &ref, n - 1);
  kuv_rawfetchint(L, 1, pos);
  for (int k = pos; k < n; k++) moveelement(L, k + 1, k);
  kuv_setnil(kuvtab_setint(L, kuv_tabval(L->base), n));
  return 1;
}

// ---- sort ----
// The sort works on the stack like the rest of the library, but reads and writes the table
// (always at slot 1) and calls the order function (slot 2) through the engine directly: the
// same raw lookups, raw stores and calls as the interface's, without its index resolution.

inline kuv_TableObj *sorttable(kuv_State *L) { return kuv_tabval(L->base); }

// Pushes t[i] (raw).
inline void fetch(kuv_State *L, int i) {
  *L->top = *kuvtab_getint(sorttable(L), i);
  L->top++;
}

// t[i] = the top value, then t[j] = the one below it (raw); both are popped.
inline void set2(kuv_State *L, int i, int j) {
  *kuvtab_setint(L, sorttable(L), i) = L->top[-1];
  *kuvtab_setint(L, sorttable(L), j) = L->top[-2];
  L->top -= 2;
}

inline void pop(kuv_State *L, int n) { L->top -= n; }

// lt(a, b) with a at index a and b at index b (negative indices into the top).
bool sortlt(kuv_State *L, int a, int b) {
  const kuv_TaggedValue *order = L->base + 1;
  if (!kuv_isnil(order)) {
    kuv_TaggedValue *f = L->top;
    f[0] = *order;
    f[1] = f[a];
    f[2] = f[b];
    L->top = f + 3;
    if (!kuvdo_callscript1(L, f)) kuvdo_call(L, f, 1);
    bool res = !kuv_isfalse(L->top - 1);
    L->top--;
    return res;
  }
  const kuv_TaggedValue *x = L->top + a, *y = L->top + b;
  if (kuv_isnumber(x) && kuv_isnumber(y)) return x->v.num < y->v.num;
  return kuvmeta_less(L, x, y);
}

void auxsort(kuv_State *L, int lo, int hi) {
  while (lo < hi) {
    fetch(L, lo);
    fetch(L, hi);
    if (sortlt(L, -1, -2)) set2(L, lo, hi);
    else pop(L, 2);
    if (hi - lo == 1) break;
    int m = lo + (hi - lo) / 2;
    fetch(L, m);
    fetch(L, lo);
    if (sortlt(L, -2, -1)) {
      set2(L, m, lo);
    } else {
      pop(L, 1);
      fetch(L, hi);
      if (sortlt(L, -1, -2)) set2(L, m, hi);
      else pop(L, 2);
    }
    if (hi - lo == 2) break;
    fetch(L, m);  // the pivot P
    *L->top = L->top[-1];
    L->top++;
    fetch(L, hi - 1);
    set2(L, m, hi - 1);
    int i = lo, j = hi - 1;
    for (;;) {
      // a[i] < P
      for (;;) {
        fetch(L, ++i);
        if (!sortlt(L, -1, -2)) break;
        if (i > hi) kuvL_raisef(L, "invalid order function for sorting");
        pop(L, 1);
      }
      // P < a[j]
      for (;;) {
        fetch(L, --j);
        if (!sortlt(L, -3, -1)) break;
        if (j < lo) kuvL_raisef(L, "invalid order function for sorting");
        pop(L, 1);
      }
      if (j < i) {
        pop(L, 3);  // a[j], a[i] and the pivot
        break;
      }
      set2(L, i, j);
    }
    fetch(L, hi - 1);
    fetch(L, i);
    set2(L, hi - 1, i);
    if (i - lo < hi - i) {
      auxsort(L, lo, i - 1);
      lo = i + 1;
    } else {
      auxsort(L, i + 1, hi);
      hi = i - 1;
    }
  }
}

int tab_sort(kuv_State *L) {
  checktable(L, 1);
  int n = kuvL_getn(L, 1);
  // The partition may look one slot past either end; keep those slots inside the int range.
  if (n > INT_MAX - 2) n = INT_MAX - 2;
  kuvL_check_stackroom(L, 40, "");
  if (kuv_typeat(L, 2) > KUV_TYPE_NIL) kuvL_check_valuetype(L, 2, KUV_TYPE_FUNCTION);
  kuv_settopindex(L, 2);
  auxsort(L, 1, n);
  return 0;
}

constexpr kuvL_FuncEntry tablib[] = {
    {"concat", tab_concat}, {"foreach", tab_foreach}, {"foreachi", tab_foreachi},
    {"getn", tab_getn},     {"setn", tab_setn},       {"sort", tab_sort},
    {"insert", tab_insert}, {"remove", tab_remove},   {nullptr, nullptr},
};

}  // namespace

int kuvopen_table(kuv_State *L) {
  kuvL_openlibrary(L, "table", tablib, 0);
  return 0;
}
