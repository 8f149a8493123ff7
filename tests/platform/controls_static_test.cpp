// STATIC: transparency to the mouse, notifications with SS_NOTIFY, colours, etched frames that
// leave their inside alone.
#include "controls_fixture.h"

using StaticTest = ControlsTest;

TEST_F(StaticTest, OnlyNotifyingStaticsTakeTheMouse) {
  HWND label = child("STATIC", "label", SS_LEFT, 10, 10, 100, 20, 51);
  HWND live = child("STATIC", "live", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 52);
  // A plain label answers HTTRANSPARENT whatever the point, which passes the mouse on to the
  // window beneath it.
  EXPECT_EQ(SendMessageA(label, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  // WM_NCHITTEST takes screen coordinates, so the client point is converted first.
  EXPECT_NE(SendMessageA(live, WM_NCHITTEST, 0, MAKELPARAM(at(live, 5, 5).x, at(live, 5, 5).y)),
            HTTRANSPARENT);
  click(live, 5, 5);
  EXPECT_EQ(codes(live), std::vector<int>{STN_CLICKED});
  click(label, 5, 5);
  EXPECT_TRUE(codes(label).empty());
}

TEST_F(StaticTest, LabelsFillWithTheParentsBrushAndRepaintOnSetText) {
  HWND label = child("STATIC", "", SS_CENTER, 10, 10, 100, 20, 51);
  answer_brush_ = CreateSolidBrush(RGB(255, 0, 0));
  UpdateWindow(label);
  EXPECT_GE(count(WM_CTLCOLORSTATIC, label), 1);
  PlatPixels px = plat_test_window_pixels(label);
  ASSERT_GT(px.width, 0);
  EXPECT_EQ(px.at(1, 1), RGB(255, 0, 0));
  // Clearing the log makes the next count prove a second repaint, caused by the new text.
  log.clear();
  SetWindowTextA(label, "new");
  UpdateWindow(label);
  EXPECT_GE(count(WM_CTLCOLORSTATIC, label), 1);
  EXPECT_EQ(text_of(label), "new");
  answer_brush_ = nullptr;
}

TEST_F(StaticTest, EtchedFrameLeavesItsInsideAlone) {
  HWND frame = child("STATIC", "", SS_ETCHEDFRAME, 10, 10, 100, 60, 51);
  // The parent paints first, so its background is in place before the frame draws over it.
  UpdateWindow(parent);
  UpdateWindow(frame);
  const PlatPixels px = plat_test_window_pixels(frame);
  ASSERT_GT(px.width, 0);
  // The centre of the 100 by 60 frame must still show the parent's colour; a frame that filled its
  // rectangle with another colour would fail here.
  EXPECT_EQ(px.at(50, 30), GetSysColor(COLOR_BTNFACE));  // the parent's background
  EXPECT_NE(px.at(0, 30), GetSysColor(COLOR_BTNFACE));   // the etched edge
}
