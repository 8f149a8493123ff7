// kmeta.cpp: metamethod lookup, the index and store rules, arithmetic, comparison,
// concatenation, number/string conversions, the formatted push and chunk ids.
#include "kmeta.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "kcopy.h"
#include "kdebug.h"
#include "kdo.h"
#include "kmem.h"
#include "kstring.h"
#include "ktable.h"

namespace {

constexpr int MAXTAGLOOP = 100;

// A reference to a value slot that stays valid when the stack moves.
struct SlotRef {
  kuv_State *L;
  kuv_TaggedValue *p;
  ptrdiff_t off;
  bool instack;
  SlotRef(kuv_State *L_, kuv_TaggedValue *p_) : L(L_), p(p_), off(0), instack(false) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p_);
    uintptr_t s = reinterpret_cast<uintptr_t>(L_->stack);
    if (a >= s && a < s + sizeof(kuv_TaggedValue) * static_cast<size_t>(L_->stacksize)) {
      instack = true;
      off = kuv_savestack(L_, p_);
    }
  }
  kuv_TaggedValue *get() const { return instack ? kuv_restorestack(L, off) : p; }
};

// Calls f(a, b) and returns its first result.
kuv_TaggedValue callresult(kuv_State *L, const kuv_TaggedValue *f, const kuv_TaggedValue *a,
                           const kuv_TaggedValue *b) {
  kuv_TaggedValue fv = *f, av = *a, bv = *b;
  kuvstate_checkstack(L, 3);
  L->top[0] = fv;
  L->top[1] = av;
  L->top[2] = bv;
  L->top += 3;
  kuvdo_call(L, L->top - 3, 1);
  L->top--;
  return *L->top;
}

// Calls f(a, b, c) without results.
void callnoresult(kuv_State *L, const kuv_TaggedValue *f, const kuv_TaggedValue *a,
                  const kuv_TaggedValue *b, const kuv_TaggedValue *c) {
  kuv_TaggedValue fv = *f, av = *a, bv = *b, cv = *c;
  kuvstate_checkstack(L, 4);
  L->top[0] = fv;
  L->top[1] = av;
  L->top[2] = bv;
  L->top[3] = cv;
  L->top += 4;
  kuvdo_call(L, L->top - 4, 0);
}

// Metamethod of a, else of b, for event e.
const kuv_TaggedValue *binarymetamethod(kuv_State *L, const kuv_TaggedValue *a,
                                        const kuv_TaggedValue *b, kuv_Event e) {
  const kuv_TaggedValue *tm = kuvmeta_byobject(L, a, e);
  if (kuv_isnil(tm)) tm = kuvmeta_byobject(L, b, e);
  return tm;
}

bool callbinary(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b,
                const SlotRef &res, kuv_Event e) {
  const kuv_TaggedValue *tm = binarymetamethod(L, a, b, e);
  if (!kuv_isfunction(tm)) return false;
  kuv_TaggedValue r = callresult(L, tm, a, b);
  *res.get() = r;
  return true;
}

// Order through "__lt"/"__le" of a, which must be the same as b's: -1 when not available.
int callorder(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b, kuv_Event e) {
  const kuv_TaggedValue *tm1 = kuvmeta_byobject(L, a, e);
  if (kuv_isnil(tm1)) return -1;
  const kuv_TaggedValue *tm2 = kuvmeta_byobject(L, b, e);
  if (!kuv_rawequal(tm1, tm2)) return -1;
  kuv_TaggedValue r = callresult(L, tm1, a, b);
  return !kuv_isfalse(&r);
}

int collate(kuv_State *L, kuv_StringObj *ls, kuv_StringObj *rs) {
  kuvstr_cstring(L, ls);
  const char *r = kuvstr_cstring(L, rs);
  const char *l = ls->chars();
  size_t ll = ls->len;
  size_t lr = rs->len;
  for (;;) {
    int temp = std::strcoll(l, r);
    if (temp != 0) return temp;
    size_t len = std::strlen(l);
    if (len == lr) return len == ll ? 0 : 1;
    if (len == ll) return -1;
    len++;
    l += len;
    ll -= len;
    r += len;
    lr -= len;
  }
}

locale_t clocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

bool isspacec(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isdigitc(int c) { return c >= '0' && c <= '9'; }

void pushstring(kuv_State *L, const char *s, size_t len) {
  kuvstate_checkstack(L, 1);
  kuv_setobjt(L->top, kuvstr_new(L, s, len));
  L->top++;
}

void pushnumber(kuv_State *L, kuv_Num n) {
  kuvstate_checkstack(L, 1);
  kuv_setnum(L->top, n);
  L->top++;
}

}  // namespace

const kuv_TaggedValue *kuvmeta_byobject(kuv_State *L, const kuv_TaggedValue *o, kuv_Event e) {
  kuv_TableObj *mt;
  if (o->tag == KUV_TYPE_TABLE) mt = kuv_tabval(o)->metatable;
  else if (o->tag == KUV_TYPE_USERDATA) mt = kuv_udval(o)->metatable;
  else return &kuv_nilobject;
  return kuvtab_getstr(mt, L->shared->events[e]);
}

const kuv_TaggedValue *kuvmeta_cached(kuv_State *L, kuv_TableObj *mt, kuv_Event e) {
  if (mt->nometa & (1u << e)) return nullptr;
  const kuv_TaggedValue *tm = kuvtab_getstr(mt, L->shared->events[e]);
  if (kuv_isnil(tm)) {
    mt->nometa = static_cast<uint16_t>(mt->nometa | (1u << e));
    return nullptr;
  }
  return tm;
}

namespace {
// A key's slot in one table of the chain: an interned string by its hash chain alone.
inline const kuv_TaggedValue *chainlookup(kuv_TableObj *t, kuv_StringObj *key) { return kuvtab_getname(t, key); }
inline const kuv_TaggedValue *chainlookup(kuv_TableObj *t, const kuv_TaggedValue *key) {
  return kuvtab_getfast(t, key);
}

// The walk along the chain of `__index` tables.
template <typename Key>
[[gnu::noinline]] const kuv_TaggedValue *walkchain(kuv_State *L, kuv_TableObj *t, Key key) {
  for (int loop = 0; loop < 8; loop++) {
    kuv_TableObj *mt = t->metatable;
    if (mt->nometa & (1u << KUV_TM_INDEX)) return &kuv_nilobject;
    const kuv_TaggedValue *tm = kuvtab_getname(mt, L->shared->events[KUV_TM_INDEX]);
    if (kuv_isnil(tm)) {
      mt->nometa = static_cast<uint16_t>(mt->nometa | (1u << KUV_TM_INDEX));
      return &kuv_nilobject;
    }
    if (!kuv_istable(tm)) return nullptr;
    t = kuv_tabval(tm);
    const kuv_TaggedValue *v = chainlookup(t, key);
    if (!kuv_isnil(v)) return v;
  }
  return nullptr;
}
}  // namespace

const kuv_TaggedValue *kuvmeta_rawchain(kuv_State *L, kuv_TableObj *t, const kuv_TaggedValue *key) {
  if (key->tag == KUV_TYPE_STRING && kuvstr_isinterned(kuv_strval(key)))
    return walkchain(L, t, kuv_strval(key));
  return walkchain(L, t, key);
}

const kuv_TaggedValue *kuvmeta_namechain(kuv_State *L, kuv_TableObj *t, kuv_StringObj *key) {
  return walkchain(L, t, key);
}

void kuvmeta_index(kuv_State *L, const kuv_TaggedValue *t, const kuv_TaggedValue *key,
                   kuv_TaggedValue *result) {
  SlotRef res(L, result);
  for (int loop = 0; loop <= MAXTAGLOOP; loop++) {
    const kuv_TaggedValue *tm;
    if (kuv_istable(t)) {
      kuv_TableObj *h = kuv_tabval(t);
      const kuv_TaggedValue *v = kuvtab_get(h, key);
      if (!kuv_isnil(v)) {
        *res.get() = *v;
        return;
      }
      tm = kuvmeta_cached(L, h->metatable, KUV_TM_INDEX);
      if (tm == nullptr) {
        kuv_setnil(res.get());
        return;
      }
    } else {
      tm = kuvmeta_byobject(L, t, KUV_TM_INDEX);
      if (kuv_isnil(tm)) kuvdbg_typeerror(L, t, "index");
    }
    if (kuv_isfunction(tm)) {
      kuv_TaggedValue r = callresult(L, tm, t, key);
      *res.get() = r;
      return;
    }
    t = tm;
  }
  kuvdbg_runerror(L, "loop in gettable");
}

void kuvmeta_store(kuv_State *L, const kuv_TaggedValue *t, const kuv_TaggedValue *key,
                   const kuv_TaggedValue *val) {
  for (int loop = 0; loop < MAXTAGLOOP; loop++) {
    const kuv_TaggedValue *tm;
    if (kuv_istable(t)) {
      kuv_TableObj *h = kuv_tabval(t);
      kuv_TaggedValue v = *val;
      kuv_TaggedValue *slot = kuvtab_set(L, h, key);
      if (!kuv_isnil(slot) || (tm = kuvmeta_cached(L, h->metatable, KUV_TM_NEWINDEX)) == nullptr) {
        *slot = v;
        return;
      }
    } else {
      tm = kuvmeta_byobject(L, t, KUV_TM_NEWINDEX);
      if (kuv_isnil(tm)) kuvdbg_typeerror(L, t, "index");
    }
    if (kuv_isfunction(tm)) {
      callnoresult(L, tm, t, key, val);
      return;
    }
    t = tm;
  }
  kuvdbg_runerror(L, "loop in settable");
}

namespace {
// A string's number, read from a terminated copy when another string has been appended past
// it.
bool tonumber(const kuv_StringObj *ts, kuv_Num *n) {
  if (kuvstr_terminated(ts)) return kuvmeta_str2number(ts->chars(), n);
  return kuvmeta_str2number(std::string(ts->chars(), ts->len).c_str(), n);
}
}  // namespace

const kuv_TaggedValue *kuvmeta_tonumber(const kuv_TaggedValue *o, kuv_TaggedValue *out) {
  if (kuv_isnumber(o)) return o;
  kuv_Num n;
  if (kuv_isstring(o) && tonumber(kuv_strval(o), &n)) {
    kuv_setnum(out, n);
    return out;
  }
  return nullptr;
}

void kuvmeta_arith(kuv_State *L, kuv_TaggedValue *ra, const kuv_TaggedValue *b,
                   const kuv_TaggedValue *c, kuv_Event e) {
  SlotRef res(L, ra);
  kuv_TaggedValue tb, tc;
  const kuv_TaggedValue *nb = kuvmeta_tonumber(b, &tb);
  const kuv_TaggedValue *nc = nb ? kuvmeta_tonumber(c, &tc) : nullptr;
  if (nb && nc) {
    kuv_Num x = nb->v.num, y = nc->v.num;
    switch (e) {
      case KUV_TM_ADD:
        kuv_setnum(res.get(), x + y);
        return;
      case KUV_TM_SUB:
        kuv_setnum(res.get(), x - y);
        return;
      case KUV_TM_MUL:
        kuv_setnum(res.get(), x * y);
        return;
      case KUV_TM_DIV:
        kuv_setnum(res.get(), x / y);
        return;
      default: {
        const kuv_TaggedValue *f =
            kuvtab_getstr(kuv_tabval(&L->globals), L->shared->events[KUV_TM_POW]);
        if (!kuv_isfunction(f)) kuvdbg_runerror(L, "`__pow' (`^' operator) is not a function");
        kuv_TaggedValue xv = *nb, yv = *nc;
        kuv_TaggedValue r = callresult(L, f, &xv, &yv);
        *res.get() = r;
        return;
      }
    }
  }
  if (!callbinary(L, b, c, res, e)) kuvdbg_arithmeticerror(L, b, c);
}

void kuvmeta_negate(kuv_State *L, kuv_TaggedValue *ra, const kuv_TaggedValue *b) {
  SlotRef res(L, ra);
  kuv_TaggedValue tb;
  const kuv_TaggedValue *nb = kuvmeta_tonumber(b, &tb);
  if (nb) {
    kuv_setnum(res.get(), -nb->v.num);
    return;
  }
  if (!callbinary(L, b, &kuv_nilobject, res, KUV_TM_UNM)) kuvdbg_arithmeticerror(L, b, b);
}

int kuvmeta_equal(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b) {
  if (a->tag != b->tag) return 0;
  if (a->tag != KUV_TYPE_TABLE && a->tag != KUV_TYPE_USERDATA) return kuv_rawequal(a, b);
  if (a->v.obj == b->v.obj) return 1;
  kuv_TableObj *mt1 = a->tag == KUV_TYPE_TABLE ? kuv_tabval(a)->metatable : kuv_udval(a)->metatable;
  kuv_TableObj *mt2 = b->tag == KUV_TYPE_TABLE ? kuv_tabval(b)->metatable : kuv_udval(b)->metatable;
  const kuv_TaggedValue *tm = kuvmeta_cached(L, mt1, KUV_TM_EQ);
  if (tm == nullptr) return 0;
  if (mt1 != mt2) {
    const kuv_TaggedValue *tm2 = kuvmeta_cached(L, mt2, KUV_TM_EQ);
    if (tm2 == nullptr || !kuv_rawequal(tm, tm2)) return 0;
  }
  kuv_TaggedValue r = callresult(L, tm, a, b);
  return !kuv_isfalse(&r);
}

int kuvmeta_less(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b) {
  if (a->tag != b->tag) kuvdbg_compareerror(L, a, b);
  if (kuv_isnumber(a)) return a->v.num < b->v.num;
  if (kuv_isstring(a)) return collate(L, kuv_strval(a), kuv_strval(b)) < 0;
  int res = callorder(L, a, b, KUV_TM_LT);
  if (res < 0) kuvdbg_compareerror(L, a, b);
  return res;
}

int kuvmeta_lessequal(kuv_State *L, const kuv_TaggedValue *a, const kuv_TaggedValue *b) {
  if (a->tag != b->tag) kuvdbg_compareerror(L, a, b);
  if (kuv_isnumber(a)) return a->v.num <= b->v.num;
  if (kuv_isstring(a)) return collate(L, kuv_strval(a), kuv_strval(b)) <= 0;
  int res = callorder(L, a, b, KUV_TM_LE);
  if (res >= 0) return res;
  res = callorder(L, b, a, KUV_TM_LT);
  if (res >= 0) return !res;
  kuvdbg_compareerror(L, a, b);
}

namespace {

inline bool isstrnum(const kuv_TaggedValue *o) { return kuv_isstring(o) || kuv_isnumber(o); }

// Integers of up to 14 digits print as their digits under "%.14g".
inline bool shortinteger(kuv_Num n) {
  return n > -1e14 && n < 1e14 && n == static_cast<kuv_Num>(static_cast<long long>(n)) &&
         !(n == 0 && std::signbit(n));
}

// Digits of u (below 10^15) from its bit length: log10(2) ~ 1233 / 4096, corrected by one
// power of ten.
inline size_t decimaldigits(unsigned long long u) {
  static constexpr unsigned long long powers[] = {
      1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
      100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
      10000000000000ull, 100000000000000ull, 1000000000000000ull};
  u |= 1;
  int t = (static_cast<int>(std::bit_width(u)) * 1233) >> 12;
  return static_cast<size_t>(t + 1 - (u < powers[t]));
}

// Writes the digits of v (a short integer) and a zero after them; returns their count.
[[gnu::always_inline]] inline size_t writeinteger(char *buf, long long v) {
  unsigned long long u = static_cast<unsigned long long>(v);
  if (v < 0) u = 0ull - u;
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char *p = buf;
  if (v < 0) *p++ = '-';
  char *end = p + decimaldigits(u);
  char *d = end;
  *d = '\0';
  while (u >= 100) {
    d -= 2;
    std::memcpy(d, pairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    d -= 2;
    std::memcpy(d, pairs + 2 * u, 2);
  } else {
    *--d = static_cast<char>('0' + u);
  }
  return static_cast<size_t>(end - buf);
}

// Length of a string or of a short integer's text; other numbers count 0 and set *other.
inline size_t piecelength(const kuv_TaggedValue *o, bool *other) {
  if (kuv_isstring(o)) return kuv_strval(o)->len;
  kuv_Num n = o->v.num;
  if (shortinteger(n)) {
    long long v = static_cast<long long>(n);
    return decimaldigits(static_cast<unsigned long long>(v < 0 ? -v : v)) + (v < 0);
  }
  *other = true;
  return 0;
}

inline size_t copypiece(char *to, const kuv_TaggedValue *o) {
  if (kuv_isnumber(o)) return kuvmeta_num2str(o->v.num, to);
  size_t len = kuv_strval(o)->len;  // read before the stores, which may alias it
  kuv_copybytes(to, kuv_svalue(o), len);
  return len;
}

// The result of a join of the n pieces below top and of tl bytes: a new string, or, when it
// is long and starts with a loose string, that string extended (its buffer shared when the
// string ends it), so that a string grown by repeated appends is copied a logarithmic number
// of times. Returns where the pieces after the first skip go; the caller writes them and the
// terminator.
inline char *joinresult(kuv_State *L, kuv_TaggedValue *top, int n, size_t tl, int *skip,
                        kuv_StringObj **result) {
  kuv_TaggedValue *head = top - n;
  if (tl >= KUV_EXTEND_MIN && kuv_isstring(head) && !kuvstr_isinterned(kuv_strval(head))) {
    kuv_StringObj *ts = kuvstr_extend(L, kuv_strval(head), tl);
    *result = ts;
    *skip = 1;
    return ts->chars() + kuv_strval(head)->len;
  }
  // kuvstr_new without the copy, made inline.
  if (tl >= KUV_MAX_BLOCK - KUV_STRING_HEADER) kuvmem_alloc(L, KUV_MAX_BLOCK);
  kuv_StringObj *ts = kuvstr_initloose(kuvmem_allocobject(L, kuvstr_size(tl)), tl);
  *result = ts;
  *skip = 0;
  return ts->plainchars();
}

// Texts of numbers other than short integers that a join writes once, while measuring;
// those past the last slot are written twice, once to measure and once into the result.
inline constexpr int KUV_JOINTEXTS = 8;

// The join of the n pieces below top, of which tl bytes are strings and short integers and
// the others numbers whose texts are longer or need the general conversion.
[[gnu::noinline]] void joinnumbers(kuv_State *L, kuv_TaggedValue *top, int n, size_t tl) {
  char text[KUV_JOINTEXTS][KUV_NUMBUF];
  size_t len[KUV_JOINTEXTS];
  int kept = 0, others = 0;
  char scratch[KUV_NUMBUF];
  for (int i = 1; i <= n; i++) {
    const kuv_TaggedValue *o = top - i;
    if (!kuv_isnumber(o) || shortinteger(o->v.num)) continue;
    if (kept < KUV_JOINTEXTS) {
      len[kept] = kuvmeta_num2str(o->v.num, text[kept]);
      tl += len[kept++];
    } else {
      others++;
      tl += kuvmeta_num2str(o->v.num, scratch);
    }
  }
  if (tl > KUV_MAX_BLOCK) kuvdbg_runerror(L, "string size overflow");
  int skip;
  kuv_StringObj *ts;
  char *to = joinresult(L, top, n, tl, &skip, &ts);
  // Left to right: the texts not kept come first, then the kept ones in reverse order.
  for (int i = n - skip; i > 0; i--) {
    const kuv_TaggedValue *o = top - i;
    if (!kuv_isnumber(o) || shortinteger(o->v.num) || others-- > 0) {
      to += copypiece(to, o);
    } else {
      kept--;
      kuv_copybytes(to, text[kept], len[kept]);
      to += len[kept];
    }
  }
  *to = '\0';
  kuv_setobjt(top - n, ts);
}

}  // namespace

// Runs of strings and numbers are joined in one copy; numbers are written straight into the
// result instead of being made strings one by one first.
void kuvmeta_concat(kuv_State *L, int total, int last) {
  do {
    kuv_TaggedValue *top = L->base + last + 1;
    int n = 2;
    if (!isstrnum(top - 2) || !isstrnum(top - 1)) {
      // The metamethod sees the numbers among its operands as strings.
      if (kuvmeta_tostring(L, top - 2) && kuv_isnumber(top - 1)) kuvmeta_tostring(L, top - 1);
      SlotRef res(L, top - 2);
      if (!callbinary(L, top - 2, top - 1, res, KUV_TM_CONCAT)) kuvdbg_concaterror(L, top - 2, top - 1);
    } else if (kuv_isstring(top - 1) && kuv_strval(top - 1)->len == 0) {
      kuvmeta_tostring(L, top - 2);
    } else {
      // Each piece is shorter than a block, so the sum cannot wrap before it is checked.
      bool other = false;
      size_t tl = piecelength(top - 1, &other);
      for (n = 1; n < total && isstrnum(top - n - 1); n++) tl += piecelength(top - n - 1, &other);
      if (other) {
        joinnumbers(L, top, n, tl);
        total -= n - 1;
        last -= n - 1;
        continue;
      }
      if (tl > KUV_MAX_BLOCK) kuvdbg_runerror(L, "string size overflow");
      // The pieces go straight into the new string; a number's text is followed by a zero,
      // which the next piece or the string's own terminator takes.
      top = L->base + last + 1;
      int skip;
      kuv_StringObj *ts;
      char *to = joinresult(L, top, n, tl, &skip, &ts);
      for (int i = n - skip; i > 0; i--) to += copypiece(to, top - i);
      *to = '\0';
      kuv_setobjt(top - n, ts);
    }
    total -= n - 1;
    last -= n - 1;
  } while (total > 1);
}

int kuvmeta_str2number(const char *s, kuv_Num *result) {
  const char *p = s;
  while (isspacec(static_cast<unsigned char>(*p))) p++;
  const char *start = p;
  if (*p == '+' || *p == '-') p++;
  int digits = 0;
  while (isdigitc(*p)) p++, digits++;
  if (*p == '.') {
    p++;
    while (isdigitc(*p)) p++, digits++;
  }
  if (digits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    if (*q == '+' || *q == '-') q++;
    if (isdigitc(*q)) {
      while (isdigitc(*q)) q++;
      p = q;
    }
  }
  const char *end = p;
  while (isspacec(static_cast<unsigned char>(*p))) p++;
  if (*p != '\0') return 0;
  char *stop = nullptr;
  kuv_Num n = strtod_l(start, &stop, clocale());
  if (stop != end) return 0;
  *result = n;
  return 1;
}

size_t kuvmeta_num2str(kuv_Num n, char *buf) {
  if (shortinteger(n)) return writeinteger(buf, static_cast<long long>(n));  // written directly
  auto r = std::to_chars(buf, buf + KUV_NUMBUF - 1, n, std::chars_format::general, 14);
  *r.ptr = '\0';
  return static_cast<size_t>(r.ptr - buf);
}

int kuvmeta_tostring(kuv_State *L, kuv_TaggedValue *slot) {
  if (kuv_isstring(slot)) return 1;
  if (!kuv_isnumber(slot)) return 0;
  char buf[KUV_NUMBUF];
  size_t len = kuvmeta_num2str(slot->v.num, buf);
  SlotRef ref(L, slot);
  kuv_StringObj *s = kuvstr_new(L, buf, len);
  kuv_setobjt(ref.get(), s);
  return 1;
}

const char *kuvmeta_pushvformatted(kuv_State *L, const char *fmt, va_list argp) {
  int n = 1;
  pushstring(L, "", 0);
  for (;;) {
    const char *e = std::strchr(fmt, '%');
    if (e == nullptr) break;
    pushstring(L, fmt, static_cast<size_t>(e - fmt));
    switch (e[1]) {
      case 's': {
        const char *s = va_arg(argp, const char *);
        if (s == nullptr) s = "(null)";
        pushstring(L, s, std::strlen(s));
        break;
      }
      case 'c': {
        char c = static_cast<char>(va_arg(argp, int));
        pushstring(L, &c, 1);
        break;
      }
      case 'd':
        pushnumber(L, va_arg(argp, int));
        break;
      case 'f':
        pushnumber(L, va_arg(argp, double));
        break;
      case '%':
        pushstring(L, "%", 1);
        break;
      case '\0':  // a lone '%' at the end stands for itself
        pushstring(L, "%", 1);
        n += 2;
        fmt = e + 1;
        goto done;
      default:  // an unknown directive stands for itself
        pushstring(L, e, 2);
        break;
    }
    n += 2;
    fmt = e + 2;
  }
done:
  pushstring(L, fmt, std::strlen(fmt));
  kuvmeta_concat(L, n + 1, static_cast<int>(L->top - L->base) - 1);
  L->top -= n;
  return kuvstr_cstring(L, kuv_strval(L->top - 1));
}

const char *kuvmeta_pushformatted(kuv_State *L, const char *fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  const char *s = kuvmeta_pushvformatted(L, fmt, argp);
  va_end(argp);
  return s;
}

void kuvmeta_chunkid(char *out, const char *source, int room) {
  size_t r = static_cast<size_t>(room);
  if (*source == '=') {
    std::strncpy(out, source + 1, r - 1);
    out[r - 1] = '\0';
  } else if (*source == '@') {
    source++;
    size_t l = std::strlen(source);
    if (l > r - 8) {
      std::strcpy(out, "...");
      std::strcpy(out + 3, source + l - (r - 8));
    } else {
      std::strcpy(out, source);
    }
  } else {
    const char *nl = std::strchr(source, '\n');
    size_t len = nl ? static_cast<size_t>(nl - source) : std::strlen(source);
    size_t maxlen = r - 17;
    if (len > maxlen) len = maxlen;
    bool more = source[len] != '\0';
    std::strcpy(out, "[string \"");
    size_t pos = std::strlen(out);
    std::memcpy(out + pos, source, len);
    pos += len;
    if (more) {
      std::memcpy(out + pos, "...", 3);
      pos += 3;
    }
    std::strcpy(out + pos, "\"]");
  }
}
