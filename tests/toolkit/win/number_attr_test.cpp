// Numbers in attribute values at the ends of the int range and beyond it, set before mapping
// and on mapped elements of every kind that reads numbers: each is read saturated and computed
// without overflow (the sanitizer build checks the arithmetic).
#include "mapped_fixture.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

using NumberAttrTest = MappedTest;

constexpr const char* kNumbers[] = {"-2147483648", "2147483647", "-99999999999999999999",
                                    "99999999999999999999", "0", "-1"};

Zhandle* list(const char* kind) {
  Zhandle* l = ZopList(nullptr);
  ZopSetAttribute(l, "1", "one");
  ZopSetAttribute(l, "2", "two");
  if (kind) ZopSetAttribute(l, kind, "YES");
  return l;
}

TEST(NumberReaders, SaturateAndReadTheShapesOfScanf) {
  int n = 7;
  EXPECT_TRUE(zopReadInt(" -99999999999999999999x", &n));
  EXPECT_EQ(n, INT_MIN);
  EXPECT_TRUE(zopReadInt("+99999999999999999999", &n));
  EXPECT_EQ(n, INT_MAX);
  EXPECT_FALSE(zopReadInt("x1", &n));
  EXPECT_EQ(zopIntOf("12abc"), 12);
  EXPECT_EQ(zopIntOf("none"), 0);
  const char* rest = zopReadIntAt("0x1F,", 0, &n);  // "%i": hexadecimal and octal prefixes
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(n, 31);
  EXPECT_STREQ(rest, ",");
  zopReadIntAt("010", 0, &n);
  EXPECT_EQ(n, 8);
  int v[4] = {0, 0, 0, 0};
  EXPECT_EQ(zopReadInts("1,2:3,4", ",:,", v), 4);
  EXPECT_EQ(v[3], 4);
  EXPECT_EQ(zopReadInts("5x", "x", v), 1);  // stops at the first number missing
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(zopReadInts("5:6", "x", v), 1);
  EXPECT_EQ(zopReadInts("99999999999x-99999999999", "x", v), 2);
  EXPECT_EQ(v[0], INT_MAX);
  EXPECT_EQ(v[1], INT_MIN);
  unsigned u = 0;
  EXPECT_NE(zopReadUnsignedAt("-1", &u), nullptr);
  EXPECT_EQ(u, 0xFFFFFFFFu);
}

TEST_F(NumberAttrTest, ListValueBeforeMappingIsReadSaturated) {
  for (const char* n : kNumbers) {
    for (const char* kind : {static_cast<const char*>(nullptr), "DROPDOWN", "EDITBOX"}) {
      Zhandle* l = list(kind);
      ZopSetAttribute(l, "VALUE", n);
      Zhandle* dialog = mapped(ZopDialog(l));
      const char* value = ZopGetAttribute(l, "VALUE");
      if (!kind) {
        EXPECT_STREQ(value, "0") << n;  // no item of that number: none selected
      }
      ZopDestroy(dialog);
    }
  }
}

TEST_F(NumberAttrTest, NumericSettersOfMappedElementsTakeTheWholeRange) {
  Zhandle* text = ZopText(nullptr);
  Zhandle* multiline = ZopMultiline(nullptr);
  Zhandle* plain = list(nullptr);
  Zhandle* dropdown = list("DROPDOWN");
  Zhandle* editbox = list("EDITBOX");
  Zhandle* all[] = {text, multiline, plain, dropdown, editbox};
  mapped(ZopDialog(ZopVbox(text, multiline, plain, dropdown, editbox, nullptr)));
  ZopSetAttribute(text, "VALUE", "some text");
  ZopSetAttribute(multiline, "VALUE", "first\nsecond");
  const char* names[] = {"VALUE", "CARET", "TABSIZE", "NC", "SELECTION", "INSERT", "1"};
  for (Zhandle* e : all)
    for (const char* name : names)
      for (const char* n : kNumbers) {
        ZopSetAttribute(e, name, n);
        std::string pair = std::string(n) + "," + n;
        ZopSetAttribute(e, name, pair.c_str());
        std::string range = std::string(n) + ":" + n;
        ZopSetAttribute(e, name, range.c_str());
        std::string box = pair + ":" + pair;
        ZopSetAttribute(e, name, box.c_str());
        ZopGetAttribute(e, name);
      }
  // The ends of the range still mean what they say: the caret goes to the end of the text.
  ZopSetAttribute(text, "VALUE", "abc");
  ZopSetAttribute(text, "CARET", "2147483647");
  EXPECT_STREQ(ZopGetAttribute(text, "CARET"), "4");
  ZopSetAttribute(text, "CARET", "-2147483648");
  EXPECT_STREQ(ZopGetAttribute(text, "CARET"), "1");
}

}  // namespace
