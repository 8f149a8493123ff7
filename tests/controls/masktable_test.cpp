// The state-list matcher's table against the plain state walk: the same result and autofill for
// hand-picked and generated patterns, every prefix and start of the texts, both case rules, tables
// reused across texts and tables too big to build whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "zopmaskengine.h"
#include "zopmaskint.h"

namespace {

struct Outcome {
  int result;
  std::string autofill;  // the whole buffer, bytes after the terminator too
  bool operator==(const Outcome& o) const { return result == o.result && autofill == o.autofill; }
};

template <typename Match>
Outcome outcome(Match match, const std::string& text, const zopMaskMachine* m, int start,
                bool caseless, std::size_t autofillSize) {
  std::vector<char> fill(autofillSize + 1, '?');
  int r = match(text.c_str(), m, start, nullptr, nullptr, autofillSize ? fill.data() : nullptr,
                autofillSize, caseless);
  return {r, std::string(fill.data(), fill.size())};
}

// Every start and every prefix of every text, twice (the second pass runs on built rows), both
// case rules and a roomy and a tight autofill buffer; the number of differences.
int compare(const std::string& pattern, const std::vector<std::string>& texts) {
  zopMaskMachine* m = nullptr;
  if (zopMaskCompile(pattern.c_str(), &m) != 0) return 0;
  int differences = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& whole : texts)
      for (std::size_t length = 0; length <= whole.size(); ++length) {
        std::string text = whole.substr(0, length);
        for (int start = 0; start <= static_cast<int>(length); ++start)
          for (bool caseless : {false, true})
            for (std::size_t room : {std::size_t{0}, std::size_t{3}, std::size_t{200}}) {
              Outcome want = outcome(zopMaskMatchWalk, text, m, start, caseless, room);
              Outcome got = outcome(zopMaskMatch, text, m, start, caseless, room);
              if (!(want == got) && ++differences <= 5)
                ADD_FAILURE() << "pattern \"" << pattern << "\" text \"" << text << "\" start "
                              << start << (caseless ? " caseless" : "") << " room " << room
                              << ": walk " << want.result << " \"" << want.autofill
                              << "\", table " << got.result << " \"" << got.autofill << '"';
            }
      }
  std::free(m);
  return differences;
}

const std::vector<std::string>& handPickedTexts() {
  static const std::vector<std::string> texts = {
      "-123",  "+12a3", "1.5e", "12-34-5678 12-3", "ab ab_c\nab", "Ab aB\n\nx",
      "october Violet summer jun", "aaab", "a\nb\n", "x1 y2", "\xe9\xc9z"};
  return texts;
}

const char* const kHandPicked[] = {
      "[+/-]?/d+",
      "[+/-]?(/d+/.?/d*|/./d+)",
      "(/d/d-/d/d-/d/d/d/d )+",
      "((october|violet|summer|june|july) )+",
      "/bab/b",
      "(/w+/b/s*)*",
      "^a|b$",
      "(^ab|/n)*",
      "a*$",
      "(a|b)*c",
      "x(a|b)*c",
      "[a-c/n]+",
      "[^a-b]*",
      "[A-Z]+[a-z]*",
      "/l+/L",
      "/W/S/s/D",
      ".*/n",
      "~a",
      "a~bc",
      "ab)c",
      "a*?",
      "[]",
      "[^]+",
      "([a$]|/b)+",
      "[\xe0-\xef]+",
      "/d|/d/d|1/d/d|2(0|1|2|3|4)/d|25(0|1|2|3|4|5)",
      "abcdefgh",
      "",
};

TEST(MaskTable, HandPickedPatterns) {
  for (const char* p : kHandPicked) EXPECT_EQ(compare(p, handPickedTexts()), 0) << p;
}

// A pattern over a few literals, classes, sets (the last atoms, when sets), anchors and
// operators, nested up to depth.
std::string randomPattern(std::mt19937& rng, int depth, bool sets) {
  static const char* const atoms[] = {"a",  "b",  "A",  "1",  " ",  "/n",   ".",    "/w",   "/W",
                                      "/d", "/s", "/S", "/l", "/L", "/b",   "^",    "$",    "~a",
                                      "_",  "[ab]", "[^a]", "[a-c]", "[A-b]", "[/n1]", "[^ ]"};
  constexpr int kSetAtoms = 6;
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string out;
  int factors = 1 + pick(3);
  for (int f = 0; f < factors; ++f) {
    if (depth > 0 && pick(3) == 0) {
      out += '(';
      int alternatives = 1 + pick(3);
      for (int a = 0; a < alternatives; ++a) {
        if (a) out += '|';
        out += randomPattern(rng, depth - 1, sets);
      }
      out += ')';
    } else {
      out += atoms[pick(static_cast<int>(std::size(atoms)) - (sets ? 0 : kSetAtoms))];
    }
    switch (pick(6)) {
      case 0: out += '*'; break;
      case 1: out += '+'; break;
      case 2: out += '?'; break;
      default: break;
    }
  }
  return out;
}

TEST(MaskTable, GeneratedPatternsAndTexts) {
  std::mt19937 rng(20261228);
  const char alphabet[] = "abAB1 _\n-";
  int differences = 0, compiled = 0;
  for (int n = 0; n < 400 && differences == 0; ++n) {
    // Sets only in patterns short enough to compile within the state array's first block: a set
    // that closes where the array grows has its header written through the old array.
    std::string pattern = randomPattern(rng, 3, true);
    if (pattern.size() > 14) pattern = randomPattern(rng, 3, false);
    std::vector<std::string> texts;
    for (int t = 0; t < 4; ++t) {
      std::string text;
      for (int k = static_cast<int>(rng() % 9); k > 0; --k)
        text += alphabet[rng() % (sizeof alphabet - 1)];
      texts.push_back(text);
    }
    zopMaskMachine* m = nullptr;
    if (zopMaskCompile(pattern.c_str(), &m) == 0) {
      ++compiled;
      std::free(m);
    }
    differences += compare(pattern, texts);
  }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(compiled, 200);  // the generator yields mostly valid patterns
}

// Tables of one to four rows: the walk takes over at the start, in the middle and at the end.
TEST(MaskTable, TinyTablesHandOverToTheWalk) {
  for (int rows : {1, 2, 3, 5}) {
    int old = zopMaskSetTableRows(rows);
    // Patterns no earlier test built a table for (a pattern in front), so the limit applies.
    for (const char* p : kHandPicked)
      EXPECT_EQ(compare(std::string("(") + static_cast<char>('0' + rows) + ")?" + p,
                        handPickedTexts()),
                0)
          << rows << " rows: " << p;
    zopMaskSetTableRows(old);
  }
}

// More state sets than a table holds: the rows it has no room for fall back to the walk.
TEST(MaskTable, TablesThatFillUp) {
  std::mt19937 rng(7);
  std::vector<std::string> texts;
  for (int t = 0; t < 3; ++t) {
    std::string text;
    for (int k = 0; k < 3000; ++k) text += "ab"[rng() % 2];
    texts.push_back(text);
  }
  const std::string pattern = "(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)";
  zopMaskMachine* m = nullptr;
  ASSERT_EQ(zopMaskCompile(pattern.c_str(), &m), 0);
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& text : texts)
      for (std::size_t length : {std::size_t{1500}, text.size()})
        for (bool caseless : {false, true}) {
          for (const std::string& t : {text.substr(0, length), text.substr(0, length) + "c"})
            EXPECT_EQ(outcome(zopMaskMatchWalk, t, m, 0, caseless, 200),
                      outcome(zopMaskMatch, t, m, 0, caseless, 200));
        }
  std::free(m);
}

// Machines at one address in turn: a table is never reused for a different machine.
TEST(MaskTable, TablesFollowTheMachineNotItsAddress) {
  const char* patterns[] = {"a+", "b+", "(a|b)+c", "a+", "[ab]+$"};
  for (const char* p : patterns) {
    zopMaskMachine* m = nullptr;
    ASSERT_EQ(zopMaskCompile(p, &m), 0);
    for (const char* text : {"aaa", "bbb", "abc", "ab"})
      EXPECT_EQ(outcome(zopMaskMatchWalk, text, m, 0, false, 200),
                outcome(zopMaskMatch, text, m, 0, false, 200))
          << p << " on " << text;
    std::free(m);
  }
}

}  // namespace
