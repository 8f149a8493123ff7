// The sbox on the test surface: natural size with its bar, drags of the bar that resize it and
// lay the dialog out again, directions, the bar's colour and cursor, and a drag cut short.
#include "../toolkit/win/mapped_fixture.h"

#include <string>

#include "zopattrib.h"
#include "zopsbox.h"

namespace {

class SboxTest : public MappedTest {
 protected:
  Zhandle* sbox = nullptr;
  Zhandle* child = nullptr;
  Zhandle* dialog = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    zopSboxOpen();
  }
  void build(const char* attributes) {
    child = ZopCanvas("");
    ZopSetAttribute(child, "RASTERSIZE", "100x40");
    sbox = ZopSbox(child);
    if (attributes) ZopSetAttributes(sbox, attributes);
    dialog = mapped(ZopDialog(sbox));
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
  }
  Zhandle* bar() { return ZopGetNextChild(sbox, ZopGetFirstChild(sbox)); }
  RECT rectOf(Zhandle* e) {
    RECT r;
    GetWindowRect(hwnd(e), &r);
    return r;
  }
  int widthOf(Zhandle* e) { RECT r = rectOf(e); return r.right - r.left; }
  int heightOf(Zhandle* e) { RECT r = rectOf(e); return r.bottom - r.top; }
  // Drags the bar from a point inside it by (dx, dy) screen pixels, one motion per pixel step.
  void dragBar(int fromX, int fromY, int dx, int dy) {
    POINT at = plat_test_client_to_screen(hwnd(bar()), fromX, fromY);
    plat_test_mouse_move(at.x, at.y);
    plat_test_mouse_down(0, at.x, at.y);
    plat_test_pump();
    plat_test_mouse_move(at.x + dx / 2, at.y + dy / 2);
    plat_test_pump();
    plat_test_mouse_move(at.x + dx, at.y + dy);
    plat_test_pump();
    plat_test_mouse_up(0, at.x + dx, at.y + dy);
    plat_test_pump();
  }
};

TEST_F(SboxTest, NaturalSizeAddsTheBar) {
  build(nullptr);
  EXPECT_EQ(zopGetNaturalWidth(sbox), 105);
  EXPECT_EQ(zopGetNaturalHeight(sbox), 40);
  EXPECT_EQ(widthOf(sbox), 105);
  EXPECT_EQ(widthOf(bar()), 5);
  EXPECT_EQ(heightOf(bar()), 40);
  EXPECT_EQ(rectOf(bar()).left - rectOf(sbox).left, 100);  // on the east side
  EXPECT_STREQ(ZopGetAttribute(sbox, "EXPAND"), "NO");
  EXPECT_STREQ(ZopGetAttribute(sbox, "MARGIN"), "0x0");
}

TEST_F(SboxTest, DraggingTheEastBarWidensDownToTheMinimum) {
  build(nullptr);
  dragBar(2, 20, 30, 0);
  EXPECT_EQ(widthOf(sbox), 135);
  EXPECT_EQ(rectOf(bar()).left - rectOf(sbox).left, 130);
  EXPECT_GE(widthOf(dialog), 135);  // the dialog was laid out again
  dragBar(2, 20, -80, 0);
  EXPECT_EQ(widthOf(sbox), 105);  // never under the child plus the bar
}

TEST_F(SboxTest, NorthBarGrowsUpwards) {
  build("DIRECTION=NORTH");
  EXPECT_EQ(heightOf(sbox), 45);
  EXPECT_EQ(heightOf(bar()), 5);
  EXPECT_EQ(rectOf(bar()).top, rectOf(sbox).top);
  dragBar(20, 2, 0, -20);
  EXPECT_EQ(heightOf(sbox), 65);
  EXPECT_EQ(rectOf(child).top - rectOf(sbox).top, 5);
}

TEST_F(SboxTest, RasterSizeBeforeAndAfterMapping) {
  build("RASTERSIZE=300x300");  // not mapped yet: the minimum
  EXPECT_EQ(widthOf(sbox), 105);
  ZopSetAttribute(sbox, "RASTERSIZE", "150x40");
  EXPECT_EQ(widthOf(sbox), 150);
  ZopSetAttribute(sbox, "RASTERSIZE", "99999999999x");  // unreadable: nothing changes
  EXPECT_EQ(widthOf(sbox), 150);
}

TEST_F(SboxTest, ColourGoesToTheBarAndTheCursorShowsTheDirection) {
  char colour[] = "255 0 0";
  build(nullptr);
  std::string own = ZopGetAttribute(sbox, "BGCOLOR");
  ZopSetAttribute(sbox, "COLOR", colour);
  colour[0] = 'x';  // the bar keeps its own copy
  EXPECT_STREQ(ZopGetAttribute(bar(), "BGCOLOR"), "255 0 0");
  EXPECT_EQ(ZopGetAttribute(sbox, "BGCOLOR"), own);
  POINT at = plat_test_client_to_screen(hwnd(bar()), 2, 10);
  plat_test_mouse_move(at.x, at.y);
  plat_test_pump();
  EXPECT_STREQ(ZopGetAttribute(bar(), "CURSOR"), "RESIZE_W");
}

TEST_F(SboxTest, DestroyedMidDragLeavesOtherSboxesDraggable) {
  build(nullptr);
  POINT at = plat_test_client_to_screen(hwnd(bar()), 2, 20);
  plat_test_mouse_move(at.x, at.y);
  plat_test_mouse_down(0, at.x, at.y);
  plat_test_pump();
  ZopDestroy(dialog);  // the drag belonged to this sbox
  plat_test_mouse_up(0, at.x, at.y);
  plat_test_pump();
  build(nullptr);
  dragBar(2, 20, 10, 0);
  EXPECT_EQ(widthOf(sbox), 115);
  ZopDestroy(ZopSbox(ZopCanvas("")));  // never mapped: the record goes too
  EXPECT_TRUE(zopAttribIsPointer("sbox_internal_data"));
}

}  // namespace
