// The gauge on the test surface: its attributes, the pixels of its frame, bar, blocks and text,
// and records that scripts cannot forge.
#include "../toolkit/win/mapped_fixture.h"

#include "vek.h"
#include "zopgauge.h"

namespace {

class GaugeTest : public MappedTest {
 protected:
  Zhandle* gauge = nullptr;
  Zhandle* dialog = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    zopGaugeOpen();
  }
  HWND show(const char* attributes) {
    gauge = ZopGauge();
    ZopSetAttributes(gauge, "RASTERSIZE=200x20");
    if (attributes) ZopSetAttributes(gauge, attributes);
    dialog = mapped(ZopDialog(gauge));
    ZopSetAttribute(dialog, "BGCOLOR", "192 192 192");
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    return hwnd(gauge);
  }
  // Pixels in the canvas's own y-up coordinates.
  COLORREF at(int x, int y) {
    PlatPixels p = plat_test_window_pixels(hwnd(gauge));
    return p.at(x, p.height - 1 - y);
  }
  int barColumns(int y) {
    PlatPixels p = plat_test_window_pixels(hwnd(gauge));
    int n = 0;
    for (int x = 0; x < p.width; ++x)
      if (p.at(x, p.height - 1 - y) == RGB(64, 96, 192)) ++n;
    return n;
  }
};

TEST_F(GaugeTest, ValuesAreClampedAndReadBack) {
  gauge = ZopGauge();
  ASSERT_NE(gauge, nullptr);
  EXPECT_STREQ(ZopGetType(gauge), "gauge");
  EXPECT_STREQ(ZopGetAttribute(gauge, "VALUE"), "0");
  ZopSetAttribute(gauge, "VALUE", "2");
  EXPECT_STREQ(ZopGetAttribute(gauge, "VALUE"), "1");
  ZopSetAttribute(gauge, "VALUE", "-1");
  EXPECT_STREQ(ZopGetAttribute(gauge, "VALUE"), "0");
  ZopSetAttribute(gauge, "VALUE", "0.25");
  ZopSetAttribute(gauge, "MIN", "0.5");  // raises the value to the new minimum
  EXPECT_STREQ(ZopGetAttribute(gauge, "VALUE"), "0.5");
  ZopSetAttribute(gauge, "VALUE", "nan");  // not a number: refused
  EXPECT_STREQ(ZopGetAttribute(gauge, "VALUE"), "0.5");
  ZopSetAttribute(gauge, "SHOW_TEXT", "no");  // only YES and NO count
  EXPECT_STREQ(ZopGetAttribute(gauge, "SHOW_TEXT"), "YES");
  ZopSetAttribute(gauge, "MARGIN", "99999999999");
  EXPECT_STREQ(ZopGetAttribute(gauge, "MARGIN"), "1048576");
  ZopSetAttribute(gauge, "TEXT", "busy");
  EXPECT_STREQ(ZopGetAttribute(gauge, "TEXT"), "busy");
  ZopSetAttribute(gauge, "TEXT", nullptr);
  EXPECT_EQ(ZopGetAttribute(gauge, "TEXT"), nullptr);
  ZopDestroy(gauge);  // never mapped: the record goes too (the leak check sees it)
}

TEST_F(GaugeTest, SolidBarFillsItsShareOfTheInnerWidth) {
  show("SHOW_TEXT=NO");
  EXPECT_EQ(barColumns(10), 0);
  EXPECT_EQ(at(0, 10), RGB(128, 128, 128));    // mid on the left edge of the sunken frame
  EXPECT_EQ(at(199, 10), RGB(255, 255, 255));  // light on the right
  ZopSetAttribute(gauge, "VALUE", "0.5");
  // inner range 3..196 (194 pixels): the bar covers 3..100
  EXPECT_EQ(at(3, 10), RGB(64, 96, 192));
  EXPECT_EQ(at(100, 10), RGB(64, 96, 192));
  EXPECT_EQ(at(101, 10), RGB(192, 192, 192));
  ZopSetAttribute(gauge, "VALUE", "1");
  EXPECT_EQ(barColumns(10), 195);  // the box's end column xmin + range is drawn too
  EXPECT_EQ(at(198, 10), RGB(192, 192, 192));
}

TEST_F(GaugeTest, TextIsTwoColouredWhereTheBarCrossesIt) {
  show("VALUE=0.5");
  PlatPixels p = plat_test_window_pixels(hwnd(gauge));
  int faceInBar = 0, barRight = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 60; x < 140; ++x) {
      COLORREF c = p.at(x, y);
      if (x <= 100 && c == RGB(192, 192, 192) && y > 3 && y < 16) ++faceInBar;
      if (x > 101 && c == RGB(64, 96, 192)) ++barRight;
    }
  EXPECT_GT(faceInBar, 0);  // "50.0%": the covered half in the face colour
  EXPECT_GT(barRight, 0);   // the rest in the bar colour
}

TEST_F(GaugeTest, DashedBlocks) {
  show("DASHED=YES");
  EXPECT_EQ(barColumns(10), 0);  // no text in this mode
  ZopSetAttribute(gauge, "VALUE", "1");
  PlatPixels p = plat_test_window_pixels(hwnd(gauge));
  int blocks = 0;
  bool inside = false;
  for (int x = 0; x < p.width; ++x) {
    bool bar = p.at(x, 10) == RGB(64, 96, 192);
    if (bar && !inside) ++blocks;
    inside = bar;
  }
  EXPECT_EQ(blocks, 20);
  ZopSetAttribute(gauge, "MARGIN", "150");  // no inner width: the frame only
  EXPECT_EQ(barColumns(10), 0);
}

TEST_F(GaugeTest, ForgedRecordIsIgnored) {
  EXPECT_TRUE(zopAttribIsPointer("GAUGE_DATA"));
  show(nullptr);
  ZopStoreAttribute(gauge, "GAUGE_DATA", "xy");
  ZopSetAttribute(gauge, "VALUE", "0.5");  // goes to the canvas: no record to write into
  InvalidateRect(hwnd(gauge), nullptr, TRUE);
  UpdateWindow(hwnd(gauge));
  EXPECT_STREQ(ZopGetAttribute(gauge, "VALUE"), "0.5");
  EXPECT_STREQ(ZopGetAttribute(gauge, "GAUGE_DATA"), "xy");
  ZopDestroy(dialog);
}

TEST_F(GaugeTest, HugeGaugeWithoutImageDrawsNothing) {
  show("RASTERSIZE=30000x30000");
  ZopSetAttribute(gauge, "VALUE", "0.5");
  InvalidateRect(hwnd(gauge), nullptr, TRUE);
  UpdateWindow(hwnd(gauge));
  EXPECT_STREQ(ZopGetAttribute(gauge, "VALUE"), "0.5");
}

}  // namespace
