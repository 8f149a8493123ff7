// Window DCs on real windows: client and window origins on the top-level surface, own DCs,
// clipping of children and siblings, and pixels that outlive paints and resizes.
#include "user_fixture.h"

#include "user/window.h"

namespace {

// Draws into real windows through their DCs and reads the pixels back to see where each drawing
// landed. The fixture's fill paints a client area through one GetDC and ReleaseDC pair; the
// clipping tests rely on the order of these fills, because without clipping the later fill would
// win in the overlap. Read-back comes from snapshots of a window, of a DC or of the whole screen.
// The sizing tests also look at the surface behind the window. Destroying a parent takes its
// children with it, so those tests destroy just the parent.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class GdiWindow : public UserTest {
 protected:
  // The client rectangle starts at 0,0, so the fill covers the whole client area less whatever the
  // DC clips away. FillRect takes the brush as an argument and does not leave it selected, so it
  // can be deleted while the DC is still held.
  void fill(HWND hwnd, COLORREF c) {
    HDC dc = GetDC(hwnd);
    HBRUSH br = CreateSolidBrush(c);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, br);
    DeleteObject(br);
    ReleaseDC(hwnd, dc);
  }
};

// One pixel is drawn at client 0,0 and then found by three routes: the client snapshot, the
// whole-window snapshot and a window DC. The overlapped style gives the window a frame, so client
// and window origins differ and a mix-up would show.
TEST_F(GdiWindow, ClientDcDrawsAtTheClientOriginOfTheSurface) {
  HWND w = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 200, 150);
  HDC dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  SetPixelV(dc, 0, 0, kRed);
  ReleaseDC(w, dc);
  PlatPixels client = plat_test_window_pixels(w);
  RECT rc;
  GetClientRect(w, &rc);
  EXPECT_EQ(client.width, rc.right);
  EXPECT_EQ(client.height, rc.bottom);
  EXPECT_EQ(client.at(0, 0), kRed);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  RECT wr;
  GetWindowRect(w, &wr);
  PlatPixels whole = plat_test_window_pixels(w, true);
  EXPECT_EQ(whole.width, 200);
  // Both points are in screen coordinates; their difference is the client area's offset inside the
  // window, which is also its offset in the whole-window snapshot.
  EXPECT_EQ(whole.at(origin.x - wr.left, origin.y - wr.top), kRed);
  HDC wdc = GetWindowDC(w);
  EXPECT_EQ(GetPixel(wdc, origin.x - wr.left, origin.y - wr.top), kRed);
  ReleaseDC(w, wdc);
  DestroyWindow(w);
}

// CS_OWNDC gives the window a single DC, so colour and pen set before the release must still be
// there at the next GetDC, and BeginPaint must hand out that same DC.
TEST_F(GdiWindow, OwnDcIsOneDcWhoseStateOutlivesRelease) {
  Register("OwnDc", CS_OWNDC);
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, nullptr, 0, "OwnDc");
  HDC a = GetDC(w);
  SetTextColor(a, kBlue);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(a, pen);
  ReleaseDC(w, a);
  HDC b = GetDC(w);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetTextColor(b), kBlue);
  EXPECT_EQ(GetCurrentObject(b, OBJ_PEN), (HGDIOBJ)pen);
  ReleaseDC(w, b);
  PAINTSTRUCT ps;
  InvalidateRect(w, nullptr, FALSE);
  HDC p = BeginPaint(w, &ps);
  EXPECT_EQ(p, a);
  EndPaint(w, &ps);
  // a common DC starts afresh each time
  HWND c = Top(WS_POPUP | WS_VISIBLE, 60, 0, 50, 40);
  HDC c1 = GetDC(c);
  SetTextColor(c1, kBlue);
  ReleaseDC(c, c1);
  HDC c2 = GetDC(c);
  EXPECT_EQ(GetTextColor(c2), RGB(0, 0, 0));
  ReleaseDC(c, c2);
  DestroyWindow(w);
  EXPECT_EQ(GetObjectType(a), 0u);  // the own DC went with its window
  // The pen was still selected into the own DC, so it is deleted only once the window and its DC
  // are gone.
  DeleteObject(pen);
  DestroyWindow(c);
}

// The child covers 10..40 by 10..30, so 15,15 lies inside it and 5,5 lies on the parent alone. The
// same steps run with and without WS_CLIPCHILDREN, so the second pass shows that the style alone
// protects the child.
TEST_F(GdiWindow, ClipChildrenKeepsTheParentOffItsChildren) {
  for (bool clip : {true, false}) {
    HWND parent = Top(WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0), 0, 0, 100, 80);
    HWND child = CreateWindowExA(0, "Rec", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, parent, nullptr, nullptr, nullptr);
    fill(child, kBlue);
    // The parent must be filled after the child: in the other order the child would be blue with
    // or without clipping.
    fill(parent, kRed);
    PlatPixels px = plat_test_window_pixels(parent);
    EXPECT_EQ(px.at(5, 5), kRed);
    EXPECT_EQ(px.at(15, 15), clip ? kBlue : kRed) << clip;
    DestroyWindow(parent);
  }
}

// The siblings cover 0..50 and 25..75 on both axes, so they overlap in 25..50. 30,30 probes the
// overlap, while 5,5 and 60,60 each belong to one sibling only.
TEST_F(GdiWindow, ClipSiblingsKeepsALowerSiblingUnderTheUpperOne) {
  HWND parent = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
  HWND first = CreateWindowExA(0, "Rec", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 50, 50, parent, nullptr,
                               nullptr, nullptr);
  HWND second = CreateWindowExA(0, "Rec", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 25, 25, 50, 50, parent,
                                nullptr, nullptr, nullptr);
  // The second sibling is filled before the first, so if the first is the lower one, its later
  // fill would spoil the overlap unless WS_CLIPSIBLINGS holds it back.
  fill(second, kBlue);
  fill(first, kRed);
  PlatPixels px = plat_test_window_pixels(parent);
  EXPECT_EQ(px.at(5, 5), kRed);
  // which one is on top follows the window manager's z-order: the painter never covers it
  bool first_on_top = GetWindow(first, GW_HWNDPREV) == nullptr;
  EXPECT_EQ(px.at(30, 30), first_on_top ? kRed : kBlue);
  EXPECT_EQ(px.at(60, 60), kBlue);
  DestroyWindow(parent);
}

TEST_F(GdiWindow, PixelsSurviveAResizeOfTheWindow) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  fill(w, kRed);
  // SWP_NOREDRAW asks for no repaint, so the red found afterwards must have been carried over by
  // the resize itself.
  SetWindowPos(w, nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  PlatPixels px = plat_test_window_pixels(w);
  EXPECT_EQ(px.width, 80);
  // The last pixel of the old 40 by 30 area; it is lost if the copy falls short by one row or
  // column.
  EXPECT_EQ(px.at(39, 29), kRed);
  HDC dc = GetDC(w);
  SetPixelV(dc, 79, 59, kBlue);  // the new area can be drawn on
  ReleaseDC(w, dc);
  EXPECT_EQ(plat_test_window_pixels(w).at(79, 59), kBlue);
  DestroyWindow(w);
}

// A null window means the whole screen, and the DC is released with the same null window. Its
// HORZRES must agree with the system metric.
TEST_F(GdiWindow, ScreenDcAndDeviceCaps) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  ReleaseDC(nullptr, dc);
}

}  // namespace

namespace {

TEST_F(GdiWindow, DeleteDcRefusesAnOwnDc) {
  Register("OwnDc3", CS_OWNDC);
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, 0, "OwnDc3");
  HDC dc = GetDC(w);
  EXPECT_FALSE(DeleteDC(dc));
  ReleaseDC(w, dc);
  // Getting the same handle again shows that the refused DeleteDC left the own DC in place. It is
  // not released here, since it goes with the window.
  EXPECT_EQ(GetDC(w), dc);
  DestroyWindow(w);
}

}  // namespace

namespace {

// A popup without border styles has a client area as large as the window, so the snapshot is 30 by
// 20 and 29,19 is its last pixel.
TEST_F(GdiWindow, DcPixelsOfAWindowDcCoverItsArea) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 5, 5, 30, 20);
  HDC dc = GetDC(w);
  SetPixelV(dc, 29, 19, kRed);
  PlatPixels px = plat_test_dc_pixels(dc);
  EXPECT_EQ(px.width, 30);
  EXPECT_EQ(px.height, 20);
  EXPECT_EQ(px.at(29, 19), kRed);
  ReleaseDC(w, dc);
  DestroyWindow(w);
}

}  // namespace

namespace {

// The windows cover 10..50 and 30..70 on both axes. So 5,5 shows the desktop, 15,15 only the lower
// window, 65,65 only the upper one, and 35,35 lies in both and depends on the stacking.
TEST_F(GdiWindow, ScreenPixelsStackTheTopLevelWindowsInZOrder) {
  HWND below = Top(WS_POPUP | WS_VISIBLE, 10, 10, 40, 40);
  HWND above = Top(WS_POPUP | WS_VISIBLE, 30, 30, 40, 40);
  fill(below, kRed);
  fill(above, kBlue);
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  PlatPixels s = plat_test_screen_pixels();
  EXPECT_EQ(s.width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(s.at(5, 5), GetSysColor(COLOR_DESKTOP));
  EXPECT_EQ(s.at(15, 15), kRed);
  EXPECT_EQ(s.at(35, 35), kBlue);
  EXPECT_EQ(s.at(65, 65), kBlue);
  ShowWindow(above, SW_HIDE);
  // Nothing has filled the lower window again, so its red at 35,35 must have been kept while it
  // was covered.
  EXPECT_EQ(plat_test_screen_pixels().at(35, 35), kRed);
  DestroyWindow(above);
  DestroyWindow(below);
}

// The surface takes the smaller of window and screen size on each axis. Surface coordinates count
// from the window's own corner, so placing the window at -100,-50 does not shift which pixels are
// kept.
TEST_F(GdiWindow, SurfaceKeepsAtMostAScreenOfPixels) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  HWND w = Top(WS_POPUP | WS_VISIBLE, -100, -50, 3 * sw, 3 * sh);
  ASSERT_NE(w, nullptr);
  const gdi::Surface* surface = user::get(w)->surface.get();
  EXPECT_EQ(gdi::surface_width(surface), sw);
  EXPECT_EQ(gdi::surface_height(surface), sh);
  HDC dc = GetDC(w);
  EXPECT_TRUE(SetPixelV(dc, sw - 1, sh - 1, kRed));
  // The last pixel that is kept; one step further on either axis would fall outside the surface.
  EXPECT_EQ(GetPixel(dc, sw - 1, sh - 1), kRed);
  SetPixelV(dc, sw + 10, 5, kRed);  // beyond what is kept: dropped
  EXPECT_EQ(GetPixel(dc, sw + 10, 5), CLR_INVALID);
  ReleaseDC(w, dc);
  // A size no screen shows (an attribute of 99999999) still keeps one screen at most.
  SetWindowPos(w, nullptr, 0, 0, 99999999, 99999999, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The surface is looked up again after each resize, so the checks do not depend on the earlier
  // pointer staying valid.
  EXPECT_EQ(gdi::surface_width(user::get(w)->surface.get()), sw);
  EXPECT_EQ(gdi::surface_height(user::get(w)->surface.get()), sh);
  SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(gdi::surface_width(user::get(w)->surface.get()), 300);
  EXPECT_EQ(gdi::surface_height(user::get(w)->surface.get()), 200);
  DestroyWindow(w);
}

}  // namespace

namespace {
// A window that shrinks below its children's width: its frame is painted over what they drew,
// the children show within the client area only.
class NarrowWindow : public GdiWindow {};
TEST_F(NarrowWindow, TheFrameCoversWhatChildrenDrewBeyondTheClientArea) {
  HWND w = Top(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 10, 20, 400, 120);
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "a long text field", WS_CHILD | WS_VISIBLE, 0, 0, 300, 22, w,
                              nullptr, nullptr, nullptr);
  ASSERT_TRUE(edit);
  HWND plain = Child(w, 7, 0, 30, 300, 20);
  UpdateWindow(w);
  // Drawn while the window is still wide, so the red reaches x 300, far beyond the 112 pixels left
  // after the shrink.
  fill(plain, kRed);
  SetWindowPos(w, nullptr, 0, 0, 112, 120, SWP_NOMOVE | SWP_NOZORDER);
  UpdateWindow(w);
  PlatPixels after = plat_test_window_pixels(w, true);
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  const int right = origin.x - wr.left + cr.right;  // the client area's right edge on the surface
  const int free_row = origin.y - wr.top + 60;      // a row of the client area no child covers
  // These guards come before the pixel loop: a different width or a free row below the snapshot
  // would make its comparisons meaningless.
  ASSERT_EQ(after.width, 112);
  ASSERT_LT(free_row, after.height);
  // The edit covers client rows 0..22 and the plain child 30..50, so offsets 5 and 35 hit one
  // each, while row 60 is below both. Comparing at the same x allows a frame made of differently
  // coloured columns.
  for (int y : {origin.y - wr.top + 5, origin.y - wr.top + 35})  // the edit's row, the plain child's
    for (int x = right; x < after.width; ++x)
      EXPECT_EQ(after.at(x, y), after.at(x, free_row)) << x << "," << y;
}
}  // namespace
