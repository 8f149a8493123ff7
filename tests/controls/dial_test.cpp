// The dial on the test surface: body bands, marks and knobs in pixels, drags, keys and wheel
// turning its angle, units, inactivity and bad numbers.
#include "../toolkit/win/mapped_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "zopattrib.h"
#include "zopdial.h"

namespace {

std::vector<std::string> reports;
template <int Tag>
int onAngle(Zhandle*, double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%c%.5f", Tag, v);
  reports.push_back(text);
  return ZOP_DEFAULT;
}

Zcallback asCallback(int (*f)(Zhandle*, double)) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

class DialTest : public MappedTest {
 protected:
  Zhandle* dial = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    zopDialOpen();
    reports.clear();
    ZopSetFunction("onpress", asCallback(onAngle<'p'>));
    ZopSetFunction("onmove", asCallback(onAngle<'m'>));
    ZopSetFunction("onrelease", asCallback(onAngle<'r'>));
  }
  HWND show(const char* type, const char* attributes) {
    dial = ZopDial(type);
    ZopSetAttributes(dial, "BUTTON_PRESS_CB=onpress, MOUSEMOVE_CB=onmove, BUTTON_RELEASE_CB=onrelease");
    // "SIZE" counts in character units: the tests fix the pixels.
    bool vertical = type && std::strcmp(type, "VERTICAL") == 0;
    bool circular = type && std::strcmp(type, "CIRCULAR") == 0;
    ZopSetAttribute(dial, "RASTERSIZE", vertical ? "16x80" : circular ? "40x35" : "80x16");
    if (attributes) ZopSetAttributes(dial, attributes);
    Zhandle* dialog = mapped(ZopDialog(dial));
    ZopSetAttribute(dialog, "BGCOLOR", "192 192 192");
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    return hwnd(dial);
  }
  double value() { return std::atof(ZopGetAttribute(dial, "VALUE")); }
  // Rows (counted from the bottom) whose pixel in column x is white: the marks' light lines.
  std::vector<int> whiteRows(int x) {
    PlatPixels p = plat_test_window_pixels(hwnd(dial));
    std::vector<int> ys;
    for (int y = 0; y < p.height; ++y)
      if (p.at(x, p.height - 1 - y) == RGB(255, 255, 255)) ys.push_back(y);
    return ys;
  }
};

TEST_F(DialTest, VerticalBodyBandsAndMarks) {
  HWND w = show("VERTICAL", nullptr);
  EXPECT_STREQ(ZopGetAttribute(dial, "TYPE"), "VERTICAL");
  PlatPixels p = plat_test_window_pixels(w);
  ASSERT_EQ(p.width, 16);
  ASSERT_EQ(p.height, 80);
  // The band facing the viewer (rows 40..45 from the bottom) is the lightest shade, 64 + 10 x 19;
  // band 6 (rows 18..22) is shade 6, band 13 (rows 56..60) shade 7.
  EXPECT_EQ(p.at(8, 79 - 42), RGB(254, 254, 254));
  EXPECT_EQ(p.at(8, 79 - 20), RGB(178, 178, 178));
  EXPECT_EQ(p.at(8, 79 - 60), RGB(197, 197, 197));
  // 14 marks a turn (trunc(0.2 x 72)); at angle 0 the half turn in view holds those at
  // 1..6 steps of 0.4488, none within 3 pixels of the frame, whose light top edge is row 75.
  EXPECT_EQ(whiteRows(8), (std::vector<int>{7, 17, 31, 48, 62, 72, 75}));
  ZopSetAttribute(dial, "VALUE", "0.2244");  // half a step: every mark moves by half the spacing
  std::vector<int> moved = whiteRows(8);
  ASSERT_FALSE(moved.empty());
  EXPECT_NE(moved, (std::vector<int>{7, 17, 31, 48, 62, 72, 75}));
}

TEST_F(DialTest, ZeroDensityDrawsNoMarks) {
  show("VERTICAL", "DENSITY=0");
  EXPECT_EQ(whiteRows(8), std::vector<int>{75});
  EXPECT_EQ(plat_test_window_pixels(hwnd(dial)).at(8, 79 - 42), RGB(254, 254, 254));
}

TEST_F(DialTest, DraggingByTheRadiusTurnsOneRadian) {
  HWND w = show("VERTICAL", "UNIT=DEGREES, VALUE=3");
  POINT from = plat_test_client_to_screen(w, 8, 60);
  plat_test_mouse_down(0, from.x, from.y);
  plat_test_pump();
  plat_test_mouse_move(from.x, from.y - 18);
  plat_test_pump();
  plat_test_mouse_move(from.x, from.y - 36);  // radius (80 - 8) / 2 upwards
  plat_test_pump();
  plat_test_mouse_up(0, from.x, from.y - 36);
  plat_test_pump();
  EXPECT_EQ(reports, (std::vector<std::string>{"p0.00000", "m28.64800", "m57.29600", "r57.29600"}));
  EXPECT_STREQ(ZopGetAttribute(dial, "VALUE"), "1.000000");  // radians, whatever the unit
}

TEST_F(DialTest, PressResetsLinearDialsOnly) {
  HWND w = show(nullptr, "VALUE=2");
  EXPECT_STREQ(ZopGetAttribute(dial, "TYPE"), "HORIZONTAL");
  plat_test_click_client(w, 40, 8);
  plat_test_pump();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), "p0.00000");
  ZopDestroy(ZopGetDialog(dial));
  reports.clear();
  w = show("CIRCULAR", "VALUE=2");
  plat_test_click_client(w, 20, 17);
  plat_test_pump();
  EXPECT_EQ(reports, (std::vector<std::string>{"p2.00000", "r2.00000"}));
}

TEST_F(DialTest, CircularDragFollowsTheAngleAroundTheCentre) {
  HWND w = show("CIRCULAR", nullptr);
  PlatPixels p = plat_test_window_pixels(w);
  ASSERT_EQ(p.width, 40);
  ASSERT_EQ(p.height, 35);
  // Centre knob at (cx - 2, cy - 2) = (18, 15): its light edge at x 18, rows 16..18 from the bottom.
  EXPECT_EQ(p.at(18, 34 - 17), RGB(255, 255, 255));
  // A quarter turn counter-clockwise (bottom-up coordinates) from the right to the top.
  POINT right = plat_test_client_to_screen(w, 35, 34 - 17);
  POINT top = plat_test_client_to_screen(w, 20, 34 - 32);
  plat_test_mouse_down(0, right.x, right.y);
  plat_test_pump();
  plat_test_mouse_move(top.x, top.y);
  plat_test_pump();
  plat_test_mouse_up(0, top.x, top.y);
  plat_test_pump();
  EXPECT_NEAR(value(), 1.5708, 1e-4);
}

TEST_F(DialTest, ArrowKeysTurnInSteps) {
  HWND w = show(nullptr, "VALUE=5");
  SetFocus(w);
  plat_test_pump();
  plat_test_key_down(VK_UP);
  plat_test_pump();
  plat_test_key_down(VK_UP);
  plat_test_pump();
  plat_test_key_down(VK_RIGHT);
  plat_test_pump();
  plat_test_key_up(VK_RIGHT);
  plat_test_pump();
  EXPECT_EQ(reports,
            (std::vector<std::string>{"p0.00000", "m0.31416", "m0.62832", "r0.94248"}));
  reports.clear();
  plat_test_key_down(VK_LEFT);  // a new turn starts at 0
  plat_test_pump();
  plat_test_key_down(VK_LEFT);
  plat_test_pump();
  EXPECT_EQ(reports, (std::vector<std::string>{"p0.00000", "m-0.31416"}));
}

TEST_F(DialTest, WheelSnapsNearZero) {
  HWND w = show(nullptr, "VALUE=-0.1");
  POINT at = plat_test_client_to_screen(w, 40, 8);
  plat_test_wheel(120, at.x, at.y);
  plat_test_pump();
  EXPECT_STREQ(ZopGetAttribute(dial, "VALUE"), "0.000000");
  plat_test_wheel(240, at.x, at.y);
  plat_test_pump();
  EXPECT_NEAR(value(), 0.62832, 1e-5);
  EXPECT_EQ(reports.back(), "m0.62832");
}

TEST_F(DialTest, InactiveDialIsGreyedAndIgnoresInput) {
  HWND w = show("VERTICAL", "ACTIVE=NO, VALUE=1, DENSITY=0");
  EXPECT_EQ(plat_test_window_pixels(w).at(8, 79 - 20), RGB(136, 136, 136));  // 64 + 6 x 12
  plat_test_click_client(w, 8, 40);
  plat_test_key(VK_UP);
  plat_test_pump();
  EXPECT_TRUE(reports.empty());
  EXPECT_DOUBLE_EQ(value(), 1);
  ZopSetAttribute(dial, "ACTIVE", "YES");
  EXPECT_EQ(plat_test_window_pixels(w).at(8, 79 - 20), RGB(178, 178, 178));
}

TEST_F(DialTest, BadNumbersChangeNothing) {
  show("VERTICAL", "VALUE=1.5");
  for (const char* bad : {"nan", "inf", "-inf"}) {
    ZopSetAttribute(dial, "VALUE", bad);
    EXPECT_DOUBLE_EQ(value(), 1.5) << bad;
  }
  ZopSetAttribute(dial, "VALUE", nullptr);
  EXPECT_DOUBLE_EQ(value(), 0);
  ZopSetAttribute(dial, "VALUE", "1e300");  // the marks of its place within one step
  EXPECT_GT(std::strlen(ZopGetAttribute(dial, "VALUE")), 300u);
  ZopSetAttribute(dial, "FGCOLOR", "not a colour");  // keeps the body colour
  EXPECT_EQ(plat_test_window_pixels(hwnd(dial)).at(8, 79 - 20), RGB(178, 178, 178));
  ZopSetAttribute(dial, "FGCOLOR", "300 0 0");  // low 8 bits: 44; shade 6: steps of 21, 25, 25
  EXPECT_EQ(plat_test_window_pixels(hwnd(dial)).at(8, 79 - 20), RGB(170, 150, 150));
}

TEST_F(DialTest, DenseAndTinyDialsStayBounded) {
  HWND w = show("VERTICAL", "DENSITY=1e12, RASTERSIZE=16x8");
  ASSERT_EQ(plat_test_window_pixels(w).height, 8);
  POINT from = plat_test_client_to_screen(w, 8, 6);
  plat_test_mouse_down(0, from.x, from.y);
  plat_test_mouse_move(from.x, from.y - 4);  // no radius: the motion is ignored
  plat_test_mouse_up(0, from.x, from.y - 4);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 0);
  EXPECT_EQ(std::count(reports.begin(), reports.end(), "m0.00000"), 0);
  ZopDestroy(ZopGetDialog(dial));
  show("CIRCULAR", "DENSITY=1e12, RASTERSIZE=10x10");
}

TEST_F(DialTest, ForgedRecordIsIgnoredAndUnmappedDialsFree) {
  EXPECT_TRUE(zopAttribIsPointer("DIAL_DATA"));
  show(nullptr, nullptr);
  ZopStoreAttribute(dial, "DIAL_DATA", "xy");
  ZopSetAttribute(dial, "VALUE", "0.5");
  InvalidateRect(hwnd(dial), nullptr, TRUE);
  UpdateWindow(hwnd(dial));
  EXPECT_STREQ(ZopGetAttribute(dial, "VALUE"), "0.5");
  EXPECT_STREQ(ZopGetAttribute(dial, "DIAL_DATA"), "xy");
  ZopDestroy(ZopGetDialog(dial));
  ZopDestroy(ZopDial("CIRCULAR"));  // never mapped: its record goes too (leak check)
}

}  // namespace
