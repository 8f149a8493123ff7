// The driver entry points as the core sees them for elements without a native side: setter
// table and inheritance, getter table and defaults, the shared buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "toolkit_fixture.h"
#include "win/zopwin.h"
#include "zophandle.h"

namespace {

using DriverEntry = ToolkitTest;

// Follows attributes through the driver's setters, which write further attributes as a side
// effect, and back through its getters, which compute values or fall back to defaults. Setter
// effects are read from the element's own table, since the full lookup would mix in inherited
// values and defaults. The tree tests build from the leaves up and then set the attribute on the
// root, so the rest of the tree must already be in place. The visited vector is shared by visit
// and its test, which clears it before the walk.
const char* local(Zhandle* e, const char* name) { return zopAttribGetLocal(e, name); }

TEST_F(DriverEntry, SetterNamesAreExact) {
  Zhandle* label = ZopLabel("l");
  ZopSetAttribute(label, "SEPARATOR", "HORIZONTAL");
  // A horizontal separator fixes only the height, at 2, and a vertical one only the width. A value
  // that is neither removes both derived attributes again.
  EXPECT_STREQ(local(label, "RASTERSIZE"), "x2");
  EXPECT_STREQ(local(label, "EXPAND"), "HORIZONTAL");
  ZopSetAttribute(label, "SEPARATOR", "VERTICAL");
  EXPECT_STREQ(local(label, "RASTERSIZE"), "2x");
  ZopSetAttribute(label, "SEPARATOR", "other");
  EXPECT_EQ(local(label, "RASTERSIZE"), nullptr);
  EXPECT_EQ(local(label, "EXPAND"), nullptr);
  ZopSetAttribute(label, "separator", "HORIZONTAL");  // lower case: no setter
  EXPECT_EQ(local(label, "RASTERSIZE"), nullptr);
  ZopDestroy(label);
}

TEST_F(DriverEntry, DialogSizesReplaceEachOther) {
  Zhandle* dialog = ZopDialog(nullptr);
  ZopSetAttribute(dialog, "RASTERSIZE", "300x200");
  // On a dialog, setting one size removes the other, so the one set last decides; the label below
  // keeps both.
  ZopSetAttribute(dialog, "SIZE", "100x50");
  EXPECT_EQ(local(dialog, "RASTERSIZE"), nullptr);
  ZopSetAttribute(dialog, "RASTERSIZE", "300x200");
  EXPECT_EQ(local(dialog, "SIZE"), nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(zopMethodGetSize(dialog, &w, &h), 3);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
  Zhandle* label = ZopLabel("x");
  ZopSetAttribute(label, "SIZE", "10x10");
  ZopSetAttribute(label, "RASTERSIZE", "8x");
  EXPECT_STREQ(local(label, "SIZE"), "10x10");  // only dialogs
  // "8x" gives a width only: the result is 1 with height 0, against 3 for the dialog, where both
  // parts are present. RASTERSIZE also wins over the label's SIZE of 10x10.
  EXPECT_EQ(zopMethodGetSize(label, &w, &h), 1);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 0);
  ZopDestroy(dialog);
  ZopDestroy(label);
}

TEST_F(DriverEntry, InheritableValuesReachChildrenWithoutTheirOwn) {
  Zhandle* plain = ZopLabel("plain");
  Zhandle* own = ZopLabel("own");
  ZopSetAttribute(own, "SEPARATOR", "VERTICAL");
  Zhandle* inner = ZopHbox(plain, nullptr);
  Zhandle* box = ZopVbox(inner, own, nullptr);
  ZopSetAttribute(box, "SEPARATOR", "HORIZONTAL");
  // The plain label sits two levels below the box, so the value has passed through inner; the
  // other label has its own SEPARATOR and keeps its result.
  EXPECT_STREQ(local(plain, "RASTERSIZE"), "x2");
  EXPECT_STREQ(local(own, "RASTERSIZE"), "2x");
  ZopDestroy(box);
}

std::vector<std::string> visited;
// The string is built straight from TITLE, so each visited element must have one.
void visit(Zhandle* e, const char*, const char*) { visited.push_back(zopAttribGetLocal(e, "TITLE")); }

TEST_F(DriverEntry, ForEachDescendantVisitsSubtreesBeforeTheirRoot) {
  Zhandle* a = ZopLabel("a");
  Zhandle* inner = ZopVbox(a, nullptr);
  // A vbox has no title of its own, and visit would build a string from NULL without this one.
  ZopStoreAttribute(inner, "TITLE", "inner");
  Zhandle* b = ZopLabel("b");
  Zhandle* root = ZopHbox(inner, b, nullptr);
  visited.clear();
  zopwinForEachDescendant(root, visit, "ACTIVE", "NO");
  // The root is not visited itself, which is also why it can do without a title.
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "inner", "b"}));
  ZopDestroy(root);
}

TEST_F(DriverEntry, GetterNamesIgnoreCaseAndDefaultsFollowTheTable) {
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* label = ZopLabel("l");
  struct Case {
    Zhandle* element;
    const char* name;
    const char* value;
  };
  // "dx" and "Cursor" are found whatever their case, unlike setter names. EXPAND shows that a
  // default can depend on the class: YES for the canvas, NO for the label.
  const Case cases[] = {
      {canvas, "XMAX", "1.0"}, {canvas, "dx", "0.1"},     {canvas, "Cursor", "ARROW"},
      {canvas, "NC", "32767"}, {canvas, "EXPAND", "YES"}, {label, "EXPAND", "NO"},
      {label, "IMMARGIN", "2"}, {label, "ACTIVE", "YES"}, {label, "FULLSCREEN", "NO"},
      {label, "BORDER", "YES"}, {label, "TITLE", "l"},    {label, "UNKNOWN_NAME", nullptr},
      {label, "IMAGE", nullptr},
  };
  for (const Case& c : cases) EXPECT_STREQ(ZopGetAttribute(c.element, c.name), c.value) << c.name;
  // FULLSCREEN is derived from whether BEFOREFULLSCREEN is set; its text "style" is not itself a
  // yes.
  ZopSetAttribute(label, "BEFOREFULLSCREEN", "style");
  EXPECT_STREQ(ZopGetAttribute(label, "fullscreen"), "YES");
  ZopDestroy(canvas);
  ZopDestroy(label);
}

TEST_F(DriverEntry, ComputedValuesWithoutANativeSide) {
  Zhandle* first = ZopFill();
  Zhandle* zbox = ZopZbox(first, ZopFill(), nullptr);
  // A zbox reports its page by handle name, so until the first child has one there is nothing to
  // return.
  EXPECT_EQ(ZopGetAttribute(zbox, "VALUE"), nullptr);
  ZopSetHandle("first_page", first);
  EXPECT_STREQ(ZopGetAttribute(zbox, "VALUE"), "first_page");
  ZopSetAttribute(zbox, "VALUE", "chosen");
  EXPECT_STREQ(ZopGetAttribute(zbox, "value"), "chosen");

  Zhandle* label = ZopLabel("x");
  Zhandle* box = ZopVbox(label, nullptr);
  ZopSetAttribute(box, "WINFONT", "Courier:BOLD:12");
  // FONT is answered from WINFONT, and that value comes from the box because the label has none.
  EXPECT_STREQ(ZopGetAttribute(label, "FONT"), "Courier:BOLD:12");
  ZopSetAttribute(box, "FGCOLOR", "1 2 3");
  EXPECT_STREQ(ZopGetAttribute(label, "FGCOLOR"), "1 2 3");
  char expected[32];
  // The text %p gives for a null pointer depends on the C library, so it is produced here rather
  // than written out.
  std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(nullptr));
  EXPECT_STREQ(ZopGetAttribute(label, "CONID"), expected);
  EXPECT_EQ(ZopGetAttribute(label, "WID"), nullptr);
  ZopDestroy(zbox);
  ZopDestroy(box);
}

TEST_F(DriverEntry, SharedBufferGrowsOnlyWhenAsked) {
  char* big = zopwinGetBuffer(100);
  ASSERT_NE(big, nullptr);
  // The bound of 101 counts the 100 characters asked for plus a terminator.
  std::snprintf(big, 101, "kept");
  EXPECT_EQ(zopwinGetBuffer(10), big);
  EXPECT_STREQ(big, "kept");
  // Growing gives back empty text, so earlier content must not be relied on, and the old pointer
  // is not used after this call.
  char* bigger = zopwinGetBuffer(5000);
  ASSERT_NE(bigger, nullptr);
  EXPECT_STREQ(bigger, "");
  EXPECT_EQ(zopwinGetBuffer(-1), nullptr);
}

}  // namespace
