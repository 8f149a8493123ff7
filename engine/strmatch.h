// Pattern matcher of the string library: one backtracking match over a subject string.
// Self-contained (no engine calls); errors go through the match state's fail routine.
#pragma once

#include <cstddef>

struct kuv_State;

inline constexpr int KUV_MAXCAPTURES = 32;
inline constexpr std::ptrdiff_t KUV_CAP_UNFINISHED = -1;
inline constexpr std::ptrdiff_t KUV_CAP_POSITION = -2;
// Nested matcher calls allowed before a pattern is refused as too complex.
inline constexpr int KUV_MATCH_MAXDEPTH = 200;

// Characters that make a search use the matcher instead of a plain byte search.
inline constexpr char KUV_PATTERN_SPECIALS[] = "^$*+?.([%-";

struct kuv_MatchCapture {
  const char *init;
  std::ptrdiff_t len;  // KUV_CAP_UNFINISHED while open, KUV_CAP_POSITION for "()"
};

struct kuv_MatchState {
  const char *src_init;  // start of the subject
  const char *src_end;   // end of the subject (a zero byte follows it)
  kuv_State *L;          // engine state, for fail
  int level;             // number of captures
  kuv_MatchCapture capture[KUV_MAXCAPTURES];
  int depth;             // nesting of matcher calls
  // Raises the error msg; must not return.
  void (*fail)(kuv_MatchState *ms, const char *msg);
};

// Prepares ms for matching the subject [s, s + len) (s[len] must be a zero byte).
inline void kuv_matchinit(kuv_MatchState *ms, kuv_State *L,
                          void (*fail)(kuv_MatchState *, const char *), const char *s,
                          std::size_t len) {
  ms->src_init = s;
  ms->src_end = s + len;
  ms->L = L;
  ms->level = 0;
  ms->depth = 0;
  ms->fail = fail;
}

// Matches the zero-terminated pattern p at subject position s; the end of the match, or NULL.
// ms->level must be 0 before each attempt.
const char *kuv_match(kuv_MatchState *ms, const char *s, const char *p);

// Raises msg through ms->fail.
[[noreturn]] void kuv_matcherror(kuv_MatchState *ms, const char *msg);

// The first occurrence of [p, p + lp) in [s, s + ls), or NULL; an empty needle is found at s.
// When p is one single-character class followed by '+' and nothing else: the end of the
// class (at the '+'), else NULL; raises for a malformed class.
const char *kuv_singlerun(kuv_MatchState *ms, const char *p);
// For such a p, its class ending at ep: the first match from s, as kuv_match tried at each
// position would find it: its start in *start and its end returned (NULL when none).
const char *kuv_findrun(kuv_MatchState *ms, const char *s, const char *p, const char *ep,
                        const char **start);

const char *kuv_findplain(const char *s, std::size_t ls, const char *p, std::size_t lp);

// True when the first lp bytes of p (up to its first zero byte) hold a special character.
bool kuv_hasspecials(const char *p, std::size_t lp);
