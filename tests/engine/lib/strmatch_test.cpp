// Unit tests of the pattern matcher core: items, quantifiers, captures and pattern errors.
#include "strmatch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Drives the matcher core directly, without an engine state, and turns each outcome into a string
// that the tables can compare. find tries one start position after another and prints the bounds
// and captures of the first match. A pattern error leaves kuv_match through failthrow as a
// MatchError, which error catches and returns as text. The last test calls the plain search
// helpers on raw buffers.
struct MatchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void failthrow(kuv_MatchState *, const char *msg) { throw MatchError(msg); }

// Unanchored search from position 1 ('^' anchors): "start end cap..." or "nil".
std::string find(const std::string &subject, const std::string &pattern) {
  kuv_MatchState ms;
  // The length is passed along, so zero bytes do not end the subject. Captures point into it, so
  // it must outlive their use below.
  kuv_matchinit(&ms, nullptr, failthrow, subject.c_str(), subject.size());
  const char *p = pattern.c_str();
  bool anchor = (*p == '^');
  // The loop below handles the '^' by trying the first position alone, so the matcher is given the
  // pattern without it.
  if (anchor) p++;
  const char *s = subject.c_str();
  // The loop condition compares before it advances, so the position at the end of the subject is
  // tried too. An empty subject gets one attempt, and `%f[%z]` finds the end of "ab" as "3 2".
  do {
    // Captures opened by a failed attempt must not carry over to the next start.
    ms.level = 0;
    const char *e = kuv_match(&ms, s, p);
    if (e) {
      // e points one past the match, so its offset is already the 1-based last position: `l+` in
      // "hello" spans offsets 2 to 4 and prints "3 4". An empty match ends one before it starts,
      // as in "1 0".
      std::string r = std::to_string(s - ms.src_init + 1) + " " + std::to_string(e - ms.src_init);
      for (int i = 0; i < ms.level; i++) {
        const kuv_MatchCapture &c = ms.capture[i];
        // A position capture holds a marker in len, so it must be told apart before len is used as
        // a size.
        if (c.len == KUV_CAP_POSITION) r += " @" + std::to_string(c.init - ms.src_init + 1);
        else r += " '" + std::string(c.init, static_cast<size_t>(c.len)) + "'";
      }
      EXPECT_EQ(ms.depth, 0);
      return r;
    }
  } while (s++ < ms.src_end && !anchor);
  return "nil";
}

std::string error(const std::string &subject, const std::string &pattern) {
  try {
    find(subject, pattern);
  } catch (const MatchError &e) {
    return e.what();
  }
  return "no error";
}

struct Case {
  const char *subject, *pattern, *want;
};

TEST(StrMatch, ItemsAndQuantifiers) {
  const Case cases[] = {
      {"hello", "l+", "3 4"},
      {"hello", "(l)(l)", "3 4 'l' 'l'"},
      {"hello", "()ll()", "3 4 @3 @5"},
      {"THE (quick) fox", "%((%a+)%)", "5 11 'quick'"},
      {"[[x]]", "%b[]", "1 5"},
      {"[[x]", "%b[]", "2 4"},
      {"THE END", "%f[%a]%a+", "1 3"},
      {" END", "%f[%a]%a+", "2 4"},
      {"abc", "x*", "1 0"},
      {"aaab", "a-b", "1 4"},
      {"aaab", "^a-", "1 0"},
      {"aaa", "a*$", "1 3"},
      {"a$b", "$b", "2 3"},
      {"xab", "^ab", "nil"},
      {"abcabc", "(abc)%1", "1 6 'abc'"},
      {"a.b", "%.", "2 2"},
      {"a]b", "[]]", "2 2"},
      {"a-b", "[a%-]+", "1 2"},
      {"q9Z", "[^%l]", "2 2"},
      {"key = val", "(%w+)%s*=%s*(%w+)", "1 9 'key' 'val'"},
      {"ab", "a?b", "1 2"},
      {"b", "a?b", "1 1"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(find(c.subject, c.pattern), c.want) << c.subject << " ~ " << c.pattern;
  // A zero byte inside the subject matches '.' and %z.
  EXPECT_EQ(find(std::string("a\0b", 3), "%z"), "2 2");
  // The explicit length 3 keeps the zero byte and the b; a string made from the bare literal would
  // stop at the zero.
  EXPECT_EQ(find(std::string("a\0b", 3), "a.b"), "1 3");
  // The frontier sees a zero byte before the subject and after it.
  EXPECT_EQ(find("ab", "%f[%z]"), "3 2");
  // A back-reference to a position capture never matches.
  EXPECT_EQ(find("aa", "()a%1"), "nil");
}

TEST(StrMatch, PatternErrors) {
  const Case cases[] = {
      {"a", "%", "malformed pattern (ends with `%')"},
      {"a", "[a", "malformed pattern (missing `]')"},
      {"a", "[%", "malformed pattern (missing `]')"},
      {"a", "%b", "unbalanced pattern"},
      {"a", "%bx", "unbalanced pattern"},
      {"a", "%fa", "missing `[' after `%f' in pattern"},
      {"a", "%0", "invalid capture index"},
      {"a", "(a%1)", "invalid capture index"},
      {"a", "a%2", "invalid capture index"},
      {"a", "a)", "invalid pattern capture"},
  };
  for (const Case &c : cases) EXPECT_EQ(error(c.subject, c.pattern), c.want) << c.pattern;
  std::string many;
  for (int i = 0; i < 33; i++) many += "()";
  EXPECT_EQ(error("x", many), "too many captures");
}

TEST(StrMatch, DeepPatternIsRefusedNotOverflowed) {
  std::string p;
  for (int i = 0; i < 100000; i++) p += "a?";
  EXPECT_EQ(error(std::string(1000, 'a'), p), "pattern too complex");
  // A long subject costs no depth: repetition loops instead of recursing.
  std::string subject(1 << 20, 'a');
  // 1 << 20 is 1048576, so the match ends on the b at position 1048577.
  EXPECT_EQ(find(subject + "b", "a-b"), "1 " + std::to_string(subject.size() + 1));
  EXPECT_EQ(find(subject, "^a*$"), "1 " + std::to_string(subject.size()));
}

TEST(StrMatch, PlainSearch) {
  const std::string s = "abcabd";
  EXPECT_EQ(kuv_findplain(s.data(), s.size(), "abd", 3), s.data() + 3);
  EXPECT_EQ(kuv_findplain(s.data(), s.size(), "", 0), s.data());
  EXPECT_EQ(kuv_findplain(s.data(), s.size(), "abe", 3), nullptr);
  // Just 2 bytes of the subject are offered, fewer than the 3 searched for.
  EXPECT_EQ(kuv_findplain(s.data(), 2, "abc", 3), nullptr);
  EXPECT_TRUE(kuv_hasspecials("a.b", 3));
  EXPECT_FALSE(kuv_hasspecials("abc", 3));
  EXPECT_FALSE(kuv_hasspecials("ab\0.", 4));  // only up to the first zero byte
}

}  // namespace
