// Attributes: storage, three-step lookup with inheritance, the list parser, typed readers,
// global attributes and the language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "toolkit_fixture.h"
#include "zop.h"
#include "zophandle.h"

namespace {

using Attributes = ToolkitTest;

// Builds small element trees, writes attributes through the Zop setters and compares what the full
// lookup, the element's own table and the typed readers give back. The list parser is watched
// through a registered class whose SETATTR method appends each name and value to setterCalls, so a
// test sees which setter calls were made and in which order. That vector is shared, so it has to
// be cleared before each sequence that is compared exactly. Where elements are nested, only the
// root is destroyed.
std::vector<std::pair<std::string, std::string>> setterCalls;

// A std::string cannot be built from a null pointer, so a missing value is logged as "<null>",
// which also keeps it apart from an empty one.
void recordSetAttr(Zhandle*, const char* name, const char* value) {
  setterCalls.emplace_back(name, value ? value : "<null>");
}

Zhandle* recordingElement() {
  // Creating a class under a name already in use gives NULL, so the registered class is looked up
  // first and a repeated call reuses it.
  Zclass* cls = zopClassFind("recorder");
  if (!cls) {
    cls = zopClassCreate("recorder", nullptr);
    zopClassSetMethod(cls, "SETATTR", recordSetAttr);
  }
  // Cleared before the element is made, so a setter call during creation would stay in the log and
  // break the exact comparison in ListParserPairs.
  setterCalls.clear();
  return ZopCreate("recorder");
}

TEST_F(Attributes, InheritableNamesReachChildren) {
  Zhandle* label = ZopLabel("own");
  Zhandle* box = ZopVbox(label, nullptr);
  ZopSetAttribute(box, "FGCOLOR", "255 0 0");
  ZopSetAttribute(box, "TITLE", "box title");
  EXPECT_STREQ(ZopGetAttribute(label, "FGCOLOR"), "255 0 0");
  EXPECT_STREQ(ZopGetAttribute(label, "TITLE"), "own");
  // The box still holds a TITLE here, but that name is not handed down, so the label is left with
  // nothing.
  ZopSetAttribute(label, "TITLE", nullptr);
  EXPECT_EQ(ZopGetAttribute(label, "TITLE"), nullptr);
  // Non-inheritable names are recognised ignoring case.
  ZopSetAttribute(box, "value", "v");
  EXPECT_EQ(ZopGetAttribute(label, "value"), nullptr);
  EXPECT_TRUE(zopAttribIsInheritable("K_ANY"));
  EXPECT_TRUE(zopAttribIsInheritable(nullptr));
  EXPECT_FALSE(zopAttribIsInheritable("RasterSize"));
  ZopDestroy(box);
}

TEST_F(Attributes, RemovingTheOwnValueRevealsInheritedThenDefault) {
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* box = ZopHbox(canvas, nullptr);
  // Each removal uncovers the next step of the lookup: 5.0 from the canvas itself, then 3.0 from
  // the box, then the default 1.0.
  ZopSetAttribute(canvas, "XMAX", "5.0");
  EXPECT_STREQ(ZopGetAttribute(canvas, "XMAX"), "5.0");
  ZopSetAttribute(box, "XMAX", "3.0");
  ZopSetAttribute(canvas, "XMAX", nullptr);
  EXPECT_STREQ(ZopGetAttribute(canvas, "XMAX"), "3.0");
  ZopSetAttribute(box, "XMAX", nullptr);
  EXPECT_STREQ(ZopGetAttribute(canvas, "XMAX"), "1.0");
  // EXPECT_STREQ accepts nullptr only against nullptr: the box has ATOP in its own table, yet the
  // inherited lookup does not pass it to the canvas.
  EXPECT_STREQ(zopAttribGetInherited(canvas, "ALIGNMENT"), nullptr);
  EXPECT_STREQ(zopAttribGetLocal(box, "ALIGNMENT"), "ATOP");
  ZopDestroy(box);
}

TEST_F(Attributes, StoreCopiesAndSetKeepsThePointer) {
  Zhandle* e = ZopUser();
  char buffer[16];
  std::strcpy(buffer, "first");
  ZopStoreAttribute(e, "STORED", buffer);
  ZopSetAttribute(e, "SET", buffer);
  // Overwriting the buffer after both calls tells them apart: the stored value still reads
  // "first", while the set one is the buffer itself and has changed with it. A buffer passed to
  // ZopSetAttribute must therefore live as long as the attribute is read.
  std::strcpy(buffer, "second");
  EXPECT_STREQ(ZopGetAttribute(e, "STORED"), "first");
  EXPECT_EQ(ZopGetAttribute(e, "SET"), buffer);
  ZopDestroy(e);
}

TEST_F(Attributes, TypedReaders) {
  Zhandle* e = ZopUser();
  struct Case {
    const char* value;
    int asInt;
    int asBoolean;
  };
  // The integer reader takes YES and ON as 1 only in upper case, so "yes" gives 0 there while the
  // boolean reader gives 1. Other text is read up to its first non-digit ("12abc" is 12), and a
  // number too large stops at 2147483647 instead of wrapping. The boolean reader answers -1 for
  // text that is neither yes nor no, digits included.
  const Case cases[] = {
      {"YES", 1, 1}, {"yes", 0, 1}, {"ON", 1, 1},    {"off", 0, 0},
      {"12abc", 12, -1}, {"-7", -7, -1}, {"maybe", 0, -1}, {"  42", 42, -1},
      {"99999999999", 2147483647, -1},
  };
  for (const Case& c : cases) {
    ZopSetAttribute(e, "V", c.value);
    EXPECT_EQ(ZopGetInt(e, "V"), c.asInt) << c.value;
    EXPECT_EQ(zopAttribGetBoolean(e, "V"), c.asBoolean) << c.value;
  }
  EXPECT_EQ(ZopGetInt(e, "UNSET"), 0);
  EXPECT_EQ(zopAttribGetBoolean(e, "UNSET"), -1);
  ZopSetAttribute(e, "F", "2.5xyz");
  EXPECT_FLOAT_EQ(ZopGetFloat(e, "F"), 2.5f);
  ZopSetAttribute(e, "F", "abc");
  EXPECT_FLOAT_EQ(ZopGetFloat(e, "F"), 0.0f);
  ZopSetAttribute(e, "S", "30x20");
  EXPECT_EQ(zopAttribGetSizeHeight(e, "S"), 20);
  // The height is the part after the x, so a lone "30" is a width and the height is 0.
  ZopSetAttribute(e, "S", "30");
  EXPECT_EQ(zopAttribGetSizeHeight(e, "S"), 0);
  ZopDestroy(e);
}

TEST_F(Attributes, ParseColor) {
  Zhandle* named = ZopColor(10, 20, 30);
  ZopSetHandle("sea", named);
  struct Case {
    const char* text;
    int ok;
    int r, g, b;
  };
  // A component is reduced to one byte, so 300 becomes 300 - 256 = 44 and the parse still
  // succeeds. "sea" is not a number and is resolved as the handle name given above. Two components
  // or empty text fail.
  const Case cases[] = {
      {"255 128 0", 1, 255, 128, 0}, {"300 0 0", 1, 44, 0, 0}, {"sea", 1, 10, 20, 30},
      {"255 0", 0, 0, 0, 0},          {"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    unsigned char r = 0, g = 0, b = 0;
    EXPECT_EQ(zopParseColor(c.text, &r, &g, &b), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.text;
    }
  }
  unsigned char r, g, b;
  EXPECT_EQ(zopParseColor(nullptr, &r, &g, &b), 0);
  Zhandle* label = ZopLabel("x");
  // A name that leads to an element of another class is refused, even though the name itself
  // resolves.
  ZopSetHandle("not_a_color", label);
  EXPECT_EQ(zopParseColor("not_a_color", &r, &g, &b), 0);
  // The attribute holds only the name "sea"; the components come from the colour element, which
  // must still exist when the attribute is read.
  ZopSetAttribute(label, "BGCOLOR", "sea");
  EXPECT_EQ(zopAttribGetRGB(label, "BGCOLOR", &r, &g, &b), 1);
  EXPECT_EQ(b, 30);
  ZopDestroy(named);
  ZopDestroy(label);
}

TEST_F(Attributes, ListParserPairs) {
  Zhandle* e = recordingElement();
  ASSERT_NE(e, nullptr);
  // The comma inside the quotes belongs to the value and does not end the pair.
  EXPECT_EQ(ZopSetAttributes(e, "TITLE=\"a, b\", SIZE=20x10"), e);
  EXPECT_STREQ(zopAttribGetLocal(e, "TITLE"), "a, b");
  EXPECT_STREQ(zopAttribGetLocal(e, "SIZE"), "20x10");
  using Calls = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(setterCalls, (Calls{{"TITLE", "a, b"}, {"SIZE", "20x10"}}));

  setterCalls.clear();
  // A space does not end a pair, only the comma does: the second value lands on the first name,
  // leaving A as "2" and no attribute B.
  ZopSetAttributes(e, "A=1 B=2");
  EXPECT_STREQ(zopAttribGetLocal(e, "A"), "2");
  EXPECT_EQ(zopAttribGetLocal(e, "B"), nullptr);

  // A name without a value calls the setter with NULL and keeps the old value.
  setterCalls.clear();
  ZopSetAttributes(e, "A");
  EXPECT_EQ(setterCalls, (Calls{{"A", "<null>"}}));
  EXPECT_STREQ(zopAttribGetLocal(e, "A"), "2");

  // Control characters and bytes above 127 are skipped between tokens (a word keeps them);
  // an open quote runs to the end.
  setterCalls.clear();
  // The leading \x01 and the \xff after the equals sign fall between tokens and vanish, while
  // \x80\x01 follow the X and stay in the name. The doubled comma produces no call with an empty
  // name.
  ZopSetAttributes(e, "\x01X\x80\x01=\xffy,,Q=\"open");
  EXPECT_EQ(setterCalls, (Calls{{"X\x80\x01", "y"}, {"Q", "open"}}));
  EXPECT_EQ(ZopSetAttributes(nullptr, "A=1"), nullptr);
  EXPECT_EQ(ZopSetAttributes(e, nullptr), e);
  ZopDestroy(e);
}

TEST_F(Attributes, ListParserKeeps255CharactersOfAWord) {
  Zhandle* e = ZopUser();
  std::string longValue(1000, 'v');
  // The 745 characters beyond the limit are dropped rather than read as another word, so NEXT
  // after the comma still parses.
  ZopSetAttributes(e, ("NAME=" + longValue + ",NEXT=1").c_str());
  EXPECT_EQ(std::string(zopAttribGetLocal(e, "NAME")), std::string(255, 'v'));
  EXPECT_STREQ(zopAttribGetLocal(e, "NEXT"), "1");
  ZopDestroy(e);
}

TEST_F(Attributes, GetAttributesListsPairsAndStaysInItsBuffer) {
  Zhandle* e = ZopUser();
  EXPECT_STREQ(ZopGetAttributes(e), "");
  ZopSetAttribute(e, "TITLE", "t");
  EXPECT_STREQ(ZopGetAttributes(e), "TITLE=\"t\"");
  static int marker;
  // WID holds an address rather than text, so the listing has to print it with %p, the format the
  // expected text uses.
  ZopSetAttribute(e, "WID", &marker);
  std::string all = ZopGetAttributes(e);
  char pointerText[32];
  std::snprintf(pointerText, sizeof pointerText, "WID=\"%p\"", static_cast<void*>(&marker));
  EXPECT_NE(all.find(pointerText), std::string::npos) << all;
  EXPECT_NE(all.find("TITLE=\"t\""), std::string::npos) << all;
  EXPECT_EQ(all.find(",,"), std::string::npos);
  // Far more than 10240 bytes of attributes: whole pairs that fit, nothing past the buffer.
  std::string big(3000, 'x');
  for (int i = 0; i < 10; i++) ZopStoreAttribute(e, ("BIG" + std::to_string(i)).c_str(), big.c_str());
  std::string listed = ZopGetAttributes(e);
  // One pair takes 3007 characters: four for the name, one equals sign, two quotes and 3000 of
  // value. Three fit below 10240 and a fourth does not; the lower bound of 6000 asks for at least
  // two. The closing quote at the end shows that no pair was cut.
  EXPECT_LT(listed.size(), 10240u);
  EXPECT_GT(listed.size(), 6000u);
  EXPECT_EQ(listed.back(), '"');
  EXPECT_EQ(ZopGetAttributes(nullptr), nullptr);
  ZopDestroy(e);
}

TEST_F(Attributes, SetfFormatsIntoABoundedCopy) {
  Zhandle* e = ZopUser();
  ZopSetfAttribute(e, "SIZE", "%dx%d", 30, 40);
  EXPECT_STREQ(zopAttribGetLocal(e, "SIZE"), "30x40");
  std::string huge(40000, 'h');
  ZopSetfAttribute(e, "HUGE", "%s", huge.c_str());
  // 32767 characters and the terminator make 32768 bytes; the rest of the 40000 is cut off.
  EXPECT_EQ(std::strlen(zopAttribGetLocal(e, "HUGE")), 32767u);
  ZopDestroy(e);
}

TEST_F(Attributes, GlobalsAndLanguage) {
  char value[] = "YES";
  ZopSetGlobal("LOCKLOOP", value);
  // Compares addresses, not text: the set form keeps the caller's pointer, while the store form
  // below must return a different one.
  EXPECT_EQ(ZopGetGlobal("LOCKLOOP"), value);
  ZopStoreGlobal("COPY", value);
  EXPECT_STREQ(ZopGetGlobal("COPY"), "YES");
  EXPECT_NE(ZopGetGlobal("COPY"), value);
  ZopSetGlobal("LOCKLOOP", nullptr);
  EXPECT_EQ(ZopGetGlobal("LOCKLOOP"), nullptr);
  EXPECT_EQ(ZopGetGlobal(nullptr), nullptr);

  // With no language set the result is an empty string, not NULL.
  EXPECT_STREQ(ZopGetLanguage(), "");
  ZopSetLanguage("ENGLISH");
  EXPECT_STREQ(ZopGetLanguage(), "ENGLISH");
  ZopSetLanguage(nullptr);
}

TEST_F(Attributes, CaseCompare) {
  EXPECT_EQ(zopStrCaseCompare("Value", "VALUE"), 0);
  EXPECT_LT(zopStrCaseCompare("abc", "abd"), 0);
  EXPECT_GT(zopStrCaseCompare("b", "A"), 0);
  // When one text is the start of the other, the shorter sorts first.
  EXPECT_LT(zopStrCaseCompare("ab", "abc"), 0);
}

}  // namespace

// The native objects the driver keeps on canvases, images and GL canvases are pointers: a
// listing prints their address and never reads the object as text.
TEST_F(Attributes, DriverObjectAttributesListAsPointers) {
  // Printing these bytes with %s would run past the array, because no zero byte ends them.
  static const unsigned char notText[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // no terminator
  for (const char* name : {"_VEK_CANVAS", "HDC_WMPAINT", "ZOPWIN_HBITMAP", "ZOPWIN_HBITMAP_INACTIVE",
                           "ZOPWIN_HICON_ICON", "ZOPWIN_HICON_CURSOR", "_ZOP_GL_INT_DATA"}) {
    Zhandle* e = ZopUser();
    ZopSetAttribute(e, name, notText);
    EXPECT_TRUE(zopAttribIsPointer(name)) << name;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%s=\"%p\"", name, static_cast<const void*>(notText));
    EXPECT_STREQ(ZopGetAttributes(e), expected);
    ZopDestroy(e);
  }
}
