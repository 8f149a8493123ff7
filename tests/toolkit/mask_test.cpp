// Text input masks: the pattern language, the three-valued match and completion.
#include <gtest/gtest.h>

#include <string>

#include "zopmask.h"

namespace {

// Compiles mask patterns into a list of nodes, matches text against them and checks the completion
// that is offered. A match gives 0 when the text cannot fit, 2 when it fits so far but more is
// required, and 1 when it is complete. The helpers compile, match and free the mask on each call,
// so cases do not influence each other. Passing a null buffer asks for the match alone; with a
// buffer the result also takes the offered completion into account.
int match(const char* pattern, const char* text) {
  ZopTextMaskNode* mask = zopTextMaskCompile(pattern);
  EXPECT_NE(mask, nullptr) << pattern;
  int result = zopTextMaskMatch(mask, text, nullptr);
  zopTextMaskFree(mask);
  return result;
}

struct Completed {
  int result;
  std::string completion;
};

Completed complete(const char* pattern, const char* text) {
  ZopTextMaskNode* mask = zopTextMaskCompile(pattern);
  EXPECT_NE(mask, nullptr) << pattern;
  // The old content shows whether the matcher writes the buffer even when it has nothing to offer:
  // the cases without a completion expect an empty string.
  char buffer[ZOP_MASK_COMPLETION_SIZE] = "stale";
  int result = zopTextMaskMatch(mask, text, buffer);
  zopTextMaskFree(mask);
  return {result, buffer};
}

TEST(Mask, Matches) {
  struct Case {
    const char* pattern;
    const char* text;
    int result;
  };
  // A bare # or @ is optional, so "###" accepts zero to three digits, while a range such as (3-3)
  // makes them required and turns "12" into 2. Reversed repeat bounds are swapped: (4-2) accepts
  // three letters. A reversed class range is read as single characters instead, so [z-a] accepts
  // "-" but not "m". Class ranges compare signed bytes: from \xe0 to a is -32 to 97, which
  // contains \x10.
  const Case cases[] = {
      {"###", "", 1},        {"###", "1", 1},         {"###", "12", 1},       {"###", "123", 1},
      {"###", "1234", 0},    {"###", "a", 0},         {"\\(3-3)#", "12", 2},  {"\\(3-3)#", "123", 1},
      {"\\(3-3)#", "12a", 0}, {"(##)", "(", 2},       {"(##)", "(1)", 1},     {"(##)", "()", 1},
      {"[a-c]x", "bx", 1},   {"[a-c]x", "dx", 0},     {"[~a-c]x", "dx", 1},   {"[~a-c]x", "bx", 0},
      {"\\(2-4)@", "ab", 1}, {"\\(2-4)@", "abcd", 1}, {"\\(2-4)@", "a", 2},   {"\\(2-4)@", "abcde", 0},
      {"\\(4-2)@", "abc", 1}, {"\\3#", "", 1},        {"\\3#", "123", 1},     {"\\3#", "1234", 0},
      {"a*b", "azb", 1},     {"a*b", "ab", 1},        {"a*b", "a", 2},        {"\\#\\*", "#*", 1},
      {"\\#", "1", 0},       {"[\\]]", "]", 1},        {"[#@]", "Q", 1},      {"[#@]", "-", 0},
      {"[*]", "*", 1},       {"[*]", "x", 0},         {"[z-a]", "-", 1},      {"[z-a]", "m", 0},
      {"$##", "12", 1},      {"$", "", 1},            {"$", "x", 0},          {"", "", 1},
      {"\\(2-2)*", "\xe9\x01", 1}, {"[\xc0-\xff]", "\xe9", 1}, {"[\xe0-a]", "\x10", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(match(c.pattern, c.text), c.result) << c.pattern << " / " << c.text;
  EXPECT_EQ(zopTextMaskMatch(nullptr, "anything", nullptr), 1);
}

TEST(Mask, SyntaxErrors) {
  // Besides broken syntax this covers two limits: a repeat count of eight digits is refused where
  // seven pass, and a class of 33 or 34 characters is refused where 31 pass.
  const char* bad[] = {
      "[abc",     "\\(2-)#",  "[a[b]",      "a]",         "\\(2-3)]", "\\3\\x",
      "abc\\",    "\\(a-3)#", "\\(2-3#",    "\\(2-3)",    "\\12345678#", "[\\",
      "[0123456789012345678901234567890123]",  // 34 characters in the class
      "[a-za-za-za-za-za-za-za-za-za-za-z]",   // 33 characters as ranges
  };
  for (const char* pattern : bad) EXPECT_EQ(zopTextMaskCompile(pattern), nullptr) << pattern;
  EXPECT_EQ(zopTextMaskCompile(nullptr), nullptr);
  // Limits that fit.
  for (const char* pattern : {"\\1234567#", "[0123456789012345678901234567890]", "[a-za-za-za-za-za-za-za-z@]"}) {
    ZopTextMaskNode* mask = zopTextMaskCompile(pattern);
    EXPECT_NE(mask, nullptr) << pattern;
    zopTextMaskFree(mask);
  }
}

TEST(Mask, CompiledForm) {
  ZopTextMaskNode* mask = zopTextMaskCompile("$\\(2-5)[~ab]x#");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->kind, ZOP_MASK_HEAD_NOCOMPLETE);
  // The list starts with a head node that carries the completion setting, so the first element of
  // the pattern is the one after it.
  ZopTextMaskNode* cls = mask->next;
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->kind, ZOP_MASK_CLASS);
  EXPECT_EQ(cls->minimum, 2);
  EXPECT_EQ(cls->maximum, 5);
  EXPECT_EQ(cls->data.cls->negated, 1);
  // The ~ is kept as a flag and does not count, which leaves a and b.
  EXPECT_EQ(cls->data.cls->length, 2);
  ZopTextMaskNode* x = cls->next;
  EXPECT_EQ(x->kind, ZOP_MASK_CHAR);
  EXPECT_EQ(x->data.character, 'x');
  EXPECT_EQ(x->minimum, 1);
  EXPECT_EQ(x->maximum, 1);
  ZopTextMaskNode* digit = x->next;
  // An element without a repeat count gets 0 to 1, unlike the plain character before it, which is
  // required once.
  EXPECT_EQ(digit->minimum, 0);
  EXPECT_EQ(digit->maximum, 1);
  EXPECT_EQ(digit->data.cls->length, 3);
  EXPECT_EQ(digit->next, nullptr);
  zopTextMaskFree(mask);
}

TEST(Mask, Completion) {
  struct Case {
    const char* pattern;
    const char* text;
    int result;
    const char* completion;
  };
  // The result is that of the text with its completion added. For "5" the offered "-" finishes the
  // second pattern's cousin without $ and gives 1, but with two more digits required after it the
  // result stays 2. A leading $ switches the offer off, so the "-" remains missing and the result
  // is 2.
  const Case cases[] = {
      {"\\(1-1)#-\\(2-2)#", "5", 2, "-"},
      {"$\\(1-1)#-", "5", 2, ""},
      {"\\(1-1)#-", "5", 1, "-"},
      {"\\(2-2)#/\\(2-2)#/", "12", 2, "/"},
      {"\\(2-2)#/\\(2-2)#/", "12/34", 1, "/"},
      {"ABC", "A", 1, "BC"},
      // Only the characters still missing of a repeated character are offered.
      {"\\(3-3)x#", "x", 1, "xx"},
      // An any-character node ends the forced text.
      {"a\\(1-1)*b", "a", 2, ""},
      // Optional elements force nothing.
      {"a\\1b\\1c", "a", 1, ""},
      // The text may end at two places of the mask: no single completion.
      {"\\(0-1)a\\(1-1)a\\(1-1)b", "a", 2, ""},
      {"###", "12", 1, ""},
      {"\\(1-1)#", "x", 0, ""},
  };
  for (const Case& c : cases) {
    Completed got = complete(c.pattern, c.text);
    EXPECT_EQ(got.result, c.result) << c.pattern << " / " << c.text;
    EXPECT_EQ(got.completion, c.completion) << c.pattern << " / " << c.text;
  }
}

TEST(Mask, LongCompletionIsCut) {
  std::string pattern(200, 'z');
  Completed got = complete(pattern.c_str(), "z");
  // Of the 199 missing characters 83 are offered. Text and completion together make 84 of the 200
  // required, hence the result 2 below.
  EXPECT_EQ(got.completion, std::string(83, 'z'));
  EXPECT_EQ(got.result, 2);
}

TEST(Mask, ManyOptionalElementsStayFast) {
  std::string pattern;
  for (int i = 0; i < 400; i++) pattern += "*";
  pattern += "!";
  std::string text(300, 'q');
  text += "?";
  // The 301 characters can be spread over the 400 optional nodes in an enormous number of ways, so
  // a matcher that tried them one after another would not finish. The stars take all the text and
  // "!" is still missing, which gives 2.
  EXPECT_EQ(match(pattern.c_str(), text.c_str()), 2);
  EXPECT_EQ(zopTextMaskCompile(std::string(1100, 'a').c_str()), nullptr);
}

}  // namespace
