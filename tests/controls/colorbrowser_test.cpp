// The colour browser on the test surface: the ring, the triangle and the markers in pixels,
// drags on the ring and in the triangle, arrow keys, "RGB", palette mode, and records that
// outlive neither their element nor a forged attribute.
#include "../toolkit/win/mapped_fixture.h"

#include <string>
#include <vector>

#include "zopattrib.h"
#include "vek.h"
#include "zopcolorbrowser.h"

namespace {

std::vector<std::string> calls;
Zhandle* destroyOnCall = nullptr;

int record(const char* what, Zhandle* element, unsigned char r, unsigned char g, unsigned char b) {
  calls.push_back(std::string(what) + " " + std::to_string(r) + " " + std::to_string(g) + " " +
                  std::to_string(b));
  if (destroyOnCall && element == destroyOnCall) {
    destroyOnCall = nullptr;
    ZopDestroy(ZopGetDialog(element));
  }
  return ZOP_DEFAULT;
}
int onChange(Zhandle* e, unsigned char r, unsigned char g, unsigned char b) {
  return record("change", e, r, g, b);
}
int onDrag(Zhandle* e, unsigned char r, unsigned char g, unsigned char b) {
  return record("drag", e, r, g, b);
}

template <typename F>
Zcallback asCallback(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}
template <typename F>
F as(Zcallback f) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(f));
}

constexpr COLORREF kFace = RGB(192, 192, 192);

class ColorBrowserTest : public MappedTest {
 protected:
  Zhandle* browser = nullptr;
  Zhandle* dialog = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    ZopStoreGlobal("DLGBGCOLOR", "192 192 192");
    zopColorBrowserOpen();
    calls.clear();
    destroyOnCall = nullptr;
    ZopSetFunction("onchange", asCallback(onChange));
    ZopSetFunction("ondrag", asCallback(onDrag));
  }
  void show() {
    browser = ZopColorBrowser();
    ASSERT_NE(browser, nullptr);
    ZopSetAttributes(browser, "CHANGE_CB=onchange, DRAG_CB=ondrag");
    dialog = mapped(ZopDialog(browser));
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
  }
  // The pixel at (x, y) in drawing coordinates (y from the bottom).
  COLORREF at(int x, int y) {
    PlatPixels p = plat_test_window_pixels(hwnd(browser));
    return p.at(x, p.height - 1 - y);
  }
  POINT screen(int x, int y) { return plat_test_client_to_screen(hwnd(browser), x, 180 - y); }
  void press(int x, int y) {
    POINT s = screen(x, y);
    plat_test_mouse_down(0, s.x, s.y);
    plat_test_pump();
  }
  void move(int x, int y) {
    POINT s = screen(x, y);
    plat_test_mouse_move(s.x, s.y);
    plat_test_pump();
  }
  void release(int x, int y) {
    POINT s = screen(x, y);
    plat_test_mouse_up(0, s.x, s.y);
    plat_test_pump();
  }
  void key(int vk) {
    SetFocus(hwnd(browser));
    plat_test_key(vk);
    plat_test_pump();
  }
  std::string rgb() {
    const char* v = ZopGetAttribute(browser, "RGB");
    return v ? v : "(none)";
  }
  static COLORREF inverted(COLORREF c) { return c ^ 0xFFFFFF; }
};

TEST_F(ColorBrowserTest, RingTriangleAndMarkersOfANewBrowser) {
  show();
  PlatPixels p = plat_test_window_pixels(hwnd(browser));
  ASSERT_EQ(p.width, 181);
  ASSERT_EQ(p.height, 181);
  EXPECT_EQ(rgb(), "255 0 0");
  EXPECT_EQ(at(165, 90), RGB(255, 0, 0));    // hue 0 to the right
  EXPECT_EQ(at(10, 90), RGB(0, 254, 255));   // hue 180 (a little over, in floats) to the left
  EXPECT_EQ(at(90, 10), RGB(127, 0, 255));   // hue 270 below
  EXPECT_EQ(at(0, 0), kFace);
  EXPECT_EQ(at(180, 180), kFace);
  EXPECT_EQ(at(90, 170), RGB(127, 255, 0));  // hue 90 at the top
  // The ring marker at (171, 90) inverts the red; the triangle marker sits at the pure hue.
  EXPECT_EQ(at(171, 90), inverted(RGB(255, 0, 0)));
  EXPECT_EQ(at(171, 94), RGB(255, 12, 0));  // outside the marker: hue 2.8
  // The triangle of hue 0: grey edge dark, black at the bottom, white at the top, red apex.
  EXPECT_EQ(at(50, 90), RGB(128, 128, 128));  // the dark shade of the face
  EXPECT_EQ(at(53, 40), RGB(13, 5, 5));
  EXPECT_EQ(at(53, 140), RGB(250, 245, 245));
  EXPECT_EQ(at(150, 90), RGB(245, 11, 11));
  EXPECT_EQ(at(100, 40), kFace);  // below the triangle, inside the ring
}

TEST_F(ColorBrowserTest, RgbAttributeSetsTheColourAndMovesTheMarkers) {
  show();
  struct {
    const char* value;
    const char* read;
  } cases[] = {
      {"0 128 255", "0 128 255"}, {"300 -5 10", "255 0 10"}, {"1 2", "255 0 10"},
      {"7\t 8   9", "7 8 9"},     {"x 1 2 3", "7 8 9"},      {"1e9 0 0", "7 8 9"},
      {"99999999999 0 0", "255 0 0"},
  };
  for (const auto& c : cases) {
    ZopSetAttribute(browser, "RGB", c.value);
    EXPECT_EQ(rgb(), c.read) << c.value;
  }
  EXPECT_TRUE(calls.empty());  // setting "RGB" calls nothing
  ZopSetAttribute(browser, "RGB", "0 255 0");
  // Hue 120: the ring marker at (49, 160) over hue 120.36; the old one erased.
  EXPECT_EQ(at(49, 160), inverted(RGB(0, 255, 1)));
  EXPECT_EQ(at(171, 90), RGB(255, 0, 0));
  EXPECT_EQ(at(150, 90), RGB(11, 245, 11));  // the triangle of the new hue
  // The whole picture stays what a repaint draws.
  PlatPixels before = plat_test_window_pixels(hwnd(browser));
  InvalidateRect(hwnd(browser), nullptr, TRUE);
  plat_test_pump();
  EXPECT_EQ(plat_test_window_pixels(hwnd(browser)).px, before.px);
}

TEST_F(ColorBrowserTest, PressAndReleaseOnTheRingPicksTheHue) {
  show();
  press(90, 175);  // straight up: hue 90
  EXPECT_TRUE(calls.empty());
  release(90, 175);
  EXPECT_EQ(calls, (std::vector<std::string>{"change 127 255 0"}));
  EXPECT_EQ(rgb(), "127 255 0");
  EXPECT_EQ(at(90, 171), inverted(at(90, 175)));  // the marker on the circle of radius 81
  EXPECT_EQ(at(171, 90), RGB(255, 0, 0));         // the old marker erased
  EXPECT_EQ(at(150, 90), RGB(128, 245, 11));      // the triangle of hue 90
  calls.clear();
  press(175, 90);  // hue 0, released without moving
  release(175, 90);
  EXPECT_EQ(calls, (std::vector<std::string>{"change 255 0 0"}));
  EXPECT_EQ(at(171, 90), inverted(RGB(255, 0, 0)));
}

TEST_F(ColorBrowserTest, RingDragReportsEveryMoveAndIgnoresTheCentre) {
  show();
  press(10, 90);
  move(90, 10);    // hue 270
  move(90, 90);    // the centre: no direction, nothing moves
  move(175, 90);   // hue 0
  release(175, 90);
  EXPECT_EQ(calls, (std::vector<std::string>{"drag 127 0 255", "drag 127 0 255",
                                             "drag 255 0 0", "change 255 0 0"}));
  calls.clear();
  press(2, 2);  // outside both regions: no drag
  move(100, 90);
  release(100, 90);
  EXPECT_TRUE(calls.empty());
  press(120, 90);
  release(120, 90);
  calls.clear();
  press(140, 90);
  release(200, 90);  // a button other than the first is ignored, this one ends the drag
  EXPECT_EQ(calls, (std::vector<std::string>{"change 255 0 0"}));
}

TEST_F(ColorBrowserTest, TriangleDragStaysInsideTheTriangle) {
  show();
  press(100, 90);
  move(400, 90);  // far right: the apex, the pure hue
  EXPECT_EQ(calls.back(), "drag 255 0 0");
  EXPECT_EQ(at(158, 90), inverted(at(158, 95)));
  move(60, 200);  // above the upper edge: y lowered to 169 - 60/2
  release(60, 200);
  EXPECT_EQ(calls.back(), "change 255 231 231");
  EXPECT_EQ(rgb(), "255 231 231");
  EXPECT_EQ(at(60, 139), inverted(RGB(128, 128, 128)));  // over the dark upper edge
  calls.clear();
  press(100, 90);
  move(-50, -50);  // below and left: x raised to 50, y to 50/2 + 11: black
  release(-50, -50);
  EXPECT_EQ(calls, (std::vector<std::string>{"drag 0 0 0", "change 0 0 0"}));
}

TEST_F(ColorBrowserTest, ArrowKeysMoveTheTriangleMarker) {
  show();
  ZopSetAttribute(browser, "RGB", "255 255 255");  // the white corner (50, 144)
  key(VK_UP);
  EXPECT_EQ(calls, (std::vector<std::string>{"change 255 255 255"}));
  key(VK_DOWN);
  EXPECT_EQ(calls.back(), "change 252 252 252");
  key(VK_RIGHT);  // (51, 143): half saturated
  EXPECT_EQ(rgb(), "253 251 251");
  calls.clear();
  key('A');
  EXPECT_TRUE(calls.empty());
}

TEST_F(ColorBrowserTest, CallbackThatDestroysTheBrowser) {
  show();
  destroyOnCall = browser;
  press(90, 175);
  release(90, 175);  // the ring update stops after the callback
  EXPECT_EQ(calls.size(), 1u);
  show();
  destroyOnCall = browser;
  key(VK_DOWN);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ColorBrowserTest, ForgedRecordAttributeIsNeverUsed) {
  show();
  ZopSetAttribute(browser, "_zop_colorbrowser_context_", "forged");
  EXPECT_EQ(rgb(), "(none)");
  ZopSetAttribute(browser, "RGB", "1 2 3");
  press(90, 175);
  release(90, 175);
  key(VK_UP);
  InvalidateRect(hwnd(browser), nullptr, TRUE);
  plat_test_pump();
  EXPECT_TRUE(calls.empty());
  // Unmapped browsers and forged ones free their records when destroyed (the leak checker's job).
  ZopDestroy(ZopColorBrowser());
}

TEST_F(ColorBrowserTest, PaletteModeDrawsIndexImages) {
  plat_test_set_screen_bpp(8);
  show();
  EXPECT_EQ(at(165, 90), RGB(255, 0, 0));  // a colour of the 125-colour set
  EXPECT_EQ(at(0, 0), kFace);               // an extra colour, exact
  EXPECT_EQ(at(50, 90), RGB(128, 128, 128));
  // Dithered: every pixel of the triangle is a colour of the palette.
  const int levels[] = {0, 64, 127, 192, 255};
  auto isLevel = [&](int v) {
    for (int l : levels)
      if (v == l) return true;
    return false;
  };
  for (int y = 50; y < 130; y += 7)
    for (int x = 60; x < 140; x += 7) {
      COLORREF c = at(x, y);
      if (c == kFace || c == RGB(128, 128, 128) || c == RGB(223, 223, 223)) continue;
      EXPECT_TRUE(isLevel(GetRValue(c)) && isLevel(GetGValue(c)) && isLevel(GetBValue(c)))
          << x << "," << y;
    }
}

}  // namespace

namespace {

TEST_F(ColorBrowserTest, FirstBrowserKeepsTheActiveCanvas) {
  unsigned char r[16] = {}, g[16] = {}, b[16] = {};
  vekCanvas* mine = vekCreateCanvasF(vekContextImageRgb(), "%dx%d %p %p %p", 4, 4,
                                     static_cast<void*>(r), static_cast<void*>(g),
                                     static_cast<void*>(b));
  ASSERT_NE(mine, nullptr);
  vekActivate(mine);
  Zhandle* first = ZopColorBrowser();  // renders the shared ring picture
  EXPECT_EQ(vekActiveCanvas(), mine);
  ZopDestroy(first);
  vekKillCanvas(mine);
  show();
  EXPECT_EQ(at(165, 90), RGB(255, 0, 0));
}

}  // namespace

namespace {

TEST_F(ColorBrowserTest, UnmappedBrowserDrawsNothing) {
  browser = ZopColorBrowser();
  ZopSetAttribute(browser, "RGB", "1 2 3");
  EXPECT_EQ(rgb(), "1 2 3");
  // The internal callbacks reach a browser without a drawing canvas only by hand.
  typedef int (*Button)(Zhandle*, int, int, int, int, const char*);
  typedef int (*Motion)(Zhandle*, int, int, const char*);
  typedef int (*Key)(Zhandle*, int);
  typedef int (*Repaint)(Zhandle*, double, double);
  as<Button>(ZopGetFunction("zop_hls_button_cb"))(browser, '1', 1, 175, 90, "");
  as<Motion>(ZopGetFunction("zop_hls_motion_cb"))(browser, 90, 175, "");
  as<Key>(ZopGetFunction("zop_hls_k_any"))(browser, 328);
  as<Repaint>(ZopGetFunction("zop_hls_repaint_cb"))(browser, 0, 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(rgb(), "1 2 3");
  ZopDestroy(browser);
}

TEST_F(ColorBrowserTest, ShadesComeFromTheDialogColour) {
  struct {
    const char* dialog;
    const char* face;
    COLORREF dark;
  } cases[] = {
      {"100 50 0", "100 50 0", RGB(66, 32, 0)},
      {"no colour", "192 192 192", RGB(128, 128, 128)},
  };
  for (const auto& c : cases) {
    ZopStoreGlobal("DLGBGCOLOR", c.dialog);
    zopColorBrowserOpen();
    show();
    EXPECT_STREQ(ZopGetAttribute(browser, "BGCOLOR"), c.face) << c.dialog;
    EXPECT_EQ(at(50, 90), c.dark) << c.dialog;  // the triangle's grey edge
    ZopDestroy(dialog);
  }
}

}  // namespace
