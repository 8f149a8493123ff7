// Input masks on fields: keys typed into masked texts, lists and matrix cells through the edit
// callback the mask takes over, limits, autofill, the checks, and attributes set by hand.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "zop.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zopcore.h"
#include "zophandle.h"
#include "zopmaskfield.h"
#include "zopregistry.h"

namespace {

// Drives the mask functions without a window. A test puts a mask on an element, and the typing
// helper then looks up the callback named in the element's edit attribute, calls it with the text
// as it would stand after the key, and applies the answer to VALUE. Application callbacks
// registered by name record their calls in file-level variables, which shows whether an accepted
// or refused key was passed on. Values written straight into attributes bypass the hook, so the
// check and get functions can also be tried on texts that typing would refuse.
typedef int (*TextEdit)(Zhandle*, int, const char*);
typedef int (*MatrixEdit)(Zhandle*, int, int, int, int, const char*);

template <typename To, typename From>
To callbackCast(From f) {
  // Converting back to the original signature gives the original pointer, but a call through any
  // other type is undefined. A function stored as Zcallback must therefore be cast to its real
  // signature before it is called.
  return reinterpret_cast<To>(reinterpret_cast<void (*)()>(f));
}

int gAppCalls = 0;
std::string gAppSaw;
int appAction(Zhandle*, int, const char* after) {
  ++gAppCalls;
  gAppSaw = after;
  return ZOP_DEFAULT;
}
// Line passed in the latest matrixApp call. SetUp does not clear it, so read it only after a call
// made in the same test.
int gCellLine = 0;
int matrixApp(Zhandle*, int, int line, int, int, const char* after) {
  ++gAppCalls;
  gCellLine = line;
  gAppSaw = after;
  return ZOP_DEFAULT;
}
int gMatched = 0;
int matched(Zhandle*) {
  ++gMatched;
  return ZOP_DEFAULT;
}

class MaskField : public ::testing::Test {
 protected:
  void SetUp() override {
    // The core opens before the mask module and before any function is registered. TearDown
    // destroys the remaining elements while the core is still open.
    zopCoreOpen();
    zopMaskOpen();
    ZopSetFunction("app_action", callbackCast<Zcallback>(appAction));
    ZopSetFunction("app_matched", matched);
    ZopSetFunction("app_matrix", callbackCast<Zcallback>(matrixApp));
    gAppCalls = 0;
    gMatched = 0;
    gAppSaw.clear();
  }
  void TearDown() override {
    while (Zhandle* e = zopHandleAnyRoot()) ZopDestroy(e);
    zopCoreClose();
    while (zopDialogListPop()) {
    }
  }

  // Types one character at the end of the field as the driver does: the edit callback sees the
  // text after the key; DEFAULT keeps it unless the callback set VALUE itself, IGNORE drops it.
  static int type(Zhandle* field, char c, int key = 0) {
    const char* attribute = ZopGetType(field) == zopClassName.list ? "EDIT_CB" : "ACTION";
    // Copied before the call because the callback may replace VALUE. A missing value counts as
    // empty text.
    std::string before = ZopGetAttribute(field, "VALUE") ? ZopGetAttribute(field, "VALUE") : "";
    std::string after = before + c;
    // The attribute must name a registered function, so a field needs its mask before anything is
    // typed into it.
    Zcallback cb = ZopGetFunction(ZopGetAttribute(field, attribute));
    int answer = callbackCast<TextEdit>(cb)(field, key ? key : c, after.data());
    std::string now = ZopGetAttribute(field, "VALUE") ? ZopGetAttribute(field, "VALUE") : "";
    // An unchanged VALUE means the callback left storing to the caller. With autofill on
    // /d/d-/d/d, typing 2 after "1" makes the callback store "12-"; that differs from "1", so it
    // is not overwritten with "12".
    if (answer == ZOP_DEFAULT && now == before) ZopStoreAttribute(field, "VALUE", after.c_str());
    return answer;
  }
  static std::string value(Zhandle* field) {
    const char* v = ZopGetAttribute(field, "VALUE");
    return v ? v : "";
  }
  // Answers are dropped, so a refused key shows only as a character absent from VALUE afterwards.
  static void typeAll(Zhandle* field, const char* text) {
    for (const char* p = text; *p; ++p) type(field, *p);
  }
};

TEST_F(MaskField, IntegerLimitsApplyWhileTyping) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSetInt(t, 0, 0, 100), 1);
  EXPECT_EQ(type(t, '1'), ZOP_DEFAULT);
  EXPECT_EQ(type(t, '2'), ZOP_DEFAULT);
  EXPECT_EQ(type(t, '0'), ZOP_IGNORE);  // 120 is above the maximum
  EXPECT_EQ(value(t), "12");
  // Emptied so that the sign is tried as the first character; after "12" it would be refused for
  // its position alone.
  ZopStoreAttribute(t, "VALUE", "");
  EXPECT_EQ(type(t, '-'), ZOP_IGNORE);  // no sign in the pattern
  EXPECT_STREQ(ZopGetAttribute(t, "zopmaskTYPE"), "I");
  EXPECT_STREQ(ZopGetAttribute(t, "zopmaskMAX"), "100");
}

TEST_F(MaskField, SignedIntegerMask) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSetInt(t, 0, -5, 5), 1);
  EXPECT_EQ(type(t, '-'), ZOP_DEFAULT);  // a beginning of a match, read as 0
  EXPECT_EQ(ZopMaskCheck(t), 0);
  // "-7" is below -5. The refused key leaves "-" in place, so the 3 that follows makes "-3", which
  // is in range.
  EXPECT_EQ(type(t, '7'), ZOP_IGNORE);
  EXPECT_EQ(type(t, '3'), ZOP_DEFAULT);
  EXPECT_EQ(ZopMaskCheck(t), 1);
  int n = 99;
  EXPECT_EQ(ZopMaskGetInt(t, &n), 1);
  EXPECT_EQ(n, -3);
}

TEST_F(MaskField, IntegersReadAsTheToolkitReadsThemAndSaturate) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSetInt(t, 0, INT_MIN, INT_MAX), 1);
  const std::string longest(4000, '7');
  const char* texts[] = {"0", "-0", "+12", "2147483647", "2147483648", "-2147483648", "-2147483649",
                         "00000000000002147483647", "-00000000000002147483648", "9999999999",
                         "10000000000", "-99999999999", longest.c_str()};
  for (const char* text : texts) {
    // Stored directly, so texts beyond the int range reach the reader without passing the typing
    // limits.
    ZopStoreAttribute(t, "VALUE", text);
    int expected = 0;
    ASSERT_TRUE(zopReadInt(text, &expected));
    // None of the texts reads as 1, so a result that was never written would show.
    int n = 1;
    EXPECT_EQ(ZopMaskGetInt(t, &n), 1) << text;
    EXPECT_EQ(n, expected) << text;
  }
  // The loop only compares two readers with each other; this pins the saturated value itself.
  EXPECT_EQ(zopIntOf(longest.c_str()), INT_MAX);
}

// Long decimals, a few near halfway between two floats, read as strtof reads the whole text.
TEST_F(MaskField, LongRealsReadAsStrtofReadsThem) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSetFloat(t, 0, -3.4e38f, 3.4e38f), 1);
  std::mt19937 random(7);
  auto digits = [&](std::size_t n) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) d += static_cast<char>('0' + random() % 10);
    return d;
  };
  // These cover a long run of zeros after the point, a negative zero, 2000 leading zeros, and a
  // value below 1e-50, which is too small for a float and reads as 0.
  std::vector<std::string> texts = {"3." + std::string(3000, '0'), "-0." + std::string(3000, '0'),
                                    std::string(2000, '0') + "1.5" + digits(2000),
                                    "." + std::string(50, '0') + digits(60)};
  for (int k = 0; k < 150; ++k) {
    std::string text = random() % 2 ? "-" : "";
    // At most 38 digits stand before the point, so the value stays under 1e38 and cannot overflow
    // a float.
    text += digits(random() % 39) + "." + digits(random() % 3000);
    texts.push_back(text);
  }
  // Exactly halfway, just above and just below: the halfway point of a float and the next one
  // is a double, printed exactly.
  for (int k = 0; k < 60; ++k) {
    const float f = std::ldexp(1.0f + static_cast<float>(random() % (1 << 23)) / (1 << 23),
                               static_cast<int>(random() % 41) - 20);
    // The midpoint of two neighbouring floats needs one more significant bit than a float has, so
    // a double holds it exactly: between 1 and 1 + 2^-23 it is 1 + 2^-24.
    const double half = (static_cast<double>(f) + std::nextafter(f, 1e30f)) / 2;
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.200f", half);
    std::string e = exact;
    e.erase(e.find_last_not_of('0') + 1);
    texts.push_back(e + std::string(3000, '0'));
    // The last digit lifts the text just above the tie. A reader that stopped before it would see
    // an exact tie and could round down.
    texts.push_back(e + std::string(3000, '0') + "1");
    std::string below = e;
    // With the zeros trimmed, the last digit of such a midpoint is 5, so lowering it needs no
    // borrow. The nines added next bring the text just under the tie.
    --below.back();
    texts.push_back(below + std::string(3000, '9'));
  }
  for (const std::string& text : texts) {
    ZopStoreAttribute(t, "VALUE", text.c_str());
    const float expected = std::strtof(text.c_str(), nullptr);
    float f = -1;
    ASSERT_EQ(ZopMaskGetFloat(t, &f), 1) << text.substr(0, 60);
    EXPECT_EQ(f, expected) << text.substr(0, 60);
    // -0.0 compares equal to 0.0, so the sign needs its own check.
    EXPECT_EQ(std::signbit(f), std::signbit(expected)) << text.substr(0, 60);
  }
}

TEST_F(MaskField, RealNumberMask) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSetFloat(t, 0, 0.0f, 10.0f), 1);
  EXPECT_EQ(type(t, '.'), ZOP_DEFAULT);
  EXPECT_EQ(ZopMaskCheck(t), 0);
  typeAll(t, "5");
  EXPECT_EQ(value(t), ".5");
  EXPECT_EQ(ZopMaskCheck(t), 1);
  ZopStoreAttribute(t, "VALUE", "10");
  EXPECT_EQ(type(t, '.'), ZOP_DEFAULT);
  EXPECT_EQ(type(t, '5'), ZOP_IGNORE);  // 10.5 is above the maximum
  double d = -1;
  ZopStoreAttribute(t, "VALUE", "");
  EXPECT_EQ(ZopMaskGetDouble(t, &d), 0);  // empty: no number
  // The failed read still writes the result: the -1 from before the call is replaced by 0.
  EXPECT_EQ(d, 0.0);
}

TEST_F(MaskField, AutofillAddsTheForcedCharacters) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(t, "/d/d-/d/d", 1, 0), 1);
  typeAll(t, "12");
  EXPECT_EQ(value(t), "12-");
  // Caret positions count from 1, so 4 is just after the three characters of "12-".
  EXPECT_STREQ(ZopGetAttribute(t, "CARET"), "4");
  EXPECT_EQ(ZopMaskCheck(t), 0);
  typeAll(t, "34");
  EXPECT_EQ(value(t), "12-34");
  EXPECT_EQ(ZopMaskCheck(t), 1);

  Zhandle* plain = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(plain, "/d/d-/d/d", 0, 0), 1);
  typeAll(plain, "12");
  EXPECT_EQ(value(plain), "12");
  EXPECT_EQ(type(plain, 'x'), ZOP_IGNORE);
  typeAll(plain, "-34");
  EXPECT_EQ(ZopMaskCheck(plain), 1);
}

TEST_F(MaskField, CaseInsensitiveMask) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(t, "abc", 0, 1), 1);
  typeAll(t, "ABC");
  // Matching ignores case, but the text keeps the capitals as typed.
  EXPECT_EQ(value(t), "ABC");
  EXPECT_EQ(ZopMaskCheck(t), 1);
}

TEST_F(MaskField, BadPatternLeavesTheEarlierMaskWorking) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(t, "/d+", 0, 0), 1);
  EXPECT_EQ(ZopMaskSet(t, "a|", 0, 0), 0);
  EXPECT_STREQ(ZopGetAttribute(t, "zopmaskMASK"), "/d+");
  EXPECT_EQ(type(t, 'a'), ZOP_IGNORE);
  EXPECT_EQ(type(t, '1'), ZOP_DEFAULT);
}

TEST_F(MaskField, TheApplicationCallbackKeepsBeingCalled) {
  Zhandle* t = ZopText("app_action");
  ASSERT_EQ(ZopMaskSet(t, "/d+", 0, 0), 1);
  // By now ACTION names the mask's own hook. Saving that as the earlier callback would lose
  // app_action.
  ASSERT_EQ(ZopMaskSet(t, "[0-9a]+", 0, 0), 1);  // a second mask keeps the first callback
  EXPECT_STREQ(ZopGetAttribute(t, "ACTION"), "zopmaskACTION");
  // Only the second pattern accepts a letter, so this also shows that it replaced the first.
  EXPECT_EQ(type(t, 'a'), ZOP_DEFAULT);
  EXPECT_EQ(gAppCalls, 1);
  EXPECT_EQ(gAppSaw, "a");
  EXPECT_EQ(type(t, '-'), ZOP_IGNORE);  // refused keys never reach it
  EXPECT_EQ(gAppCalls, 1);
}

TEST_F(MaskField, MatchCallbackAfterAWholeMatch) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(t, "/d/d", 0, 0), 1);
  ZopSetAttribute(t, "zopmaskMATCH_CB", "app_matched");
  type(t, '1');
  EXPECT_EQ(gMatched, 0);
  type(t, '2');
  EXPECT_EQ(gMatched, 1);
}

TEST_F(MaskField, ListsUseTheirEditCallback) {
  Zhandle* l = ZopList(nullptr);
  ZopSetAttribute(l, "EDIT_CB", "app_action");
  ASSERT_EQ(ZopMaskSet(l, "/l+", 0, 0), 1);
  EXPECT_STREQ(ZopGetAttribute(l, "EDIT_CB"), "zopmaskACTION");
  EXPECT_EQ(type(l, 'x'), ZOP_DEFAULT);
  EXPECT_EQ(type(l, '1'), ZOP_IGNORE);
  EXPECT_EQ(gAppCalls, 1);
}

// Makes an ordinary user element, so the probe differs from the accepted "user" case by its class
// alone.
Zhandle* userCreate(Zclass*, void**) { return ZopUser(); }

// Classes whose ACTION the driver never calls take the hook; those it calls with other
// arguments, and elements of user classes, are refused and left as they were.
TEST_F(MaskField, MaskedClasses) {
  Zclass* probe = zopClassCreate("maskprobe", nullptr);
  ASSERT_NE(probe, nullptr);
  zopClassSetMethod(probe, "CREATE", callbackCast<Zcallback>(userCreate));
  struct Case {
    const char* name;
    Zhandle* element;
    int taken;
  } cases[] = {
      {"text", ZopText(nullptr), 1},       {"multiline", ZopMultiline(nullptr), 1},
      {"fill", ZopFill(), 1},              {"label", ZopLabel("l"), 1},
      {"frame", ZopFrame(nullptr), 1},     {"hbox", ZopHbox(nullptr), 1},
      {"radio", ZopRadio(nullptr), 1},     {"user", ZopUser(), 1},
      {"button", ZopButton("b", nullptr), 0}, {"toggle", ZopToggle("t", nullptr), 0},
      {"item", ZopItem("i", nullptr), 0},  {"canvas", ZopCanvas(nullptr), 0},
      {"user class", ZopCreate("maskprobe"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.element, nullptr);
    // Set before the masks, so that a refusal can be seen to leave the name in place.
    ZopSetAttribute(c.element, "ACTION", "app_action");
    EXPECT_EQ(ZopMaskSet(c.element, "/d+", 0, 0), c.taken);
    EXPECT_EQ(ZopMaskSetInt(c.element, 0, 0, 9), c.taken);
    if (c.taken) {
      EXPECT_STREQ(ZopGetAttribute(c.element, "ACTION"), "zopmaskACTION");
      EXPECT_STREQ(ZopGetAttribute(c.element, "zopmaskMASK"), "/d+");
      EXPECT_EQ(type(c.element, 'x'), ZOP_IGNORE);
      EXPECT_EQ(type(c.element, '7'), ZOP_DEFAULT);
      EXPECT_EQ(value(c.element), "7");
    } else {
      EXPECT_STREQ(ZopGetAttribute(c.element, "ACTION"), "app_action");
      EXPECT_EQ(ZopGetAttribute(c.element, "zopmaskMASK"), nullptr);
    }
  }
  Zhandle* t = ZopText(nullptr);
  EXPECT_EQ(ZopMaskMatSet(t, "/d", 0, 0, 1, 1), 0);
  EXPECT_EQ(ZopMaskSet(nullptr, "/d", 0, 0), 0);
  EXPECT_EQ(ZopMaskCheck(t), 1);  // no mask
}

TEST_F(MaskField, ChangedPatternIsCompiledAtItsNextUse) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(t, "/d+", 0, 0), 1);
  ZopStoreAttribute(t, "zopmaskMASK", "/l+");
  EXPECT_EQ(type(t, '1'), ZOP_IGNORE);
  EXPECT_EQ(type(t, 'x'), ZOP_DEFAULT);
  // Records the pattern last compiled, which now agrees with the one stored by hand.
  EXPECT_STREQ(ZopGetAttribute(t, "zopmaskInternalMask"), "/l+");
  ZopStoreAttribute(t, "zopmaskMASK", "(");  // does not compile: no mask for this use
  EXPECT_EQ(type(t, '1'), ZOP_DEFAULT);
}

TEST_F(MaskField, PointersSetByHandAreNeverUsed) {
  EXPECT_TRUE(zopAttribIsPointer("zopmaskInternalMachine"));
  EXPECT_TRUE(zopAttribIsPointer("zopmaskInternalOldACTION"));
  Zhandle* t = ZopText("app_action");
  ASSERT_EQ(ZopMaskSet(t, "/d+", 0, 0), 1);
  // Both attributes normally hold pointers; following this text as one would read arbitrary
  // memory.
  ZopStoreAttribute(t, "zopmaskInternalMachine", "not a machine at all, just text");
  ZopStoreAttribute(t, "zopmaskInternalOldACTION", "not a function either");
  EXPECT_EQ(type(t, 'a'), ZOP_IGNORE);
  EXPECT_EQ(type(t, '1'), ZOP_DEFAULT);  // recompiled; the forged callback is not called
  EXPECT_EQ(gAppCalls, 0);
}

TEST_F(MaskField, LongTextsAndAutofill) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(t, "/d*x", 1, 0), 1);
  std::string pasted(5000, '7');
  ZopStoreAttribute(t, "VALUE", pasted.c_str());
  EXPECT_EQ(type(t, '7'), ZOP_DEFAULT);
  // After digits either another digit or x may follow, so nothing is forced and only the typed 7
  // is added to the 5000.
  EXPECT_EQ(value(t).size(), 5001u);
  EXPECT_EQ(ZopMaskCheck(t), 0);
}

TEST_F(MaskField, MatrixCellsHaveTheirOwnMasks) {
  // A bare class named "matrix" is enough here, since the hook is called directly with a line and
  // column.
  ASSERT_NE(zopClassCreate("matrix", nullptr), nullptr);
  Zhandle* m = ZopCreate("matrix");
  ASSERT_NE(m, nullptr);
  // For a matrix the application's callback is named here, while ACTION goes to the mask's hook.
  ZopSetAttribute(m, "ZOP_MATRIX_APP_ACTION", "app_matrix");
  ASSERT_EQ(ZopMaskMatSetInt(m, 0, 1, 9, 2, 3), 1);
  EXPECT_STREQ(ZopGetAttribute(m, "zopmaskMASK2:3"), "/d+");
  EXPECT_STREQ(ZopGetAttribute(m, "ACTION"), "zopmaskMATACTION");
  auto hook = callbackCast<MatrixEdit>(ZopGetFunction("zopmaskMATACTION"));
  char ten[] = "10", five[] = "5", letter[] = "a";
  EXPECT_EQ(hook(m, '0', 2, 3, 1, ten), ZOP_IGNORE);
  EXPECT_EQ(hook(m, '5', 2, 3, 1, five), ZOP_DEFAULT);
  EXPECT_EQ(gAppCalls, 1);
  EXPECT_EQ(gAppSaw, "5");
  EXPECT_EQ(hook(m, 'a', 1, 1, 1, letter), ZOP_DEFAULT);  // another cell has no mask
  EXPECT_EQ(gCellLine, 1);
  ZopStoreAttribute(m, "2:3", "12");
  // "12" fits /d+ but exceeds 9, so the check applies the limits as well as the pattern.
  EXPECT_EQ(ZopMaskMatCheck(m, 2, 3), 0);
  ZopStoreAttribute(m, "2:3", "7");
  EXPECT_EQ(ZopMaskMatCheck(m, 2, 3), 1);
  float f = 0;
  EXPECT_EQ(ZopMaskMatGetFloat(m, &f, 2, 3), 1);
  EXPECT_EQ(f, 7.0f);
}

}  // namespace
