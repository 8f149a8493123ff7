// The val control on the test surface: handle position, clicks, keys, wheel, ticks, range from
// the attributes at map, and bad numbers.
#include "../toolkit/win/mapped_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "zopval.h"

namespace {

std::vector<std::string> reports;
int onValue(Zhandle*, double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  reports.push_back(text);
  return ZOP_DEFAULT;
}

class ValTest : public MappedTest {
 protected:
  Zhandle* val = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    zopValOpen();
    reports.clear();
    ZopSetFunction("onvalue", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(onValue)));
  }
  HWND show(const char* type, const char* attributes) {
    val = ZopVal(type);
    if (attributes) ZopSetAttributes(val, attributes);
    Zhandle* dialog = mapped(ZopDialog(val));
    ZopSetAttribute(dialog, "BGCOLOR", "192 192 192");
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    return hwnd(val);
  }
  double value() { return std::atof(ZopGetAttribute(val, "VALUE")); }
  // Columns of the client area whose pixel at row y (from the top) is white (the handle's light).
  std::vector<int> whiteColumns(int y) {
    PlatPixels p = plat_test_window_pixels(hwnd(val));
    std::vector<int> xs;
    for (int x = 0; x < p.width; ++x)
      if (p.at(x, y) == RGB(255, 255, 255)) xs.push_back(x);
    return xs;
  }
};

TEST_F(ValTest, HandleSitsAtItsShareOfTheTrack) {
  HWND w = show(nullptr, "VALUE=0.5");
  EXPECT_STREQ(ZopGetAttribute(val, "TYPE"), "HORIZONTAL");
  EXPECT_STREQ(ZopGetAttribute(val, "RASTERSIZE"), "124x28");
  PlatPixels p = plat_test_window_pixels(w);
  ASSERT_EQ(p.width, 124);
  // The groove at hx = 62: dark at 61, light at 62, face around it, inside the handle.
  int row = p.height - 1 - 10;
  EXPECT_EQ(p.at(61, row), RGB(64, 64, 64));
  EXPECT_EQ(p.at(62, row), RGB(255, 255, 255));
  EXPECT_EQ(p.at(64, row), RGB(192, 192, 192));
}

TEST_F(ValTest, ClicksSetTheValueAndReport) {
  HWND w = show(nullptr, "BUTTON_PRESS_CB=onvalue, BUTTON_RELEASE_CB=onvalue");
  plat_test_click_client(w, 12, 14);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 0);
  plat_test_click_client(w, 124 - 12, 14);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 1);
  plat_test_click_client(w, 123, 14);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 1);  // beyond the end: clamped
  plat_test_click_client(w, 62, 14);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 0.5);
  EXPECT_EQ(reports, (std::vector<std::string>{"0", "0", "1", "1", "1", "1", "0.5", "0.5"}));
}

TEST_F(ValTest, KeysStepAndSnapToTheMinimum) {
  HWND w = show(nullptr, "MIN=0, MAX=10, VALUE=0.15, BUTTON_PRESS_CB=onvalue, MOUSEMOVE_CB=onvalue");
  SetFocus(w);
  plat_test_key(VK_LEFT);
  plat_test_pump();  // 0.15 - 0.1 = 0.05, within one step of the minimum: 0
  EXPECT_DOUBLE_EQ(value(), 0);
  plat_test_key(VK_HOME);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 10);
  plat_test_key(VK_NEXT);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 9);
  plat_test_key(VK_END);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 0);
  ASSERT_FALSE(reports.empty());
}

TEST_F(ValTest, WheelMovesByItsStep) {
  HWND w = show(nullptr, "VALUE=0.5, STEP=0.1, BUTTON_PRESS_CB=onvalue");
  POINT at = plat_test_client_to_screen(w, 60, 14);
  plat_test_wheel(120, at.x, at.y);
  plat_test_pump();
  EXPECT_NEAR(value(), 0.6, 1e-9);
  EXPECT_EQ(reports.size(), 1u);
}

int destroyDialog(Zhandle* element, double) {
  ZopDestroy(ZopGetDialog(element));
  return ZOP_DEFAULT;
}

TEST_F(ValTest, AWheelPressCallbackMayDestroyTheDialog) {
  ZopSetFunction("destroydialog", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(destroyDialog)));
  HWND w = show(nullptr, "VALUE=0.5, BUTTON_PRESS_CB=destroydialog, BUTTON_RELEASE_CB=onvalue");
  POINT at = plat_test_client_to_screen(w, 60, 14);
  plat_test_wheel(120, at.x, at.y);
  plat_test_pump();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(reports.empty());  // nothing is reported for the destroyed control
}

TEST_F(ValTest, TicksOnBothSidesOfAVerticalTrack) {
  show("VERTICAL", "SHOWTICKS=5");
  PlatPixels p = plat_test_window_pixels(hwnd(val));
  ASSERT_EQ(p.height, 124);
  int lightRows = 0;
  for (int y = 0; y < p.height; ++y)
    if (p.at(2, y) == RGB(255, 255, 255)) ++lightRows;
  EXPECT_EQ(lightRows, 5);  // five ticks on the left, the last at height - 13
  EXPECT_EQ(p.at(2, p.height - 1 - (124 - 13)), RGB(255, 255, 255));
  ZopSetAttribute(val, "SHOWTICKS", "2");
  p = plat_test_window_pixels(hwnd(val));
  lightRows = 0;
  for (int y = 0; y < p.height; ++y)
    if (p.at(2, y) == RGB(255, 255, 255)) ++lightRows;
  EXPECT_EQ(lightRows, 0);
  ZopSetAttribute(val, "SHOWTICKS", "2000000000");  // capped at the pixels: draws, never hangs
}

TEST_F(ValTest, RangeFromTheAttributesAtMap) {
  show(nullptr, "MIN=5, MAX=9");
  EXPECT_DOUBLE_EQ(value(), 5);
  ZopSetAttribute(val, "VALUE", "8");
  ZopSetAttribute(val, "MAX", "6");
  EXPECT_DOUBLE_EQ(value(), 6);
  ZopSetAttribute(val, "VALUE", "inf");
  EXPECT_DOUBLE_EQ(value(), 6);
  ZopSetAttribute(val, "MIN", "6");  // an empty range draws the handle at the start
  ZopSetAttribute(val, "VALUE", "1e300");
  EXPECT_STREQ(ZopGetAttribute(val, "VALUE"), "6.000000");
  ZopSetAttribute(val, "MAX", "1e300");
  ZopSetAttribute(val, "VALUE", "1e300");
  EXPECT_GT(std::strlen(ZopGetAttribute(val, "VALUE")), 300u);
}

TEST_F(ValTest, InactiveValRefusesInputAndFocus) {
  HWND w = show(nullptr, "ACTIVE=NO, VALUE=0.25");
  plat_test_click_client(w, 100, 14);
  plat_test_pump();
  EXPECT_DOUBLE_EQ(value(), 0.25);
  ZopDestroy(ZopGetDialog(val));
  Zhandle* unmapped = ZopVal("VERTICAL");
  ZopDestroy(unmapped);  // never mapped: its record goes too
}

}  // namespace
