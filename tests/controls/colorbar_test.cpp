// The colorbar on the test surface: the layout of preview and cells in pixels, selections with
// buttons 1 and 3, double clicks that recolour and swap, attributes, and part counts kept valid.
#include "../toolkit/win/mapped_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "led_text.h"
#include "zopcolorbar.h"

namespace {

std::vector<std::string> calls;
char* onCell(Zhandle*, int cell) {
  calls.push_back("cell " + std::to_string(cell));
  static char blue[] = "0 0 255";
  return blue;
}
int onSelect(Zhandle*, int cell, int which) {
  calls.push_back("select " + std::to_string(cell) + " " + std::to_string(which));
  return cell == 5 ? ZOP_IGNORE : ZOP_DEFAULT;  // cell 5 is refused
}

template <typename F>
Zcallback asCallback(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

class ColorbarTest : public MappedTest {
 protected:
  Zhandle* bar = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    zopColorbarOpen();
    calls.clear();
    ZopSetFunction("oncell", asCallback(onCell));
    ZopSetFunction("onselect", asCallback(onSelect));
  }
  HWND show(const char* attributes) {
    bar = ZopColorbar();
    ZopSetAttributes(bar, "RASTERSIZE=40x400, EXPAND=NO");
    if (attributes) ZopSetAttributes(bar, attributes);
    Zhandle* dialog = mapped(ZopDialog(bar));
    ZopSetAttribute(dialog, "BGCOLOR", "192 192 192");
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    return hwnd(bar);
  }
  // The pixel at (x, y) in drawing coordinates (y from the bottom).
  COLORREF at(int x, int y) {
    PlatPixels p = plat_test_window_pixels(hwnd(bar));
    return p.at(x, p.height - 1 - y);
  }
  void click(int x, int y, int button = 0) {
    POINT s = plat_test_client_to_screen(hwnd(bar), x, 399 - y);
    plat_test_mouse_down(button, s.x, s.y);
    plat_test_mouse_up(button, s.x, s.y);
    plat_test_pump();
  }
  void doubleClick(int x, int y) {
    POINT s = plat_test_client_to_screen(hwnd(bar), x, 399 - y);
    plat_test_double_click(s.x, s.y);
    plat_test_pump();
  }
};

TEST_F(ColorbarTest, VerticalLayoutOfPreviewAndCells) {
  show(nullptr);
  // Cell i spans x 8..31, y 23 + 23 i .. 46 + 23 i; its swatch 2 pixels inside, sunken.
  EXPECT_EQ(at(19, 23 + 23 * 9 + 11), RGB(255, 0, 0));
  EXPECT_EQ(at(19, 23 + 23 * 10 + 11), RGB(0, 255, 0));
  EXPECT_EQ(at(19, 23 + 23 * 15 + 11), RGB(255, 255, 255));
  EXPECT_EQ(at(5, 23 + 23 * 9 + 11), RGB(192, 192, 192));  // beside the cells: the face
  // The preview (x 9..31, y 0..23): the primary swatch, cell 0 black, at x 14..26, y 5..18.
  EXPECT_EQ(at(20, 12), RGB(0, 0, 0));
  EXPECT_EQ(at(12, 12), RGB(192, 192, 192));
  ZopSetAttribute(bar, "SHOW_SECONDARY", "YES");
  EXPECT_EQ(at(24, 7), RGB(255, 255, 255));  // secondary, cell 15, at x 18..26, y 5..13
  EXPECT_EQ(at(16, 16), RGB(0, 0, 0));       // primary over it at x 14..22, y 10..18
}

TEST_F(ColorbarTest, ButtonsSelectPrimaryAndSecondary) {
  show("SELECT_CB=onselect");
  click(19, 23 + 23 * 9 + 11);
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "9");
  EXPECT_EQ(at(20, 12), RGB(255, 0, 0));  // the preview shows it
  click(19, 23 + 23 * 5 + 11);             // refused by SELECT_CB
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "9");
  click(19, 23 + 23 * 10 + 11, 1);  // button 3 without the secondary shown
  EXPECT_STREQ(ZopGetAttribute(bar, "SECONDARY_CELL"), "15");
  ZopSetAttribute(bar, "SHOW_SECONDARY", "YES");
  click(19, 23 + 23 * 10 + 11, 1);
  EXPECT_STREQ(ZopGetAttribute(bar, "SECONDARY_CELL"), "10");
  click(19, 23 + 11);  // cell 0, which "PRIMARY_CELL" cannot set
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "0");
  EXPECT_EQ(calls, (std::vector<std::string>{"select 9 -1", "select 5 -1", "select 10 -2",
                                             "select 0 -1"}));
}

TEST_F(ColorbarTest, DoubleClicksRecolourAndSwap) {
  show("CELL_CB=oncell");
  EXPECT_STREQ(ZopGetAttribute(bar, "CELL_CB"), "oncell");  // no index: stays a callback name
  doubleClick(19, 23 + 23 * 3 + 11);  // the first click of the two selects it
  EXPECT_STREQ(ZopGetAttribute(bar, "CELL3"), "0 0 255");
  EXPECT_EQ(at(19, 23 + 23 * 3 + 11), RGB(0, 0, 255));
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "3");
  EXPECT_EQ(at(20, 12), RGB(0, 0, 255));  // the preview shows the new colour
  doubleClick(30, 2);  // the preview outside the swatches, no secondary shown: nothing
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "3");
  ZopSetAttribute(bar, "SHOW_SECONDARY", "YES");
  doubleClick(30, 2);
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "15");
  EXPECT_STREQ(ZopGetAttribute(bar, "SECONDARY_CELL"), "3");
}

TEST_F(ColorbarTest, AttributesAndRefusedValues) {
  show(nullptr);
  ZopSetAttribute(bar, "PRIMARY_CELL", "0");
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "0");
  ZopSetAttribute(bar, "PRIMARY_CELL", "99999999999");  // saturates, out of range
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "0");
  ZopSetAttribute(bar, "CELL16", "255 0 0");  // beyond the cells: refused
  ZopSetAttribute(bar, "CELL-1", "255 0 0");
  ZopSetAttribute(bar, "CELL3", "255 0 0");
  EXPECT_STREQ(ZopGetAttribute(bar, "CELL3"), "255 0 0");
  ZopSetAttribute(bar, "TRANSPARENCY", "255 0 0");
  EXPECT_STREQ(ZopGetAttribute(bar, "TRANSPARENCY"), "255 0 0");
  EXPECT_EQ(at(12, 23 + 23 * 9 + 6), RGB(0xEE, 0xEE, 0xEE));  // a checkerboard
  EXPECT_EQ(at(12, 23 + 23 * 9 + 16), RGB(0xCC, 0xCC, 0xCC));
  ZopSetAttribute(bar, "TRANSPARENCY", nullptr);
  EXPECT_EQ(ZopGetAttribute(bar, "TRANSPARENCY"), nullptr);
  EXPECT_EQ(at(12, 23 + 23 * 9 + 6), RGB(255, 0, 0));
  ZopSetAttribute(bar, "SHOW_PREVIEW", "NO");
  EXPECT_STREQ(ZopGetAttribute(bar, "SHOW_PREVIEW"), "NO");
  EXPECT_STREQ(ZopGetAttribute(bar, "PREVIEW_SIZE"), "0");
  ZopSetAttribute(bar, "NUM_CELLS", "17");
  EXPECT_STREQ(ZopGetAttribute(bar, "CELL16"), "0 0 0");  // cells past 15 start black
  ZopSetAttribute(bar, "NUM_CELLS", "4");
  EXPECT_STREQ(ZopGetAttribute(bar, "SECONDARY_CELL"), "3");
}

TEST_F(ColorbarTest, PartsNeverOutnumberCells) {
  show("NUM_PARTS=2");
  ZopSetAttribute(bar, "NUM_PARTS", "17");  // more parts than cells: refused
  EXPECT_STREQ(ZopGetAttribute(bar, "NUM_PARTS"), "2");
  ZopSetAttribute(bar, "NUM_CELLS", "1");  // lowers the part count with it
  EXPECT_STREQ(ZopGetAttribute(bar, "NUM_PARTS"), "1");
  click(19, 200);
  click(19, 200, 2);
  EXPECT_STREQ(ZopGetAttribute(bar, "PRIMARY_CELL"), "0");
  ZopDestroy(ZopGetDialog(bar));
  ZopDestroy(ZopColorbar());  // never mapped: the record goes too
}

TEST_F(ColorbarTest, ForgedRecordFromAnLedBlockIsIgnoredAndFreed) {
  EXPECT_TRUE(zopAttribIsPointer("COLORBAR_DATA"));
  EXPECT_EQ(loadLedText("cb = colorbar[COLORBAR_DATA=x, NUM_CELLS=4]()\n"), "");
  Zhandle* forged = ZopGetHandle("cb");
  ASSERT_NE(forged, nullptr);
  ZopSetAttribute(forged, "PRIMARY_CELL", "2");  // no record to write into: the canvas's
  EXPECT_EQ(ZopGetAttribute(forged, "CELL0"), nullptr);  // read as by a plain canvas
  Zhandle* dialog = mapped(ZopDialog(forged));
  ZopShowXY(dialog, 10, 10);
  plat_test_pump();
  ZopDestroy(dialog);  // the record it was made with goes too (leak check)
}

}  // namespace
