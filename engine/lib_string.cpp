// The string library: substrings, case mapping, repetition, bytes, formatting, dumps, and the
// pattern functions find, gfind and gsub over the matcher of strmatch.cpp.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kstate.h"
#include "kstring.h"
#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"
#include "libnumeric.h"
#include "libscratch.h"
#include "strformat.h"
#include "strmatch.h"

namespace {

// Truncates toward zero into a range wide enough for any string position; NaN gives 0.
long long numtopos(kuv_Num x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.0e15) return 9000000000000000LL;
  if (x <= -9.0e15) return -9000000000000000LL;
  return static_cast<long long>(x);
}

// A negative position p stands for len + p + 1.
long long posrelat(long long pos, size_t len) {
  return pos >= 0 ? pos : static_cast<long long>(len) + pos + 1;
}

int str_len(kuv_State *L) {
  size_t l;
  kuvL_check_string(L, 1, &l);
  kuv_pushnumber(L, static_cast<kuv_Num>(l));
  return 1;
}

int str_sub(kuv_State *L) {
  size_t l;
  const char *s = kuvL_check_string(L, 1, &l);
  long long start = posrelat(numtopos(kuvL_check_number(L, 2)), l);
  long long end = posrelat(numtopos(kuvL_opt_number(L, 3, -1)), l);
  if (start < 1) start = 1;
  if (end > static_cast<long long>(l)) end = static_cast<long long>(l);
  if (start <= end) kuv_pushbytes(L, s + start - 1, static_cast<size_t>(end - start + 1));
  else kuv_pushbytes(L, "", 0);
  return 1;
}

int mapcase(kuv_State *L, int (*conv)(int)) {
  size_t l;
  const char *s = kuvL_check_string(L, 1, &l);
  kuvL_StrBuf b;
  kuvL_bufstart(L, &b);
  for (size_t i = 0; i < l; i++)
    kuvL_bufaddchar(&b, static_cast<char>(conv(static_cast<unsigned char>(s[i]))));
  kuvL_bufpush(&b);
  return 1;
}

int str_lower(kuv_State *L) { return mapcase(L, ::tolower); }
int str_upper(kuv_State *L) { return mapcase(L, ::toupper); }

int str_rep(kuv_State *L) {
  size_t l;
  const char *s = kuvL_check_string(L, 1, &l);
  long long n = numtopos(kuvL_check_number(L, 2));
  if (n <= 0 || l == 0) {
    kuv_pushbytes(L, "", 0);
    return 1;
  }
  size_t count = static_cast<size_t>(n);
  // An impossible size saturates, and the allocator refuses it with its own error.
  size_t total = count > static_cast<size_t>(-1) / l ? static_cast<size_t>(-1) : count * l;
  char *buf = kuv_pushblankstring(L, total);
  for (size_t i = 0; i < count; i++) std::memcpy(buf + i * l, s, l);
  return 1;
}

int str_byte(kuv_State *L) {
  size_t l;
  const char *s = kuvL_check_string(L, 1, &l);
  long long pos = posrelat(numtopos(kuvL_opt_number(L, 2, 1)), l);
  if (pos <= 0 || pos > static_cast<long long>(l)) return 0;
  kuv_pushnumber(L, static_cast<unsigned char>(s[pos - 1]));
  return 1;
}

int str_char(kuv_State *L) {
  int n = kuv_topindex(L);
  kuvL_StrBuf b;
  kuvL_bufstart(L, &b);
  for (int i = 1; i <= n; i++) {
    kuv_Num c = std::trunc(kuvL_check_number(L, i));
    if (!(c >= 0 && c <= 255)) kuvL_badargument(L, i, "invalid value");
    kuvL_bufaddchar(&b, static_cast<char>(static_cast<unsigned char>(c)));
  }
  kuvL_bufpush(&b);
  return 1;
}

int dumpwriter(kuv_State *, const void *p, size_t size, void *b) {
  kuvL_bufaddbytes(static_cast<kuvL_StrBuf *>(b), static_cast<const char *>(p), size);
  return 1;
}

int str_dump(kuv_State *L) {
  kuvL_check_valuetype(L, 1, KUV_TYPE_FUNCTION);
  kuv_settopindex(L, 1);
  kuvL_StrBuf b;
  kuvL_bufstart(L, &b);
  if (!kuv_dumpchunk(L, dumpwriter, &b)) kuvL_raisef(L, "unable to dump given function");
  kuvL_bufpush(&b);
  return 1;
}

// ---- pattern functions ----

void matchfail(kuv_MatchState *ms, const char *msg) { kuvL_raisef(ms->L, "%s", msg); }

void initmatch(kuv_MatchState *ms, kuv_State *L, const char *s, size_t l) {
  kuv_matchinit(ms, L, matchfail, s, l);
}

// Pushes capture i; with no captures at all, capture 0 is the whole match [s, e).
void pushonecapture(kuv_MatchState *ms, int i, const char *s, const char *e) {
  kuv_State *L = ms->L;
  if (i >= ms->level) {
    if (i == 0) kuv_pushbytes(L, s, static_cast<size_t>(e - s));
    else kuvL_raisef(L, "invalid capture index");
    return;
  }
  std::ptrdiff_t len = ms->capture[i].len;
  if (len == KUV_CAP_UNFINISHED) kuvL_raisef(L, "unfinished capture");
  if (len == KUV_CAP_POSITION)
    kuv_pushnumber(L, static_cast<kuv_Num>(ms->capture[i].init - ms->src_init + 1));
  else kuv_pushbytes(L, ms->capture[i].init, static_cast<size_t>(len));
}

int pushcaptures(kuv_MatchState *ms, const char *s, const char *e, bool wholeifnone) {
  int n = (ms->level == 0 && wholeifnone) ? 1 : ms->level;
  kuv_State *L = ms->L;
  // The frame's room is checked only when its own slots may not hold the captures.
  if (L->ci->top < L->top + n || (L->top - L->base) + n > KUV_MAX_FRAME)
    kuvL_check_stackroom(L, n, "too many captures");
  for (int i = 0; i < n; i++) pushonecapture(ms, i, s, e);
  return n;
}

// Pushes the whole match [s, e) of a pattern without captures, as pushcaptures would.
int pushwhole(kuv_State *L, const char *s, const char *e) {
  if (L->ci->top < L->top + 1 || (L->top - L->base) + 1 > KUV_MAX_FRAME)
    kuvL_check_stackroom(L, 1, "too many captures");
  kuv_pushbytes(L, s, static_cast<size_t>(e - s));
  return 1;
}

int str_find(kuv_State *L) {
  size_t l1, l2;
  const char *s = kuvL_check_string(L, 1, &l1);
  const char *p = kuvL_check_string(L, 2, &l2);
  long long init = posrelat(numtopos(kuvL_opt_number(L, 3, 1)), l1) - 1;
  if (init < 0) init = 0;
  else if (init > static_cast<long long>(l1)) init = static_cast<long long>(l1);
  if (kuv_truthof(L, 4) || !kuv_hasspecials(p, l2)) {
    const char *s2 = kuv_findplain(s + init, l1 - static_cast<size_t>(init), p, l2);
    if (s2) {
      kuv_pushnumber(L, static_cast<kuv_Num>(s2 - s + 1));
      kuv_pushnumber(L, static_cast<kuv_Num>(s2 - s) + static_cast<kuv_Num>(l2));
      return 2;
    }
  } else {
    kuv_MatchState ms;
    initmatch(&ms, L, s, l1);
    bool anchor = (*p == '^');
    if (anchor) p++;
    const char *s1 = s + init;
    do {
      ms.level = 0;
      const char *e = kuv_match(&ms, s1, p);
      if (e) {
        kuv_pushnumber(L, static_cast<kuv_Num>(s1 - s + 1));
        kuv_pushnumber(L, static_cast<kuv_Num>(e - s));
        return pushcaptures(&ms, nullptr, nullptr, false) + 2;
      }
    } while (s1++ < ms.src_end && !anchor);
  }
  kuv_pushnil(L);
  return 1;
}

int gfind_aux(kuv_State *L) {
  // The subject, the pattern and the position are the iterator's upvalues, read in place
  // while they have the kinds gfind gave them and the strings keep their bytes in their
  // records.
  kuv_TaggedValue *up = kuv_asnative(kuv_clval(L->base - 1))->upvals();
  const char *s, *p;
  size_t ls;
  kuv_Num stored;
  if (kuv_isstring(&up[0]) && kuv_isstring(&up[1]) && kuv_isnumber(&up[2]) &&
      !((kuv_strval(&up[0])->flags | kuv_strval(&up[1])->flags) & KUV_STR_BUFFERED)) {
    s = kuv_strval(&up[0])->plainchars();
    ls = kuv_strval(&up[0])->len;
    p = kuv_strval(&up[1])->plainchars();
    stored = up[2].v.num;
  } else {
    s = kuv_tostring(L, kuv_upvalueslot(1));
    ls = kuv_stringlength(L, kuv_upvalueslot(1));
    p = kuv_tostring(L, kuv_upvalueslot(2));
    stored = kuv_tonumber(L, kuv_upvalueslot(3));
  }
  size_t pos = stored > 0 ? static_cast<size_t>(stored) : 0;
  if (pos > ls) return 0;
  kuv_MatchState ms;
  initmatch(&ms, L, s, ls);
  if (const char *ep = kuv_singlerun(&ms, p)) {  // a run of one class, such as "%a+"
    const char *start;
    const char *e = kuv_findrun(&ms, s + pos, p, ep, &start);
    if (e == nullptr) return 0;
    kuv_setnum(&up[2], static_cast<kuv_Num>(e - s));
    return pushwhole(L, start, e);
  }
  for (const char *src = s + pos; src <= ms.src_end; src++) {
    ms.level = 0;
    const char *e = kuv_match(&ms, src, p);
    if (e) {
      std::ptrdiff_t newstart = e - s;
      if (e == src) newstart++;  // an empty match moves one byte on
      kuv_setnum(&up[2], static_cast<kuv_Num>(newstart));
      return pushcaptures(&ms, src, e, true);
    }
  }
  return 0;
}

int str_gfind(kuv_State *L) {
  kuvL_check_string(L, 1, nullptr);
  kuvL_check_string(L, 2, nullptr);
  kuv_settopindex(L, 2);
  kuv_pushnumber(L, 0);
  kuv_pushnativeclosure(L, gfind_aux, 3);
  return 1;
}

void addreplstring(kuv_MatchState *ms, kuvL_StrBuf *b, const char *s, const char *e) {
  kuv_State *L = ms->L;
  size_t l;
  const char *news = kuv_tostring(L, 3);
  l = kuv_stringlength(L, 3);
  for (size_t i = 0; i < l; i++) {
    if (news[i] != '%') {
      kuvL_bufaddchar(b, news[i]);
      continue;
    }
    i++;  // past the end this reads the terminating zero byte, which is inserted
    unsigned char d = static_cast<unsigned char>(news[i]);
    if (!std::isdigit(d)) {
      kuvL_bufaddchar(b, static_cast<char>(d));
      continue;
    }
    int level = d - '1';
    if (level < 0 || level >= ms->level || ms->capture[level].len == KUV_CAP_UNFINISHED)
      kuvL_raisef(L, "invalid capture index");
    pushonecapture(ms, level, s, e);
    kuvL_bufaddtop(b);
  }
}

void addvalue(kuv_MatchState *ms, kuvL_StrBuf *b, const char *s, const char *e) {
  kuv_State *L = ms->L;
  if (kuv_typeat(L, 3) == KUV_TYPE_FUNCTION) {
    kuv_pushcopy(L, 3);
    int n = pushcaptures(ms, s, e, true);
    kuv_callunprotected(L, n, 1);
    if (kuv_isstringornumber(L, -1)) kuvL_bufaddtop(b);
    else kuv_pop(L, 1);  // nil, false or a table deletes the match
  } else {
    addreplstring(ms, b, s, e);
  }
}

int str_gsub(kuv_State *L) {
  size_t srcl;
  const char *src = kuvL_check_string(L, 1, &srcl);
  const char *p = kuvL_check_string(L, 2, nullptr);
  long long maxn = numtopos(kuvL_opt_number(L, 4, static_cast<kuv_Num>(srcl) + 1));
  int t = kuv_typeat(L, 3);
  if (!(t == KUV_TYPE_NUMBER || t == KUV_TYPE_STRING || t == KUV_TYPE_FUNCTION))
    kuvL_badargument(L, 3, "string or function expected");
  bool anchor = (*p == '^');
  if (anchor) p++;
  kuv_MatchState ms;
  initmatch(&ms, L, src, srcl);
  kuvL_StrBuf b;
  kuvL_bufstart(L, &b);
  long long n = 0;
  while (n < maxn) {
    ms.level = 0;
    const char *e = kuv_match(&ms, src, p);
    if (e) {
      n++;
      addvalue(&ms, &b, src, e);
    }
    if (e && e > src) src = e;
    else if (src < ms.src_end) kuvL_bufaddchar(&b, *src++);
    else break;
    if (anchor) break;
  }
  kuvL_bufaddbytes(&b, src, static_cast<size_t>(ms.src_end - src));
  kuvL_bufpush(&b);
  kuv_pushnumber(L, static_cast<kuv_Num>(n));
  return 2;
}

// ---- format ----

constexpr size_t MAX_ITEM = 512;
constexpr size_t MAX_FORMAT = 20;  // '%', flags, width, precision and the letter
constexpr bool isflag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

// The builder's pieces lie above the arguments, so an argument past the last one given is
// reported missing here instead of being read from a piece.
void checkgiven(kuv_State *L, int arg, int nargs, const char *tname) {
  if (arg > nargs) kuvL_badargument(L, arg, kuv_pushformatted(L, "%s expected, got no value", tname));
}

void addquoted(kuv_State *L, kuvL_StrBuf *b, int arg) {
  size_t l;
  const char *s = kuvL_check_string(L, arg, &l);
  kuvL_bufaddchar(b, '"');
  for (size_t i = 0; i < l; i++) {
    switch (s[i]) {
      case '"': case '\\': case '\n':
        kuvL_bufaddchar(b, '\\');
        kuvL_bufaddchar(b, s[i]);
        break;
      case '\0':
        kuvL_bufaddbytes(b, "\\000", 4);
        break;
      default:
        kuvL_bufaddchar(b, s[i]);
        break;
    }
  }
  kuvL_bufaddchar(b, '"');
}

// Reads the directive after '%' into form ("%...c", zero-terminated); returns the letter's
// position. form has room for MAX_FORMAT + 1 bytes.
const char *scanformat(kuv_State *L, const char *strfrmt, char *form, bool *hasprecision) {
  const char *p = strfrmt;
  while (isflag(*p)) p++;
  if (std::isdigit(static_cast<unsigned char>(*p))) p++;
  if (std::isdigit(static_cast<unsigned char>(*p))) p++;
  *hasprecision = false;
  if (*p == '.') {
    *hasprecision = true;
    p++;
    if (std::isdigit(static_cast<unsigned char>(*p))) p++;
    if (std::isdigit(static_cast<unsigned char>(*p))) p++;
  }
  if (std::isdigit(static_cast<unsigned char>(*p)))
    kuvL_raisef(L, "invalid format (width or precision too long)");
  size_t len = static_cast<size_t>(p - strfrmt) + 2;  // with '%' and the letter
  if (len > MAX_FORMAT) kuvL_raisef(L, "invalid format (too long)");
  form[0] = '%';
  std::memcpy(form + 1, strfrmt, len - 1);
  form[len] = '\0';
  return p;
}

// The low 32 bits of x truncated toward zero (values without an integer part give INT32_MIN's
// bit pattern, as the hardware conversion does).
uint32_t low32(kuv_Num x) {
  // Within one turn either side of zero the truncated value wraps by a plain conversion.
  if (x > -4294967296.0 && x < 4294967296.0) return static_cast<uint32_t>(static_cast<int64_t>(x));
  if (!std::isfinite(x)) return 0x80000000u;
  double m = std::fmod(std::trunc(x), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<uint32_t>(m);
}

void addformatted(kuvL_StrBuf *b, const char *item, int n) {
  if (n < 0) return;
  size_t len = static_cast<size_t>(n) < MAX_ITEM ? static_cast<size_t>(n) : MAX_ITEM - 1;
  kuvL_bufaddbytes(b, item, len);
}

// Room for a directive's text written straight at the builder's position: what the area
// has left, no more than an item may hold (addformatted's limit).
size_t arearoom(const kuvL_StrBuf *b) {
  size_t room = KUVL_BUFFERSIZE - static_cast<size_t>(b->pos - b->area);
  return room < MAX_ITEM - 1 ? room : MAX_ITEM - 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int str_format(kuv_State *L) {
  int arg = 1;
  int nargs = kuv_topindex(L);
  size_t sfl;
  const char *strfrmt = kuvL_check_string(L, arg, &sfl);
  const char *strfrmt_end = strfrmt + sfl;
  kuvL_StrBuf b;
  kuvL_bufstart(L, &b);
  while (strfrmt < strfrmt_end) {
    if (*strfrmt != '%') {
      kuvL_bufaddchar(&b, *strfrmt++);
      continue;
    }
    if (*++strfrmt == '%') {
      kuvL_bufaddchar(&b, *strfrmt++);
      continue;
    }
    char form[MAX_FORMAT + 1];
    char buff[MAX_ITEM];
    if (std::isdigit(static_cast<unsigned char>(*strfrmt)) && *(strfrmt + 1) == '$')
      kuvL_raisef(L, "obsolete option (d$) to `format'");
    arg++;
    bool hasprecision;
    strfrmt = scanformat(L, strfrmt, form, &hasprecision);
    char conv = *strfrmt++;
    switch (conv) {
      case 'c': case 'd': case 'i': {
        checkgiven(L, arg, nargs, "number");
        uint32_t bits = low32(kuvL_check_number(L, arg));
        int n = conv == 'c' ? -1 : kuv_formatinteger(b.pos, arearoom(&b), form, bits);
        if (n >= 0) {
          b.pos += n;
          break;
        }
        if (conv != 'c') n = kuv_formatinteger(buff, sizeof buff, form, bits);
        if (n < 0) n = std::snprintf(buff, sizeof buff, form, static_cast<int>(static_cast<int32_t>(bits)));
        addformatted(&b, buff, n);
        break;
      }
      case 'o': case 'u': case 'x': case 'X': {
        checkgiven(L, arg, nargs, "number");
        uint32_t bits = low32(kuvL_check_number(L, arg));
        int n = kuv_formatinteger(b.pos, arearoom(&b), form, bits);
        if (n >= 0) {
          b.pos += n;
          break;
        }
        n = kuv_formatinteger(buff, sizeof buff, form, bits);
        if (n < 0) n = std::snprintf(buff, sizeof buff, form, static_cast<unsigned>(bits));
        addformatted(&b, buff, n);
        break;
      }
      case 'e': case 'E': case 'f': case 'g': case 'G': {
        checkgiven(L, arg, nargs, "number");
        double v = kuvL_check_number(L, arg);
        int n = conv == 'f' ? kuv_formatfixed(b.pos, arearoom(&b), form, v) : -1;
        if (n >= 0) {
          b.pos += n;
          break;
        }
        if (conv == 'f') n = kuv_formatfixed(buff, sizeof buff, form, v);
        if (n < 0) {
          kuv_CNumericScope cnum;
          n = std::snprintf(buff, sizeof buff, form, v);
        }
        addformatted(&b, buff, n);
        break;
      }
      case 'q':
        checkgiven(L, arg, nargs, "string");
        addquoted(L, &b, arg);
        break;
      case 's': {
        checkgiven(L, arg, nargs, "string");
        size_t l;
        const char *s = kuvL_check_string(L, arg, &l);
        if (!hasprecision && l >= 100) {
          kuv_pushcopy(L, arg);  // added whole, flags and width ignored
          kuvL_bufaddtop(&b);
        } else if (form[2] == '\0') {  // a plain "%s" copies up to the first zero byte
          kuvL_bufaddbytes(&b, s, strnlen(s, l));
        } else {
          addformatted(&b, buff, std::snprintf(buff, sizeof buff, form, s));
        }
        break;
      }
      default:  // also the end of the format
        kuvL_raisef(L, "invalid option to `format'");
    }
  }
  kuvL_bufpush(&b);
  return 1;
}
#pragma GCC diagnostic pop

constexpr kuvL_FuncEntry stringlib[] = {
    {"len", str_len},       {"sub", str_sub},     {"lower", str_lower},
    {"upper", str_upper},   {"char", str_char},   {"rep", str_rep},
    {"byte", str_byte},     {"format", str_format}, {"dump", str_dump},
    {"find", str_find},     {"gfind", str_gfind}, {"gsub", str_gsub},
    {nullptr, nullptr},
};

}  // namespace

int kuvopen_string(kuv_State *L) {
  kuvL_openlibrary(L, "string", stringlib, 0);
  return 0;
}
