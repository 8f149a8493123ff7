// Pattern matcher of the string library: classes, sets, quantifiers, captures, balances,
// frontiers and back-references, matched by backtracking with a bounded nesting depth.
#include "strmatch.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char ESC = '%';

// Keeps ms->depth equal to the number of active matcher calls.
struct DepthGuard {
  kuv_MatchState *ms;
  explicit DepthGuard(kuv_MatchState *m) : ms(m) {
    if (++ms->depth > KUV_MATCH_MAXDEPTH) kuv_matcherror(ms, "pattern too complex");
  }
  ~DepthGuard() { ms->depth--; }
  DepthGuard(const DepthGuard &) = delete;
  DepthGuard &operator=(const DepthGuard &) = delete;
};

int checkcapture(kuv_MatchState *ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == KUV_CAP_UNFINISHED)
    kuv_matcherror(ms, "invalid capture index");
  return l;
}

int capturetoclose(kuv_MatchState *ms) {
  for (int level = ms->level - 1; level >= 0; level--)
    if (ms->capture[level].len == KUV_CAP_UNFINISHED) return level;
  kuv_matcherror(ms, "invalid pattern capture");
}

// End of the single-byte class that starts at p.
const char *classend(kuv_MatchState *ms, const char *p) {
  switch (*p++) {
    case ESC:
      if (*p == '\0') kuv_matcherror(ms, "malformed pattern (ends with `%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      do {  // the first byte is always a member, so "[]]" holds ']'
        if (*p == '\0') kuv_matcherror(ms, "malformed pattern (missing `]')");
        if (*(p++) == ESC && *p != '\0') p++;
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

// The C library's classification of byte c under the current locale: its table when it is
// glibc's (what the ctype macros read), else its functions.
#if defined(__GLIBC__)
inline bool ctypeis(int c, unsigned short bit) { return ((*__ctype_b_loc())[c] & bit) != 0; }
#define KUV_CTYPE(c, glibcbit, fn) ctypeis(c, static_cast<unsigned short>(glibcbit))
#else
#define KUV_CTYPE(c, glibcbit, fn) (fn(c) != 0)
#endif

// The class letters are ASCII, which every locale lowers alike.
inline bool matchclass(int c, int cl) {
  bool res;
  int lower = (cl >= 'A' && cl <= 'Z') ? cl + ('a' - 'A') : cl;
  switch (lower) {
    case 'a': res = KUV_CTYPE(c, _ISalpha, std::isalpha); break;
    case 'c': res = KUV_CTYPE(c, _IScntrl, std::iscntrl); break;
    case 'd': res = KUV_CTYPE(c, _ISdigit, std::isdigit); break;
    case 'l': res = KUV_CTYPE(c, _ISlower, std::islower); break;
    case 'p': res = KUV_CTYPE(c, _ISpunct, std::ispunct); break;
    case 's': res = KUV_CTYPE(c, _ISspace, std::isspace); break;
    case 'u': res = KUV_CTYPE(c, _ISupper, std::isupper); break;
    case 'w': res = KUV_CTYPE(c, _ISalnum, std::isalnum); break;
    case 'x': res = KUV_CTYPE(c, _ISxdigit, std::isxdigit); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
  }
  return lower != cl ? !res : res;
}

// p points at '[' and ec at the closing ']'.
bool matchbracketclass(int c, const char *p, const char *ec) {
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == ESC) {
      p++;
      if (matchclass(c, static_cast<unsigned char>(*p))) return sig;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      p += 2;
      if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
        return sig;
    } else if (static_cast<unsigned char>(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

bool singlematch(int c, const char *p, const char *ep) {
  switch (*p) {
    case '.': return true;
    case ESC: return matchclass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return matchbracketclass(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
  }
}

bool classmatches(kuv_MatchState *ms, const char *s, const char *p, const char *ep) {
  return s < ms->src_end && singlematch(static_cast<unsigned char>(*s), p, ep);
}

const char *matchbalance(kuv_MatchState *ms, const char *s, const char *p) {
  if (*p == '\0' || *(p + 1) == '\0') kuv_matcherror(ms, "unbalanced pattern");
  if (s >= ms->src_end || *s != *p) return nullptr;
  int b = *p, e = *(p + 1);
  int cont = 1;
  while (++s < ms->src_end) {
    if (*s == e) {
      if (--cont == 0) return s + 1;
    } else if (*s == b) {
      cont++;
    }
  }
  return nullptr;
}

// The bit of glibc's classification table that each class letter tests (a, d, s, w and their
// upper-case complements), 0 for the others and without glibc.
constexpr auto tablebits = [] {
  std::array<unsigned short, 256> bits{};
#if defined(__GLIBC__)
  for (int d = 0; d < 2; d++) {
    int up = d * ('A' - 'a');
    bits['a' + up] = static_cast<unsigned short>(_ISalpha);
    bits['d' + up] = static_cast<unsigned short>(_ISdigit);
    bits['s' + up] = static_cast<unsigned short>(_ISspace);
    bits['w' + up] = static_cast<unsigned short>(_ISalnum);
  }
#endif
  return bits;
}();
inline unsigned short tablebit(int cl) { return tablebits[static_cast<unsigned char>(cl)]; }

// The first byte from q (before end) whose membership in the table's class bit is not
// want; end when there is none.
inline const char *tablescan(const char *q, const char *end, unsigned short bit, bool want) {
#if defined(__GLIBC__)
  const unsigned short *table = *__ctype_b_loc();
  if (want && !(table[0] & bit)) {
    // The zero byte after the subject is outside the class and ends the run.
    while (table[static_cast<unsigned char>(*q)] & bit) q++;
    return q;
  }
  while (q < end && ((table[static_cast<unsigned char>(*q)] & bit) != 0) == want) q++;
#else
  (void)end, (void)bit, (void)want;
#endif
  return q;
}

// Length of the run of bytes from s that the single class p .. ep matches.
std::ptrdiff_t classrun(const kuv_MatchState *ms, const char *s, const char *p, const char *ep) {
  const char *q = s;
  const char *end = ms->src_end;
  switch (*p) {
    case '.':
      return end - s;
    case ESC: {
      int cl = static_cast<unsigned char>(p[1]);
      if (unsigned short bit = tablebit(cl)) return tablescan(q, end, bit, cl >= 'a') - s;
      while (q < end && matchclass(static_cast<unsigned char>(*q), cl)) q++;
      break;
    }
    case '[':
      if (p[1] == '^' && ep - p == 4 && p[2] != ESC) {  // [^x]: up to the next x
        const void *hit = std::memchr(q, p[2], static_cast<size_t>(end - q));
        return (hit ? static_cast<const char *>(hit) : end) - s;
      }
      while (q < end && matchbracketclass(static_cast<unsigned char>(*q), p, ep - 1)) q++;
      break;
    default: {
      char ch = *p;
      while (q < end && *q == ch) q++;
      break;
    }
  }
  return q - s;
}

const char *maxexpand(kuv_MatchState *ms, const char *s, const char *p, const char *ep) {
  std::ptrdiff_t i = classrun(ms, s, p, ep);
  while (i >= 0) {  // try the longest run first
    const char *res = kuv_match(ms, s + i, ep + 1);
    if (res) return res;
    i--;
  }
  return nullptr;
}

const char *minexpand(kuv_MatchState *ms, const char *s, const char *p, const char *ep) {
  for (;;) {
    const char *res = kuv_match(ms, s, ep + 1);
    if (res) return res;
    if (classmatches(ms, s, p, ep)) s++;
    else return nullptr;
  }
}

const char *startcapture(kuv_MatchState *ms, const char *s, const char *p, std::ptrdiff_t what) {
  int level = ms->level;
  if (level >= KUV_MAXCAPTURES) kuv_matcherror(ms, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char *res = kuv_match(ms, s, p);
  if (res == nullptr) ms->level--;
  return res;
}

const char *endcapture(kuv_MatchState *ms, const char *s, const char *p) {
  int l = capturetoclose(ms);
  ms->capture[l].len = s - ms->capture[l].init;
  const char *res = kuv_match(ms, s, p);
  if (res == nullptr) ms->capture[l].len = KUV_CAP_UNFINISHED;
  return res;
}

const char *matchcapture(kuv_MatchState *ms, const char *s, int l) {
  l = checkcapture(ms, l);
  std::ptrdiff_t len = ms->capture[l].len;
  if (len < 0) return nullptr;  // a position capture holds no bytes
  if (ms->src_end - s >= len && std::memcmp(ms->capture[l].init, s, static_cast<size_t>(len)) == 0)
    return s + len;
  return nullptr;
}

}  // namespace

void kuv_matcherror(kuv_MatchState *ms, const char *msg) {
  ms->fail(ms, msg);
  std::abort();  // fail never returns
}

const char *kuv_match(kuv_MatchState *ms, const char *s, const char *p) {
  DepthGuard guard(ms);
  for (;;) {
    switch (*p) {
      case '\0':
        return s;
      case '(':
        if (*(p + 1) == ')') return startcapture(ms, s, p + 2, KUV_CAP_POSITION);
        return startcapture(ms, s, p + 1, KUV_CAP_UNFINISHED);
      case ')':
        return endcapture(ms, s, p + 1);
      case ESC:
        if (*(p + 1) == 'b') {
          s = matchbalance(ms, s, p + 2);
          if (s == nullptr) return nullptr;
          p += 4;
          continue;
        }
        if (*(p + 1) == 'f') {
          p += 2;
          if (*p != '[') kuv_matcherror(ms, "missing `[' after `%f' in pattern");
          const char *ep = classend(ms, p);
          int prev = (s == ms->src_init) ? 0 : static_cast<unsigned char>(*(s - 1));
          int cur = static_cast<unsigned char>(*s);  // the zero byte at the subject end
          if (matchbracketclass(prev, p, ep - 1) || !matchbracketclass(cur, p, ep - 1))
            return nullptr;
          p = ep;
          continue;
        }
        if (std::isdigit(static_cast<unsigned char>(*(p + 1)))) {
          s = matchcapture(ms, s, static_cast<unsigned char>(*(p + 1)));
          if (s == nullptr) return nullptr;
          p += 2;
          continue;
        }
        break;
      case '$':
        if (*(p + 1) == '\0') return (s == ms->src_end) ? s : nullptr;
        break;
      default:
        break;
    }
    const char *ep = classend(ms, p);
    bool m = classmatches(ms, s, p, ep);
    switch (*ep) {
      case '?': {
        if (m) {
          const char *res = kuv_match(ms, s + 1, ep + 1);
          if (res) return res;
        }
        p = ep + 1;
        continue;
      }
      case '*':
        return maxexpand(ms, s, p, ep);
      case '+':
        return m ? maxexpand(ms, s + 1, p, ep) : nullptr;
      case '-':
        return minexpand(ms, s, p, ep);
      default:
        if (!m) return nullptr;
        s++;
        p = ep;
        continue;
    }
  }
}

const char *kuv_singlerun(kuv_MatchState *ms, const char *p) {
  if (p[0] == ESC && p[1] != '\0' && p[2] == '+' && p[3] == '\0') {  // "%a+" and the like
    bool item = p[1] == 'b' || p[1] == 'f' || (p[1] >= '0' && p[1] <= '9');
    return item ? nullptr : p + 2;
  }
  if (*p == '\0' || *p == '(' || *p == ')') return nullptr;
  if (*p == ESC && (p[1] == 'b' || p[1] == 'f' || std::isdigit(static_cast<unsigned char>(p[1]))))
    return nullptr;
  const char *ep = classend(ms, p);  // raises for a malformed class, as a match would
  return *ep == '+' && ep[1] == '\0' ? ep : nullptr;
}

const char *kuv_findrun(kuv_MatchState *ms, const char *s, const char *p, const char *ep,
                        const char **start) {
  const char *end = ms->src_end;
  if (s >= end) return nullptr;
  // The first byte of the class: where the run's own scan (classrun) is quick, so is this.
  const char *q = s;
  switch (*p) {
    case '.':
      break;
    case '[':
      if (p[1] == '^' && ep - p == 4 && p[2] != ESC) {  // [^x]: the first byte that is not x
        while (q < end && *q == p[2]) q++;
        break;
      }
      while (q < end && !matchbracketclass(static_cast<unsigned char>(*q), p, ep - 1)) q++;
      break;
    case ESC: {
      int cl = static_cast<unsigned char>(p[1]);
      if (unsigned short bit = tablebit(cl)) {  // both scans here
        bool want = cl >= 'a';
        q = tablescan(q, end, bit, !want);
        if (q >= end) return nullptr;
        *start = q;
        return tablescan(q + 1, end, bit, want);
      }
      while (q < end && !matchclass(static_cast<unsigned char>(*q), cl)) q++;
      break;
    }
    default: {
      const void *hit = std::memchr(q, *p, static_cast<size_t>(end - q));
      q = hit ? static_cast<const char *>(hit) : end;
      break;
    }
  }
  if (q >= end) return nullptr;
  *start = q;
  return q + 1 + classrun(ms, q + 1, p, ep);
}

const char *kuv_findplain(const char *s, std::size_t ls, const char *p, std::size_t lp) {
  if (lp == 0) return s;
  if (lp > ls) return nullptr;
  const char *last = s + (ls - lp);
  while (s <= last) {
    const void *hit = std::memchr(s, *p, static_cast<size_t>(last - s) + 1);
    if (hit == nullptr) return nullptr;
    const char *q = static_cast<const char *>(hit);
    if (std::memcmp(q + 1, p + 1, lp - 1) == 0) return q;
    s = q + 1;
  }
  return nullptr;
}

bool kuv_hasspecials(const char *p, std::size_t lp) {
  std::size_t n = strnlen(p, lp);
  return std::strcspn(p, KUV_PATTERN_SPECIALS) < n;
}
