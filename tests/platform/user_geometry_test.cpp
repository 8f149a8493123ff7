// Geometry: the non-client model against the toolkit's decoration formula, SetWindowPos and its
// size messages, the minimum tracking size, the show state machine, visibility and enabling.
#include "user_fixture.h"

using GeometryTest = UserTest;

namespace {
// The decoration the toolkit adds for a dialog, written out from the metrics.
SIZE decoration(DWORD style, DWORD ex, bool menu) {
  // Compares window rectangles, client areas, show states, z-order and coordinate mapping with
  // values worked out in the tests. decoration() recomputes the frame cost from the system
  // metrics, so its results follow whatever metrics are in force. Tests that count messages clear
  // the log first, so that the counts cover one step. The last test sends the same extreme
  // coordinates through creation, SetWindowPos and MoveWindow and expects one clamped rectangle
  // from all of them.
  bool caption = (style & WS_CAPTION) == WS_CAPTION;
  int w = 0, h = 0;
  // The order matters: WS_CAPTION includes the WS_BORDER bit, so testing the border first would
  // give a captioned window the thin frame.
  if (style & WS_THICKFRAME) w = 2 * GetSystemMetrics(SM_CXFRAME);
  else if (caption) w = 2 * GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) w = 2 * GetSystemMetrics(SM_CXBORDER);
  if (caption) h += GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  // Unlike the width, the height counts the thin border for every captionless window. A plain
  // WS_POPUP therefore gives a width of 0 but a height of 2 * SM_CYBORDER, which the caller takes
  // off again through quirk_h.
  if (style & WS_THICKFRAME) h += 2 * GetSystemMetrics(SM_CYFRAME);
  else if (!caption) h += 2 * GetSystemMetrics(SM_CYBORDER);
  else h += 2 * GetSystemMetrics(SM_CYDLGFRAME);
  if (menu) h += GetSystemMetrics(SM_CYMENU);
  return SIZE{w, h};
}
}  // namespace

TEST_F(GeometryTest, ClientAreaIsTheWindowLessTheDecorationFormula) {
  struct Case {
    DWORD style, ex;
    int quirk_h;  // the formula's 2 x SM_CYBORDER for a captionless window without border
  } cases[] = {
      {WS_OVERLAPPED | WS_SYSMENU, 0, 0},
      {WS_OVERLAPPED | WS_THICKFRAME | WS_MAXIMIZEBOX, 0, 0},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, 0},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW, 0},
      {WS_POPUP | WS_BORDER, 0, 0},
      {WS_POPUP | WS_THICKFRAME, 0, 0},
      {WS_POPUP, 0, 2},
  };
  for (const Case& c : cases) {
    HWND w = Top(c.style, 10, 10, 400, 300, nullptr, c.ex);
    ASSERT_TRUE(w);
    RECT wr, cr;
    GetWindowRect(w, &wr);
    GetClientRect(w, &cr);
    // The style is read back because creation can add bits: a WS_OVERLAPPED top-level window gets
    // a caption it did not ask for, and the formula must see it.
    SIZE d = decoration(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), c.ex, false);
    // A client rectangle starts at 0,0, so its right and bottom are the client width and height.
    EXPECT_EQ(wr.right - wr.left - cr.right, d.cx) << std::hex << c.style;
    EXPECT_EQ(wr.bottom - wr.top - cr.bottom, d.cy - c.quirk_h) << std::hex << c.style;
    DestroyWindow(w);
  }
}

TEST_F(GeometryTest, ScrollBarsAndClientEdgeComeOutOfTheClientArea) {
  HWND top = Top(WS_POPUP, 0, 0, 300, 300);
  HWND c = CreateWindowExA(WS_EX_CLIENTEDGE, "Rec", "", WS_CHILD | WS_VSCROLL | WS_HSCROLL, 0, 0, 100, 80,
                           top, nullptr, nullptr, nullptr);
  RECT cr;
  GetClientRect(c, &cr);
  // The sunken edge costs both sides, the scroll bar just one.
  EXPECT_EQ(cr.right, 100 - 2 * GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(cr.bottom, 80 - 2 * GetSystemMetrics(SM_CYEDGE) - GetSystemMetrics(SM_CYHSCROLL));
  RECT adj{0, 0, 50, 50};
  AdjustWindowRectEx(&adj, WS_CAPTION | WS_THICKFRAME, TRUE, 0);
  EXPECT_EQ(adj.right - adj.left, 50 + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(adj.bottom - adj.top,
            50 + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYFRAME));
}

TEST_F(GeometryTest, WmSizeOnlyWhenTheClientSizeChanges) {
  HWND w = Top(WS_POPUP, 0, 0, 100, 100);
  log.clear();
  // The zero size is ignored under SWP_NOSIZE; it does not shrink the window.
  SetWindowPos(w, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Count(w, WM_SIZE), 0);
  EXPECT_EQ(Count(w, WM_MOVE), 1);
  EXPECT_EQ(Msgs(w).front(), static_cast<UINT>(WM_WINDOWPOSCHANGING));
  log.clear();
  SetWindowPos(w, nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOSENDCHANGING);
  EXPECT_EQ(Count(w, WM_WINDOWPOSCHANGING), 0);
  EXPECT_EQ(Count(w, WM_WINDOWPOSCHANGED), 1);
  const Logged* sz = Last(w, WM_SIZE);
  ASSERT_TRUE(sz);
  EXPECT_EQ(sz->wp, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(LOWORD(sz->lp), 120);
  EXPECT_EQ(HIWORD(sz->lp), 90);
  log.clear();
  // The window moves from 50,60 to the origin but is already 120 x 90, so no size message may
  // follow.
  MoveWindow(w, 0, 0, 120, 90, FALSE);
  EXPECT_EQ(Count(w, WM_SIZE), 0);
}

TEST_F(GeometryTest, MinimumTrackingSizeAppliesToSizableWindowsUnlessChangingIsSkipped) {
  HWND dlg = Top(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 300, 200);
  // 40 x 10 is below the minimum. The default handling of WM_WINDOWPOSCHANGING raises it, which is
  // why the same call with SWP_NOSENDCHANGING further down keeps the width of 40.
  SetWindowPos(dlg, nullptr, 0, 0, 40, 10, SWP_NOMOVE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
  SetWindowPos(dlg, nullptr, 0, 0, 40, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOSENDCHANGING);
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.right - r.left, 40);
  // A popup without caption or sizing frame is exempt, even though the changing message is sent.
  HWND pop = Top(WS_POPUP, 0, 0, 300, 200);
  SetWindowPos(pop, nullptr, 0, 0, 40, 10, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(pop, &r);
  EXPECT_EQ(r.right - r.left, 40);
}

TEST_F(GeometryTest, ShowStateMachineWithRestoreToMaximized) {
  HWND w = Top(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
  RECT normal;
  GetWindowRect(w, &normal);
  // Gives null when no WM_SIZE arrived since the log was cleared, hence the assertions before each
  // first use. The pointer leads into the log vector and may dangle once another message is
  // recorded, so it is fetched anew each time.
  auto last_size = [&]() { return Last(w, WM_SIZE); };
  log.clear();
  ShowWindow(w, SW_SHOWMAXIMIZED);
  ASSERT_TRUE(last_size());
  EXPECT_EQ(last_size()->wp, static_cast<WPARAM>(SIZE_MAXIMIZED));
  EXPECT_TRUE(IsZoomed(w));
  RECT r, work;
  GetWindowRect(w, &r);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_TRUE(EqualRect(&r, &work));
  log.clear();
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(last_size());
  EXPECT_EQ(last_size()->wp, static_cast<WPARAM>(SIZE_MINIMIZED));
  EXPECT_EQ(last_size()->lp, 0);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_FALSE(IsZoomed(w));
  log.clear();
  ShowWindow(w, SW_RESTORE);  // back to maximised: it was maximised before
  ASSERT_TRUE(last_size());
  EXPECT_EQ(last_size()->wp, static_cast<WPARAM>(SIZE_MAXIMIZED));
  log.clear();
  // The second restore takes the last step of normal, maximised, minimised, maximised, normal, and
  // must bring back the rectangle saved at the start.
  ShowWindow(w, SW_RESTORE);
  ASSERT_TRUE(last_size());
  EXPECT_EQ(last_size()->wp, static_cast<WPARAM>(SIZE_RESTORED));
  GetWindowRect(w, &r);
  EXPECT_TRUE(EqualRect(&r, &normal));
  log.clear();
  ShowWindow(w, SW_SHOWNORMAL);  // already normal: no size change
  EXPECT_EQ(Count(w, WM_SIZE), 0);
}

TEST_F(GeometryTest, VisibilityNeedsEveryAncestorAndShowWindowReportsThePreviousState) {
  HWND top = Top(WS_POPUP, 0, 0, 100, 100);
  HWND child = Child(top, 1, 0, 0, 10, 10);
  // The child carries WS_VISIBLE itself, but its parent is still hidden.
  EXPECT_FALSE(IsWindowVisible(child));
  // The return value is the visibility before the call, not success, so the four calls give false,
  // true, true, false.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(GeometryTest, DisablingSendsEnableAndDropsFocusAndCapture) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Child(top, 1, 0, 0, 10, 10);
  SetFocus(c);
  SetCapture(c);
  log.clear();
  // EnableWindow returns whether the window was disabled before the call: false here, true when it
  // is enabled again below.
  EXPECT_FALSE(EnableWindow(c, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Count(c, WM_KILLFOCUS), 1);
  EXPECT_EQ(Count(c, WM_CAPTURECHANGED), 1);
  EXPECT_EQ(Count(c, WM_ENABLE), 1);
  EXPECT_EQ(SetFocus(c), nullptr);  // a disabled window takes no focus
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(c, TRUE));
  EXPECT_TRUE(IsWindowEnabled(c));
}

TEST_F(GeometryTest, CoordinateMappingThroughNestedChildren) {
  HWND top = Top(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 300, 300);
  HWND a = Child(top, 1, 10, 20, 200, 200);
  HWND b = Child(a, 2, 5, 6, 50, 50);
  // The origin of b on screen is 100 + 1 + 10 + 5 = 116 across and 50 + 1 + 20 + 6 = 77 down,
  // where the 1 is the border of top. The client area of top starts at 101, so mapping back gives
  // 116 - 101 = 15.
  POINT p{0, 0};
  ClientToScreen(b, &p);
  EXPECT_EQ(p.x, 100 + 1 + 10 + 5);
  EXPECT_EQ(p.y, 50 + 1 + 20 + 6);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 15);
  POINT q{1, 1};
  // Window to window, the border of top drops out: 1 + 5 + 10 = 16 and 1 + 6 + 20 = 27.
  MapWindowPoints(b, top, &q, 1);
  EXPECT_EQ(q.x, 16);
  EXPECT_EQ(q.y, 27);
  EXPECT_EQ(WindowFromPoint(POINT{100 + 1 + 10 + 5 + 1, 50 + 1 + 20 + 6 + 1}), b);
  // Once disabled, b is skipped by the hit test and the window beneath it at the same point is
  // found.
  EnableWindow(b, FALSE);
  EXPECT_EQ(WindowFromPoint(POINT{100 + 1 + 10 + 5 + 1, 50 + 1 + 20 + 6 + 1}), a);
}

TEST_F(GeometryTest, ZOrderKeepsTopmostWindowsAboveAndChildrenInCreationOrder) {
  HWND a = Top(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND topmost = Top(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, WS_EX_TOPMOST);
  HWND b = Top(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_EQ(GetTopWindow(nullptr), topmost);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), b);  // the newest plain window comes next
  // A plain window can rise only to the front of the non-topmost windows, so topmost still
  // precedes it.
  BringWindowToTop(a);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), a);
  // Leaving the topmost group must also clear the extended style bit.
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLongA(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
  // New children go behind their existing siblings, the reverse of new top-level windows, which go
  // in front.
  HWND c1 = Child(a, 1, 0, 0, 5, 5);
  HWND c2 = Child(a, 2, 0, 0, 5, 5);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  SetWindowPos(c2, c1, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // already there
  EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
  SetWindowPos(c2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c2);
}

TEST_F(GeometryTest, MetricsColoursAndTheScreenAreConfigurable) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.right, 1024);
  EXPECT_EQ(work.bottom, 738);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  // Set before the window is created, so that its frame is computed with the 25 pixel caption.
  plat_test_set_metric(SM_CYCAPTION, 25);
  HWND w = Top(WS_OVERLAPPED, 0, 0, 200, 200);
  RECT cr;
  GetClientRect(w, &cr);
  EXPECT_EQ(cr.bottom, 200 - 25 - 2 * GetSystemMetrics(SM_CYDLGFRAME));
  plat_test_set_screen_size(800, 600);
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(desk.right, 800);
  // The work area follows the new screen height, less a strip of 30: 600 - 30 = 570.
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.bottom, 570);
  INT idx = COLOR_BTNFACE;
  COLORREF face = RGB(1, 2, 3);
  log.clear();
  EXPECT_TRUE(SetSysColors(1, &idx, &face));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
  // The colour change is announced to top-level windows, including this one, which was never
  // shown.
  EXPECT_EQ(Count(w, WM_SYSCOLORCHANGE), 1);
}

TEST_F(GeometryTest, InsertAfterMustNameASibling) {
  HWND a = Top(WS_POPUP, 0, 0, 10, 10);
  HWND c = Child(a, 1, 0, 0, 5, 5);
  HWND other = Top(WS_POPUP, 0, 0, 10, 10);
  // c is a child of a, while other is a top-level window, so the two share no z-order and the call
  // must fail.
  EXPECT_FALSE(SetWindowPos(c, other, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  // SWP_NOZORDER makes the insert-after argument irrelevant, so the same handle no longer causes a
  // failure.
  EXPECT_TRUE(SetWindowPos(c, other, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
}

// Positions and sizes up to the ends of the int range are clamped (positions within 2^27, sizes
// within 0..2^27), whichever call places the window, so that the rectangles and everything
// mapped through them stay sound; point mapping saturates at the int range.
TEST_F(GeometryTest, HostilePositionsAndSizesAreClamped) {
  // INT_MIN itself is CW_USEDEFAULT to CreateWindowEx.
  constexpr int L = 1 << 27, kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min() + 1;
  // The expected rectangle clamps the position first, then adds the clamped size to it. For {kMin,
  // 0, kMax, 10} the left edge becomes -L and the width L, so the right edge is 0. A negative size
  // counts as 0, which leaves an empty rectangle at the position.
  struct Case {
    int x, y, cx, cy;
    RECT want;
  } cases[] = {
      {kMax, 0, 100, 50, {L, 0, L + 100, 50}},
      {0, kMax, 100, 50, {0, L, 100, L + 50}},
      {kMax - 10, kMax - 10, kMax, kMax, {L, L, 2 * L, 2 * L}},
      {kMin, kMin, 100, 50, {-L, -L, -L + 100, -L + 50}},
      {10, 20, kMax, kMax, {10, 20, 10 + L, 20 + L}},
      {kMin, 0, kMax, 10, {-L, 0, 0, 10}},
      {-5, -5, kMin, kMin, {-5, -5, -5, -5}},
      {100, 100, 300, 200, {100, 100, 400, 300}},
  };
  // The parent is itself clamped, to position L, -L and size L x L, so the child cases below add a
  // second large offset.
  HWND parent = Top(WS_POPUP | WS_VISIBLE, kMax, kMin, kMax, kMax);
  RECT pr;
  GetWindowRect(parent, &pr);
  EXPECT_EQ(pr.left, L);
  EXPECT_EQ(pr.top, -L);
  EXPECT_EQ(pr.right - pr.left, L);
  HWND moved = Top(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND child = Child(parent, 1, 0, 0, 10, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.cx << " x " << c.cy);
    HWND made = Top(WS_POPUP | WS_VISIBLE, c.x, c.y, c.cx, c.cy);
    ASSERT_TRUE(made);
    ASSERT_TRUE(SetWindowPos(moved, nullptr, c.x, c.y, c.cx, c.cy, SWP_NOZORDER));
    ASSERT_TRUE(MoveWindow(child, c.x, c.y, c.cx, c.cy, TRUE));
    RECT r;
    GetWindowRect(made, &r);
    EXPECT_TRUE(EqualRect(&r, &c.want));
    GetWindowRect(moved, &r);
    EXPECT_TRUE(EqualRect(&r, &c.want));
    // The parent has no border, so its client origin equals its window origin and a plain offset
    // gives screen coordinates. The largest edge is 2L + L = 3L, well inside the int range.
    RECT want_child = c.want;
    OffsetRect(&want_child, pr.left, pr.top);
    GetWindowRect(child, &r);
    EXPECT_TRUE(EqualRect(&r, &want_child));
    // Mapping points through the child saturates; an ordinary point stays exact.
    POINT far{kMax, kMin}, near{3, 4}, back = near;
    ClientToScreen(child, &far);
    // The child's origin on screen is want.left + pr.left. With a left of 100 it is 100 + L, so
    // adding kMax would overflow and the result sticks at kMax. With a left of -L it is 0 and kMax
    // passes through unchanged.
    EXPECT_EQ(far.x, c.want.left + pr.left > 0 ? kMax : kMax + (c.want.left + pr.left));
    ClientToScreen(child, &back);
    ScreenToClient(child, &back);
    EXPECT_EQ(back.x, near.x);
    EXPECT_EQ(back.y, near.y);
    POINT pts[2] = {{kMax, kMax}, {kMin, kMin}};
    // From here to the repaints, the mapping, hit testing and painting code is run over the
    // extreme rectangles; what matters is that it copes with them.
    MapWindowPoints(child, moved, pts, 2);
    MapWindowPoints(nullptr, child, pts, 2);
    WindowFromPoint(POINT{kMax, kMax});
    WindowFromPoint(POINT{c.want.left, c.want.top});
    InvalidateRect(made, nullptr, TRUE);
    UpdateWindow(made);
    UpdateWindow(parent);
    // Only made is new in each round. moved and child are reused, so each case also starts from
    // the previous extreme rectangle.
    DestroyWindow(made);
  }
  // A hostile normal position is clamped the same way, and restoring goes back to it.
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  wp.showCmd = SW_SHOWNORMAL;
  // The width, kMax - kMin, does not even fit an int. It must clamp to L, which puts the right
  // edge at -L + L = 0.
  wp.rcNormalPosition = RECT{kMin, kMin, kMax, kMax};
  ASSERT_TRUE(SetWindowPlacement(moved, &wp));
  RECT r, want{-L, -L, 0, 0};
  GetWindowRect(moved, &r);
  EXPECT_TRUE(EqualRect(&r, &want));
  // Both round trips must leave the stored normal rectangle untouched.
  ShowWindow(moved, SW_SHOWMAXIMIZED);
  ShowWindow(moved, SW_RESTORE);
  GetWindowRect(moved, &r);
  EXPECT_TRUE(EqualRect(&r, &want));
  ShowWindow(moved, SW_MINIMIZE);
  ShowWindow(moved, SW_RESTORE);
  GetWindowRect(moved, &r);
  EXPECT_TRUE(EqualRect(&r, &want));
}
