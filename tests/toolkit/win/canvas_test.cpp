// The canvas window procedure: repaint and erase, mouse buttons with capture and the status text,
// the wheel, keys, size, enter and leave, scroll bars in world units, and callbacks that destroy
// their own canvas.
#include <win32/testing_controls.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "mapped_fixture.h"
#include "zopcanvascb.h"

namespace {

// Callbacks append here through note and tests compare the entries in order. It is cleared in
// SetUp and again at the end of make, so a test sees only what its own steps caused.
std::vector<std::string> log;
// Names the element that destroyIt and destroyOnPaint destroy. They reset it to null, so a further
// callback in the same test does nothing.
Zhandle* doomed = nullptr;
bool hadPaintDc = false;

// The format attribute lets the compiler check the arguments against the format string. It sits on
// a separate declaration because GCC does not accept it in this position on a definition.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log.push_back(text);
}

// The attribute is read inside the callback because it is gone once the paint has ended.
int onAction(Zhandle* e, double x, double y) {
  hadPaintDc = zopAttribGetLocal(e, "HDC_WMPAINT") != nullptr;
  note("action %g %g", x, y);
  return ZOP_DEFAULT;
}
// The button arrives as a character code, so %c prints '1' as 1.
int onButton(Zhandle*, int b, int pressed, int x, int y, const char* status) {
  note("button %c %d %d %d [%s]", b, pressed, x, y, status);
  return ZOP_DEFAULT;
}
int onMotion(Zhandle*, int x, int y, const char* status) {
  note("motion %d %d [%s]", x, y, status);
  return ZOP_DEFAULT;
}
int onWheel(Zhandle*, float notches, int, int, const char* status) {
  note("wheel %g [%s]", notches, status);
  return ZOP_DEFAULT;
}
// %g rounds to six significant digits, so the float nearest to 0.9 is logged as plain 0.9 and can
// be compared as text.
int onScroll(Zhandle*, int op, float x, float y) {
  note("scroll %d %g %g", op, x, y);
  return ZOP_DEFAULT;
}
int onKey(Zhandle*, int code, int pressed) {
  note("key %d %d", code, pressed);
  return ZOP_DEFAULT;
}
int onResize(Zhandle*, int w, int h) {
  note("resize %d %d", w, h);
  return ZOP_DEFAULT;
}
int onEnter(Zhandle*) { note("enter"); return ZOP_DEFAULT; }
int onLeave(Zhandle*) { note("leave"); return ZOP_DEFAULT; }
int destroyIt(Zhandle*, int, int, int, int, const char*) {
  if (doomed) ZopDestroy(doomed);
  doomed = nullptr;
  return ZOP_DEFAULT;
}
int destroyOnPaint(Zhandle*, double, double) {
  if (doomed) ZopDestroy(doomed);
  doomed = nullptr;
  return ZOP_DEFAULT;
}

class CanvasProcTest : public MappedTest {
 protected:
  Zhandle* canvas = nullptr;
  Zhandle* dialog = nullptr;

  void SetUp() override {
    MappedTest::SetUp();
    log.clear();
    registerCallback("action", onAction);
    registerCallback("button", onButton);
    registerCallback("motion", onMotion);
    registerCallback("wheel", onWheel);
    registerCallback("scroll", onScroll);
    registerCallback("key", onKey);
    registerCallback("resize", onResize);
    registerCallback("enter", onEnter);
    registerCallback("leave", onLeave);
  }
  // A shown dialog around a 100x100 canvas with these attributes.
  HWND make(const char* attributes) {
    canvas = ZopCanvas(nullptr);
    ZopSetAttributes(canvas, "RASTERSIZE=100x100, BORDER=NO");
    ZopSetAttributes(canvas, attributes);
    dialog = mapped(ZopDialog(canvas));
    ZopShowXY(dialog, 10, 10);
    // Showing the dialog may itself cause sizes and paints. They are delivered here and then
    // cleared from the log.
    plat_test_pump();
    log.clear();
    return hwnd(canvas);
  }
  static POINT at(HWND w, int x, int y) { return plat_test_client_to_screen(w, x, y); }
  // Reads the bar of the current canvas, so make must have run. EXPECT is used because ASSERT
  // works only in functions that return void.
  int thumb(int bar) {
    PlatScrollState s;
    EXPECT_TRUE(plat_test_scroll_state(hwnd(canvas), bar, &s));
    return s.pos;
  }
  int page(int bar) {
    PlatScrollState s;
    EXPECT_TRUE(plat_test_scroll_state(hwnd(canvas), bar, &s));
    return s.page;
  }
};

// Each mark has a fixed column: S, C, 1, 2, 3, with the middle button as 2 and the right one as 3.
// D is a sixth column, present only for a double click. The last case passes the button as a
// character with an empty key mask, and its column is still marked.
TEST_F(CanvasProcTest, StatusTextMarksKeysButtonsAndDoubleClicks) {
  EXPECT_STREQ(zopwinMouseStatus(MK_CONTROL | MK_LBUTTON, 0, 1), " C1  D");
  EXPECT_STREQ(zopwinMouseStatus(MK_SHIFT | MK_RBUTTON | MK_MBUTTON, 0, 0), "S  23");
  EXPECT_STREQ(zopwinMouseStatus(0, '2', 0), "   2 ");
}

TEST_F(CanvasProcTest, PaintPassesPositionsAsDoublesWithThePaintDc) {
  HWND w = make("ACTION=action, SCROLLBAR=YES, POSX=0.25, POSY=0.5");
  InvalidateRect(w, nullptr, TRUE);
  // UpdateWindow sends the paint message directly, so no pump is needed and exactly one action is
  // expected.
  UpdateWindow(w);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "action 0.25 0.5");
  EXPECT_TRUE(hadPaintDc);
  EXPECT_EQ(zopAttribGetLocal(canvas, "HDC_WMPAINT"), nullptr);
}

// The window is first filled with blue and then invalidated with erasing requested. An erased
// canvas shows its red BGCOLOR, while one that is not erased keeps the blue, since onAction draws
// nothing.
TEST_F(CanvasProcTest, OnlyTheBindingsOwnActionHasItsBackgroundErased) {
  for (const char* action : {"zopkuv3_canvas_action", "action"}) {
    HWND w = make("");
    ZopSetAttribute(canvas, "BGCOLOR", "255 0 0");
    ZopSetAttribute(canvas, "ACTION", action);
    // Something else in the window first, so that erasing shows.
    HDC dc = GetDC(w);
    RECT r = {0, 0, 100, 100};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &r, blue);
    DeleteObject(blue);
    ReleaseDC(w, dc);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    COLORREF expected = std::string(action) == "action" ? RGB(0, 0, 255) : RGB(255, 0, 0);
    EXPECT_EQ(plat_test_window_pixels(w).at(50, 50), expected) << action;
    ZopDestroy(dialog);
  }
}

TEST_F(CanvasProcTest, ButtonsTakeTheCaptureUntilReleasedAndMarkDoubleClicks) {
  HWND w = make("BUTTON_CB=button");
  POINT p = at(w, 20, 30);
  plat_test_mouse_down(0, p.x, p.y);
  plat_test_pump();
  EXPECT_EQ(GetCapture(), w);
  EXPECT_EQ(GetFocus(), w);
  // Outside the canvas while captured: negative client coordinates.
  POINT out = at(w, -5, 30);
  // Only the capture brings this release to the canvas. The x of -5 must also be read as signed:
  // as an unsigned 16-bit value it would be 65531.
  plat_test_mouse_up(0, out.x, out.y);
  plat_test_pump();
  EXPECT_EQ(GetCapture(), nullptr);
  // Moves the clock well past the double-click time, so the next press at the same point is not
  // paired with the earlier one.
  plat_test_advance_clock(5000);
  plat_test_double_click(p.x, p.y);
  plat_test_pump();
  // The first two entries are the captured press and release. The double click gives the other
  // four, and only its second press carries D, not the release after it.
  std::vector<std::string> expected = {
      "button 1 1 20 30 [  1  ]", "button 1 0 -5 30 [  1  ]", "button 1 1 20 30 [  1  ]",
      "button 1 0 20 30 [  1  ]", "button 1 1 20 30 [  1  D]", "button 1 0 20 30 [  1  ]"};
  EXPECT_EQ(log, expected);
}

TEST_F(CanvasProcTest, MotionReportsEnterOnceAndLeaveAfterwards) {
  HWND w = make("MOTION_CB=motion, ENTERWINDOW_CB=enter, LEAVEWINDOW_CB=leave");
  POINT a = at(w, 5, 6), b = at(w, 7, 8);
  plat_test_mouse_move(a.x, a.y);
  plat_test_mouse_move(b.x, b.y);
  plat_test_pump();
  // The dialog stands at (10, 10) around a 100x100 canvas, so this point is outside it.
  plat_test_mouse_move(400, 400);
  plat_test_pump();
  // Stops the test before log[2] could be read out of range. More than four entries are allowed,
  // which is why leave is looked for at the back.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "enter");
  EXPECT_EQ(log[1], "motion 5 6 [     ]");
  EXPECT_EQ(log[2], "motion 7 8 [     ]");
  EXPECT_EQ(log.back(), "leave");
}

TEST_F(CanvasProcTest, KeysGoToKeypressAndSizeToResize) {
  HWND w = make("KEYPRESS_CB=key, RESIZE_CB=resize");
  SetFocus(w);
  plat_test_key(VK_F2);
  plat_test_pump();
  std::vector<std::string> keys = {"key 316 1", "key 316 0"};
  EXPECT_EQ(log, keys);
  log.clear();
  // The size message is sent during this call, so no pump follows. SWP_NOMOVE makes the two zeros
  // for the position irrelevant.
  SetWindowPos(w, nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "resize 60 40");
}

TEST_F(CanvasProcTest, WheelGivesNotchesToWheelCb) {
  HWND w = make("WHEEL_CB=wheel");
  SetFocus(w);
  POINT p = at(w, 10, 10);
  // One notch is 120 units, so -240 arrives as -2 notches.
  plat_test_wheel(-240, p.x, p.y);
  plat_test_pump();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "wheel -2 [     ]");
}

TEST_F(CanvasProcTest, WheelWithoutWheelCbScrollsAndStoresPosy) {
  HWND w = make("SCROLLBAR=VERTICAL, YMIN=0, YMAX=2, DY=1, POSY=0");
  SetFocus(w);
  // The bar covers 30000 units for the whole range. DY is 1 of a range of 2, so the page is half
  // of that, 15000. One notch then moves a tenth of the page, 1500 units, which is 0.1 in world
  // units.
  EXPECT_EQ(page(SB_VERT), 15000);
  int before = thumb(SB_VERT);
  POINT p = at(w, 10, 10);
  plat_test_wheel(-120, p.x, p.y);
  plat_test_pump();
  EXPECT_EQ(thumb(SB_VERT), before + 1500);
  // The content follows the bar: POSY is stored even without SCROLL_CB.
  EXPECT_NEAR(ZopGetFloat(canvas, "POSY"), 2.0 * (before + 1500) / 30000, 1e-5);
}

TEST_F(CanvasProcTest, DraggingTheThumbReportsWorldPositionsAndTheBarStaysPut) {
  HWND w = make("SCROLL_CB=scroll, SCROLLBAR=VERTICAL, YMIN=0, YMAX=1, DY=0.1, POSY=0");
  // 27000 of 30000 units is 0.9 in a range of 0 to 1. With a page of 3000 it is also the last
  // position the thumb can reach. The drag reports code 12 while moving and code 5 at its end.
  ASSERT_TRUE(plat_test_scroll_drag(w, SB_VERT, {27000}));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), "scroll 12 0 0.9");
  EXPECT_EQ(log.back(), "scroll 5 0 0.9");
  EXPECT_STREQ(ZopGetAttribute(canvas, "POSY"), "0.900000");
  EXPECT_EQ(thumb(SB_VERT), 27000);
  // Positions that a float round trip would truncate stay exact too.
  log.clear();
  // 300 units are 0.01, which as a float is slightly less. Multiplied by 30000 and truncated, it
  // would put the thumb at 299.
  ASSERT_TRUE(plat_test_scroll_drag(w, SB_VERT, {300}));
  EXPECT_EQ(thumb(SB_VERT), 300);
}

TEST_F(CanvasProcTest, ArrowsMoveByATenthOfThePageAndStoreOnlyAtTheEnd) {
  HWND w = make("SCROLL_CB=scroll, SCROLLBAR=VERTICAL, YMIN=0, YMAX=1, DY=0.1, POSY=0");
  int start = thumb(SB_VERT);
  ASSERT_TRUE(plat_test_scroll_arrow(w, SB_VERT, 1));
  // DY=0.1 gives a page of 3000, and a tenth of it is 300.
  EXPECT_EQ(thumb(SB_VERT), start + 300);
  ASSERT_EQ(log.size(), 2u);
  char line[64];
  // The cast to float repeats the rounding that the callback's argument goes through, so both
  // texts agree.
  std::snprintf(line, sizeof line, "scroll 2 0 %g", static_cast<float>((start + 300) / 30000.0));
  EXPECT_EQ(log[0], line);
  EXPECT_EQ(log[1].rfind("scroll 5 0 ", 0), 0u);
  EXPECT_NEAR(ZopGetFloat(canvas, "POSY"), (start + 300) / 30000.0, 1e-6);
}

TEST_F(CanvasProcTest, HostileRangesKeepTheBarAndPositionsInBounds) {
  // A plain DY / range * 30000 would go wrong in each case: DY=1.5 gives 45000, equal limits
  // divide by zero, nan spreads, a negative DY gives a negative page, and 1e300 does not fit a
  // float.
  const char* cases[] = {"YMIN=0, YMAX=1, DY=1.5",  "YMIN=0, YMAX=1, DY=3",
                         "YMIN=1, YMAX=1, DY=0.1",  "YMIN=0, YMAX=nan, DY=0.1",
                         "YMIN=0, YMAX=1, DY=-0.5", "YMIN=0, YMAX=1e300, DY=1e-300"};
  for (const char* c : cases) {
    log.clear();
    HWND w = make((std::string("SCROLL_CB=scroll, SCROLLBAR=VERTICAL, ") + c).c_str());
    int pg = page(SB_VERT);
    EXPECT_GE(pg, 1) << c;
    EXPECT_LE(pg, 30000) << c;
    plat_test_scroll_page(w, SB_VERT, 1);
    plat_test_scroll_arrow(w, SB_VERT, 3);
    plat_test_scroll_drag(w, SB_VERT, {30000});
    // An empty log passes: a case need not report any scrolling, but what it reports must be
    // finite and not negative. sscanf also reads nan and inf, so those fail at isfinite and not at
    // the parse.
    for (const std::string& entry : log) {
      int op;
      float x, y;
      ASSERT_EQ(std::sscanf(entry.c_str(), "scroll %d %g %g", &op, &x, &y), 3) << entry;
      EXPECT_TRUE(std::isfinite(y)) << c << ": " << entry;
      EXPECT_GE(y, 0) << c << ": " << entry;
    }
    EXPECT_GE(thumb(SB_VERT), 0) << c;
    ZopDestroy(dialog);
  }
}

TEST_F(CanvasProcTest, CallbacksThatDestroyTheirCanvasEndTheMessage) {
  registerCallback("destroy_button", destroyIt);
  registerCallback("destroy_paint", destroyOnPaint);
  for (const char* attributes : {"BUTTON_CB=destroy_button", "ACTION=destroy_paint"}) {
    // Must be null while make shows the dialog, because the paint callback already runs then and
    // would destroy it too early.
    doomed = nullptr;
    HWND w = make(attributes);
    // The dialog is destroyed, not just the canvas, so the canvas window goes while its own
    // message is still being handled.
    doomed = dialog;
    POINT p = at(w, 20, 20);
    plat_test_mouse_down(0, p.x, p.y);
    InvalidateRect(w, nullptr, TRUE);
    plat_test_pump();
    EXPECT_FALSE(IsWindow(w)) << attributes;
    // The press took the capture, and it must not stay with a window that no longer exists.
    EXPECT_EQ(GetCapture(), nullptr) << attributes;
    EXPECT_EQ(zopwinGetVisibleCount(), 0) << attributes;
  }
}

}  // namespace
