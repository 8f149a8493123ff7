// The input masks' pattern engine: compilation, the state-list and capture matchers, autofill,
// the search modes with their cache, and patterns at and beyond the engine's limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zopmaskengine.h"

namespace {

// Compiles each mask pattern, runs the resulting machine over a text and compares the returned
// length or negative code, plus any autofill or captures. Three helpers wrap this: run for lengths
// and autofill, compileResult for rejected patterns, captures for patterns with braces. Machines
// compiled directly belong to the caller and are freed here, while the search tests pass pattern
// text and leave the machine to the engine's cache. That cache, the capture list and the special
// characters are shared by the tests, so a test that changes them has to clear or restore them.
struct Outcome {
  int result;
  std::string autofill;
};

// A failed compile is reported with EXPECT, since ASSERT cannot be used in a function that returns
// a value; the compile code then comes back as the result with an empty autofill.
Outcome run(const std::string& pattern, const std::string& text, bool caseless = false,
            std::size_t autofillSize = ZOP_MASK_AUTOFILL_SIZE) {
  zopMaskMachine* m = nullptr;
  int rc = zopMaskCompile(pattern.c_str(), &m);
  EXPECT_EQ(rc, 0) << pattern;
  if (rc != 0) return {rc, ""};
  // The buffer has one byte more than the matcher is told. It starts as question marks, so an
  // empty autofill shows that the matcher wrote a terminator, not that the buffer happened to be
  // zeroed.
  std::vector<char> fill(autofillSize + 1, '?');
  int r = zopMaskMatch(text.c_str(), m, 0, nullptr, nullptr, fill.data(), autofillSize, caseless);
  std::free(m);
  return {r, fill.data()};
}

// The pointer starts out non-null on purpose: after a failed compile it has to be NULL, so a
// caller never keeps or frees a stale machine.
int compileResult(const std::string& pattern) {
  zopMaskState stale{};
  zopMaskMachine* m = &stale;  // must be reset
  int rc = zopMaskCompile(pattern.c_str(), &m);
  if (rc == 0) std::free(m);
  else EXPECT_EQ(m, nullptr) << pattern;
  return rc;
}

struct Case {
  const char* pattern;
  const char* text;
  // The number of characters matched from the start, which may be less than the whole text ("12a"
  // against /d+ gives 2), or one of the ZOP_MASK codes.
  int result;
};

TEST(MaskEngine, MatchResults) {
  // INCOMPLETE means the text ended while the pattern could still go on; NOMATCH means a character
  // ruled it out. Among alternatives the longest match counts: "256" fails 25(0|...|5) at the 6
  // but still fits /d/d, so the answer is 2. Numeric escapes are decimal, /x hexadecimal and /o
  // octal: 65, 0x42 and 0103 are A, B and C.
  const Case cases[] = {
      {"[+/-]?/d+", "", ZOP_MASK_INCOMPLETE},
      {"[+/-]?/d+", "+", ZOP_MASK_INCOMPLETE},
      {"[+/-]?/d+", "-5", 2},
      {"[+/-]?/d+", "1.", 1},
      {"[+/-]?/d+", "+-5", ZOP_MASK_NOMATCH},
      {"/d+", "12a", 2},
      {"/d+", "", ZOP_MASK_INCOMPLETE},
      {"[+/-]?(/d+/.?/d*|/./d+)", ".", ZOP_MASK_INCOMPLETE},
      {"[+/-]?(/d+/.?/d*|/./d+)", ".5", 2},
      {"[+/-]?(/d+/.?/d*|/./d+)", "1.", 2},
      {"[+/-]?(/d+/.?/d*|/./d+)", "0.555", 5},
      {"/d|/d/d|1/d/d|2(0|1|2|3|4)/d|25(0|1|2|3|4|5)", "255", 3},
      {"/d|/d/d|1/d/d|2(0|1|2|3|4)/d|25(0|1|2|3|4|5)", "256", 2},
      {"0|(0./d)|(0./d/d)|1", "0.555", 4},
      {"(a|b)*c", "c", 1},
      {"(a|b)*c", "ab", ZOP_MASK_INCOMPLETE},
      {"x(a|b)*c", "xc", ZOP_MASK_NOMATCH},  // the zero-repetition keeps x pointing at the branch
      {"x(a|b)*c", "xac", 3},
      {"/d+$", "12", 2},
      {"^a", "a", 1},
      {"ab)c", "abc", 2},  // the rest after an unopened ")" is ignored
      {"ab}c", "abc", 2},
      {"a*?", "aa?", 3},   // "?" after a postfix operator is a literal
      {"[]", "", ZOP_MASK_INCOMPLETE},
      {"[]", "a", ZOP_MASK_NOMATCH},
      {"[^]", "x", 1},
      {"[a$]", "$", 1},  // line anchors inside a set are members
      {"[a$]", "a", 1},
      {"/bab/b", "ab", 2},
      {"a/bb", "ab", ZOP_MASK_NOMATCH},
      {"/w/W/s/S", "a- x", 4},
      {"/l+/L", "abc1", 4},
      {".", "\n", ZOP_MASK_NOMATCH},
      {"~a", "a", ZOP_MASK_NOMATCH},
      {"/065/x42/o103", "ABC", 3},
      {"/n", "\n", 1},
      {"[a-c/n]+", "cab\n", 4},
      {"[a-z]", "\xe9", ZOP_MASK_NOMATCH},  // ranges compare signed bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(c.pattern, c.text).result, c.result) << c.pattern << " on \"" << c.text << '"';
}

TEST(MaskEngine, SyntaxErrors) {
  // Near misses of accepted patterns: "a*?" compiles but "a?*" does not, a stray "]" is an error
  // where a stray ")" or "}" is not, and a set takes /n but no raw newline.
  const char* bad[] = {"", "a|", "|a", "a**", "a?*", "a]", "[-a]", "[a-]", "(ab", "[a",
                       "{a", "[a\nb]"};
  for (const char* p : bad) EXPECT_EQ(compileResult(p), ZOP_MASK_SYNTAX) << p;
}

TEST(MaskEngine, TruncatedEscapesNeverReadPastThePattern) {
  // Besides escapes cut off by the end of the pattern, this covers values above one byte (/256,
  // and /o777, which is 511) and a first digit outside the base (/xg1, /o9ab).
  const char* bad[] = {"/", "a/", "/o1", "/o", "/x", "/x4", "/1", "/12", "[a/", "[a-/",
                       "/256", "/o777", "/xg1", "/o9ab"};
  for (const char* p : bad) EXPECT_EQ(compileResult(p), ZOP_MASK_SYNTAX) << p;
  EXPECT_EQ(run("/1ab", "\001").result, 1);  // three characters consumed, one digit read
  EXPECT_EQ(run("/x4g", "\004").result, 1);
}

TEST(MaskEngine, AutofillProposesTheForcedText) {
  // After "12" only "-" can follow, so it is proposed; the proposal stops there because /d leaves
  // a choice of digits.
  Outcome o = run("/d/d-/d/d", "12");
  EXPECT_EQ(o.result, ZOP_MASK_INCOMPLETE);
  EXPECT_EQ(o.autofill, "-");
  o = run("/d/d-/d/d", "12-3");
  EXPECT_EQ(o.result, ZOP_MASK_INCOMPLETE);
  EXPECT_EQ(o.autofill, "");
  o = run("(/d/d)/.abc", "12");
  EXPECT_EQ(o.autofill, ".abc");
  o = run("a|b", "");  // two candidates: nothing is forced
  EXPECT_EQ(o.result, ZOP_MASK_INCOMPLETE);
  EXPECT_EQ(o.autofill, "");
}

TEST(MaskEngine, AutofillThatDoesNotFitIsLeftEmpty) {
  // The forced text is 300 characters, more than the default size holds. It is dropped whole
  // instead of being cut short, and a size of 301 lets it through.
  std::string pattern = "/d" + std::string(300, 'x');
  Outcome o = run(pattern, "1");
  EXPECT_EQ(o.result, ZOP_MASK_INCOMPLETE);
  EXPECT_EQ(o.autofill, "");
  o = run(pattern, "1", false, 301);
  EXPECT_EQ(o.autofill, std::string(300, 'x'));
}

TEST(MaskEngine, CaseFoldingOnlyInTheStateListMatcher) {
  EXPECT_EQ(run("a", "A", true).result, 1);
  EXPECT_EQ(run("[a-c]x", "BX", true).result, 2);
  EXPECT_EQ(run("a", "A", false).result, ZOP_MASK_NOMATCH);
  // Braces select the capture matcher, which ignores the caseless flag.
  EXPECT_EQ(run("{a}", "A", true).result, ZOP_MASK_NOMATCH);
  EXPECT_EQ(run("{a}", "a", true).result, 1);
}

TEST(MaskEngine, LongAndWidePatterns) {
  std::string text(200000, 'a');
  EXPECT_EQ(run(text, text).result, 200000);
  std::string alternatives = "x0";
  for (int k = 1; k < 600; ++k) alternatives += "|x" + std::to_string(k);
  // x5, x59 and x599 all match here; the longest wins.
  EXPECT_EQ(run(alternatives, "x599").result, 4);
  EXPECT_EQ(run(alternatives, "x").result, ZOP_MASK_INCOMPLETE);
  // Nesting this deep must come back as a syntax error instead of exhausting the stack; 50 levels
  // still compile.
  EXPECT_EQ(compileResult(std::string(100000, '(') + "a" + std::string(100000, ')')),
            ZOP_MASK_SYNTAX);
  EXPECT_EQ(compileResult(std::string(100000, '~') + "a"), ZOP_MASK_SYNTAX);
  EXPECT_EQ(run(std::string(50, '(') + "a" + std::string(50, ')'), "a").result, 1);
}

// The set's header is linked to the state after it once that state exists, whichever length
// makes the state array grow just then.
TEST(MaskEngine, ASetClosedWhileTheStatesGrowMatches) {
  for (int n = 0; n < 140; ++n) {
    const std::string prefix(static_cast<size_t>(n), 'a');
    EXPECT_EQ(run(prefix + "[bc]", prefix + "c").result, n + 1) << n;
    EXPECT_EQ(run(prefix + "[bc]x[de]", prefix + "bxe").result, n + 3) << n;
    EXPECT_LT(run(prefix + "[bc]", prefix + "d").result, 0) << n;
  }
}

TEST(MaskEngine, CaptureNestingLimit) {
  EXPECT_EQ(compileResult(std::string(30, '{') + "a" + std::string(30, '}')), ZOP_MASK_SYNTAX);
  EXPECT_EQ(run(std::string(29, '{') + "a" + std::string(29, '}'), "a").result, 1);
}

// The callback's end is inclusive: "12" at the start of a text is 0 to 1. The search test reuses
// this struct for the capture list, where the third number is a length.
struct Captured {
  int id, start, end;
  bool operator==(const Captured&) const = default;
};

int collect(unsigned char id, int start, int end, const char*, void* data) {
  static_cast<std::vector<Captured>*>(data)->push_back({id, start, end});
  return 0;
}

// Appends captures in the order they are reported. A failed compile does not stop the function, so
// a null machine gives -99 and is harmless to free.
std::vector<Captured> captures(const char* pattern, const char* text, int* result) {
  zopMaskMachine* m = nullptr;
  EXPECT_EQ(zopMaskCompile(pattern, &m), 0) << pattern;
  std::vector<Captured> got;
  *result = m ? zopMaskMatch(text, m, 0, collect, &got, nullptr, 0, 0) : -99;
  std::free(m);
  return got;
}

TEST(MaskEngine, CaptureMatcherReportsClosedCaptures) {
  int r;
  EXPECT_EQ(captures("{/d+}-{/d+}", "12-345", &r), (std::vector<Captured>{{0, 0, 1}, {1, 3, 5}}));
  EXPECT_EQ(r, 6);
  EXPECT_EQ(captures("{a*}b", "b", &r), std::vector<Captured>{});  // empty capture left out
  EXPECT_EQ(r, 1);
  // Ids follow the opening braces, but reports follow the closing ones, so the inner capture 1
  // comes before 0.
  EXPECT_EQ(captures("{x{y}}", "xy", &r), (std::vector<Captured>{{1, 1, 1}, {0, 0, 1}}));
  // Depth first, right-hand side first: the first match found, not the longest.
  captures("{ab|a}", "ab", &r);
  EXPECT_EQ(r, 1);
  captures("{a|ab}", "ab", &r);
  EXPECT_EQ(r, 2);
  captures("{(a*)*}b", "aab", &r);  // empty loops end
  EXPECT_EQ(r, 3);
  captures("{a}", "", &r);
  EXPECT_EQ(r, ZOP_MASK_NOMATCH);  // never incomplete
}

TEST(MaskEngine, CaptureMatcherGivesUpOnExplosiveSearches) {
  int r;
  // Each of the 60 letters can match in two ways and no b follows, so a full search would try
  // about 2^60 paths. Giving up looks the same to the caller as an ordinary mismatch.
  captures("{(a|a)*}b", std::string(60, 'a').c_str(), &r);
  EXPECT_EQ(r, ZOP_MASK_NOMATCH);
}

TEST(MaskEngine, SearchModesAndTheCaptureList) {
  // The capture list outlives a search, so it is emptied first to keep earlier records out of the
  // counts below.
  zopMaskClearCaptures();
  int pos = -1;
  EXPECT_EQ(zopMaskSearch(&pos, "abc123def45", "/d+", 0, nullptr, nullptr, nullptr, 0, 0), 3);
  EXPECT_EQ(pos, 3);
  zopMaskClearCaptures();
  // "%" goes on through the whole text and records each match, yet still returns the first one's
  // length and position.
  EXPECT_EQ(zopMaskSearch(&pos, "abc123def45", "%/d+", 0, nullptr, nullptr, nullptr, 0, 0), 3);
  EXPECT_EQ(pos, 3);
  unsigned char id;
  int start, length;
  std::vector<Captured> records;
  while (zopMaskNextCapture(&id, &start, &length)) records.push_back({id, start, length});
  EXPECT_EQ(records, (std::vector<Captured>{{0, 3, 3}, {0, 9, 2}}));
  EXPECT_EQ(zopMaskNextCapture(nullptr, nullptr, nullptr), 0);
  // "@" tries the match only at the given start, so it fails at 0 and succeeds at 3, where the
  // digits begin.
  EXPECT_EQ(zopMaskSearch(&pos, "abc12", "@/d+", 0, nullptr, nullptr, nullptr, 0, 0),
            ZOP_MASK_NOMATCH);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(zopMaskSearch(&pos, "abc12", "@/d+", 3, nullptr, nullptr, nullptr, 0, 0), 2);
  EXPECT_EQ(zopMaskSearch(&pos, "abc", "a|", 0, nullptr, nullptr, nullptr, 0, 0), ZOP_MASK_SYNTAX);
  EXPECT_EQ(zopMaskSearch(&pos, "xyz", "q", 0, nullptr, nullptr, nullptr, 0, 0), ZOP_MASK_NOMATCH);
  EXPECT_EQ(pos, 0);
}

// A capture callback that searches again, inside the outer search and its cached machine.
int searchAgain(unsigned char, int, int, const char* text, void* data) {
  int pos;
  *static_cast<int*>(data) = zopMaskSearch(&pos, text, "{b+}", 0, nullptr, nullptr, nullptr, 0, 0);
  // Asks for the outer pattern again after a different one has been through the cache, while the
  // outer machine is still in use.
  zopMaskSearch(&pos, text, "{a}", 0, nullptr, nullptr, nullptr, 0, 0);
  return 0;
}

TEST(MaskEngine, NestedSearchesShareNoFreedMachine) {
  int inner = 0, pos;
  EXPECT_EQ(zopMaskSearch(&pos, "xabb", "{a}", 0, searchAgain, &inner, nullptr, 0, 0), 1);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(inner, 2);
  // The same search must still work once the nested ones have gone through the cache.
  EXPECT_EQ(zopMaskSearch(&pos, "xabb", "{a}", 0, nullptr, nullptr, nullptr, 0, 0), 1);
  std::string longPattern(250, 'a');
  EXPECT_EQ(zopMaskSearch(&pos, (longPattern + "!").c_str(), longPattern.c_str(), 0, nullptr,
                          nullptr, nullptr, 0, 0),
            250);
}

TEST(MaskEngine, SpecialCharactersCanBeReplaced) {
  EXPECT_EQ(zopMaskSetSpecialChar(17, 'x'), 0);
  EXPECT_EQ(zopMaskSetSpecialChar(-1, 'x'), 0);
  int pos;
  // Puts this pattern's machine in the cache before the escape changes; otherwise the later search
  // would not show that a stale machine is discarded.
  EXPECT_EQ(zopMaskSearch(&pos, "12", "@/d+", 0, nullptr, nullptr, nullptr, 0, 0), 2);
  ASSERT_EQ(zopMaskSetSpecialChar(9, '\\'), 1);
  EXPECT_EQ(run("\\d+", "12").result, 2);
  EXPECT_EQ(run("/d", "/d").result, 2);
  // The cached machine of the same text was compiled with the old escape.
  EXPECT_EQ(zopMaskSearch(&pos, "12", "@/d+", 0, nullptr, nullptr, nullptr, 0, 0),
            ZOP_MASK_NOMATCH);
  // The special characters are global, so the slash has to be put back or later patterns would be
  // read with the wrong escape.
  ASSERT_EQ(zopMaskSetSpecialChar(9, '/'), 1);
  EXPECT_EQ(zopMaskSearch(&pos, "12", "@/d+", 0, nullptr, nullptr, nullptr, 0, 0), 2);
}

TEST(MaskEngine, BadArguments) {
  zopMaskMachine* m = nullptr;
  ASSERT_EQ(zopMaskCompile("a", &m), 0);
  EXPECT_EQ(zopMaskMatch("a", m, 5, nullptr, nullptr, nullptr, 0, 0), ZOP_MASK_NOMATCH);
  EXPECT_EQ(zopMaskMatch("a", m, -1, nullptr, nullptr, nullptr, 0, 0), ZOP_MASK_NOMATCH);
  EXPECT_EQ(zopMaskMatch(nullptr, m, 0, nullptr, nullptr, nullptr, 0, 0), ZOP_MASK_NOMATCH);
  // The result is counted from the start offset: 1 character matched, not end position 2.
  EXPECT_EQ(zopMaskMatch("xa", m, 1, nullptr, nullptr, nullptr, 0, 0), 1);
  std::free(m);
  EXPECT_EQ(zopMaskCompile(nullptr, &m), ZOP_MASK_SYNTAX);
}

}  // namespace
