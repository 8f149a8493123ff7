// Input routing: hit-testing, capture, double clicks, mouse activation, disabled and transparent
// windows, mouse leave ordering, the wheel, and synchronous versus asynchronous key state.
#include "user_fixture.h"

using InputTest = UserTest;

namespace {
// Injects synthetic mouse, wheel and key input and checks which window receives it and in what
// form. The plat_test_ input calls queue the input, and routing happens on retrieval, so a test
// injects, pumps and then reads the log. A pump before the log is cleared flushes the messages
// left from creating the windows. mouse_msgs() reduces the log to one window's client and
// non-client moves and clicks, plus mouse leave, so hit tests and cursor messages do not disturb
// the comparisons. Double clicks and hovering run on a test clock that is advanced by hand.
std::vector<UINT> mouse_msgs(const std::vector<Logged>& log, HWND hwnd) {
  std::vector<UINT> out;
  for (const Logged& l : log)
    if (l.hwnd == hwnd && ((l.msg >= WM_MOUSEMOVE && l.msg <= WM_MBUTTONDBLCLK) || l.msg == WM_MOUSELEAVE ||
                           (l.msg >= WM_NCMOUSEMOVE && l.msg <= WM_NCMBUTTONDBLCLK)))
      out.push_back(l.msg);
  return out;
}
}  // namespace

TEST_F(InputTest, ClicksGoToTheDeepestChildInClientCoordinates) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = Child(top, 1, 20, 30, 50, 50);
  Pump();
  log.clear();
  // The child's origin is at 120,130 on screen, so 125,137 must arrive as 5,7.
  plat_test_click(100 + 25, 100 + 37);
  Pump();
  EXPECT_EQ(mouse_msgs(log, child), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  const Logged* down = Last(child, WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(down->lp), 5);
  EXPECT_EQ(GET_Y_LPARAM(down->lp), 7);
  EXPECT_EQ(down->wp & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(Last(child, WM_LBUTTONUP)->wp & MK_LBUTTON, 0u);  // released already
  // One for each of the two button messages, sent before it is delivered.
  EXPECT_EQ(Count(child, WM_SETCURSOR), 2);
  EXPECT_TRUE(mouse_msgs(log, top).empty());
}

TEST_F(InputTest, CaptureTakesEveryMouseMessageEvenOutside) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = Child(top, 1, 20, 30, 50, 50);
  Pump();
  SetCapture(child);
  log.clear();
  plat_test_mouse_move(50, 60);
  Pump();
  const Logged* mv = Last(child, WM_MOUSEMOVE);
  ASSERT_TRUE(mv);
  // Outside the window the coordinates are negative, -70 here. GET_X_LPARAM keeps the sign, where
  // LOWORD would give 65466.
  EXPECT_EQ(GET_X_LPARAM(mv->lp), 50 - 120);
  EXPECT_EQ(GET_Y_LPARAM(mv->lp), 60 - 130);
  // Under capture the mouse message is delivered without asking for a cursor.
  EXPECT_EQ(Count(child, WM_SETCURSOR), 0);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTimeAndDistance) {
  HWND dbl = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0, "RecDbl");
  HWND plain = Top(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  struct Case {
    HWND w;
    int x2;
    DWORD wait;
    UINT second;
  } cases[] = {
      {dbl, 10, 100, WM_LBUTTONDBLCLK},
      {dbl, 10, 600, WM_LBUTTONDOWN},    // too late
      {dbl, 30, 100, WM_LBUTTONDOWN},    // too far
      {plain, 10, 100, WM_LBUTTONDOWN},  // no CS_DBLCLKS
  };
  for (const Case& c : cases) {
    POINT o = plat_test_client_to_screen(c.w, 10, 10);
    // Separates this case from the previous one, whose last click could otherwise pair with the
    // first click here.
    plat_test_advance_clock(1000);
    plat_test_click(o.x, o.y);
    // Nothing is pumped between the clicks, so the interval has to come from the time each click
    // was queued, not the time it is retrieved.
    plat_test_advance_clock(c.wait);
    // x2 is a client coordinate and the first click is at 10, so an x2 of 30 puts the second click
    // 20 pixels away.
    plat_test_click(o.x + (c.x2 - 10), o.y);
    log.clear();
    Pump();
    auto seq = mouse_msgs(log, c.w);
    std::vector<UINT> downs;
    // Dropping moves and releases leaves the two presses, whose message ids tell a double click
    // from a second single one.
    for (UINT m : seq)
      if (m != WM_MOUSEMOVE && m != WM_LBUTTONUP) downs.push_back(m);
    EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, c.second})) << c.wait << " " << c.x2;
  }
}

TEST_F(InputTest, ClickingAnInactiveWindowAsksMouseActivateAndCanEat) {
  // Static because the hook cannot capture. While it is 0 the hook declines and default processing
  // answers.
  static LRESULT answer;
  hook_ = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* out) {
    if (msg != WM_MOUSEACTIVATE || !answer) return false;
    *out = answer;
    return true;
  };
  HWND a = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Top(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  HWND child = Child(a, 1, 10, 10, 20, 20);
  Pump();
  ASSERT_EQ(GetActiveWindow(), b);
  answer = MA_NOACTIVATEANDEAT;
  log.clear();
  plat_test_click_client(child, 2, 2);
  Pump();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(Count(child, WM_LBUTTONDOWN), 0);
  // Only the press is eaten; the release still reaches the child.
  EXPECT_EQ(Count(child, WM_LBUTTONUP), 1);
  const Logged* ma = Last(child, WM_MOUSEACTIVATE);
  ASSERT_TRUE(ma);
  // wParam names the top-level window that would be activated, not the child under the mouse.
  EXPECT_EQ(reinterpret_cast<HWND>(ma->wp), a);
  EXPECT_EQ(HIWORD(ma->lp), WM_LBUTTONDOWN);
  answer = 0;  // default processing: the parent is asked, then MA_ACTIVATE
  log.clear();
  plat_test_click_client(child, 2, 2);
  Pump();
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(Count(a, WM_MOUSEACTIVATE), 1);
  EXPECT_EQ(Count(child, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(LOWORD(Last(a, WM_ACTIVATE)->wp), WA_CLICKACTIVE);
  log.clear();
  plat_test_click_client(child, 2, 2);  // already active: not asked again
  Pump();
  EXPECT_EQ(Count(child, WM_MOUSEACTIVATE), 0);
}

TEST_F(InputTest, DisabledWindowsGetNoInput) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Child(top, 1, 10, 10, 20, 20, WS_VISIBLE | WS_DISABLED);
  Pump();
  log.clear();
  plat_test_click_client(child, 2, 2);
  Pump();
  EXPECT_EQ(Count(child, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 1);  // a disabled child is passed over
  // With the top-level window disabled there is no enabled window to fall back on, so both the
  // click and the key must vanish.
  EnableWindow(top, FALSE);
  log.clear();
  plat_test_click_client(child, 2, 2);
  plat_test_key('A');
  Pump();
  EXPECT_TRUE(mouse_msgs(log, top).empty());
  EXPECT_EQ(Count(top, WM_KEYDOWN), 0);
}

TEST_F(InputTest, TransparentHitTestPassesTheClickToTheParent) {
  hook_ = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* out) {
    // Only control 9 is transparent; the other windows get the default hit test.
    if (msg != WM_NCHITTEST || GetDlgCtrlID(h) != 9) return false;
    *out = HTTRANSPARENT;
    return true;
  };
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND label = Child(top, 9, 10, 10, 20, 20);
  Pump();
  log.clear();
  plat_test_click_client(label, 2, 2);
  Pump();
  EXPECT_EQ(Count(label, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 1);
}

TEST_F(InputTest, NonClientClicksCarryTheHitCodeAndTheCloseButtonCloses) {
  HWND w = Top(WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 100, 100, 200, 150);
  Pump();
  RECT r;
  GetWindowRect(w, &r);
  log.clear();
  // 60 pixels in from the left keeps clear of the system menu icon, and 3 pixels below the frame
  // lies in the caption.
  plat_test_click(r.left + 60, r.top + GetSystemMetrics(SM_CYDLGFRAME) + 3);
  Pump();
  const Logged* nc = Last(w, WM_NCLBUTTONDOWN);
  ASSERT_TRUE(nc);
  EXPECT_EQ(nc->wp, static_cast<WPARAM>(HTCAPTION));
  plat_test_click(r.right - GetSystemMetrics(SM_CXDLGFRAME) - 3, r.top + GetSystemMetrics(SM_CYDLGFRAME) + 3);
  Pump();
  // The log still holds entries for the handle after the window is gone, so the command can be
  // checked even though the window no longer exists.
  EXPECT_EQ(Last(w, WM_SYSCOMMAND)->wp, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(InputTest, MouseLeaveIsRetrievedBeforeTheMoveIntoTheNextWindow) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  HWND a = Child(top, 1, 0, 0, 100, 100);
  HWND b = Child(top, 2, 100, 0, 100, 100);
  Pump();
  // The cursor must be inside a before tracking starts, or the leave would be posted at once, as
  // the end of this test shows.
  plat_test_mouse_move(10, 10);
  Pump();
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, 0};
  EXPECT_TRUE(TrackMouseEvent(&tme));
  log.clear();
  plat_test_mouse_move(150, 10);
  Pump();
  std::vector<std::pair<HWND, UINT>> want{{a, WM_MOUSELEAVE}, {b, WM_MOUSEMOVE}};
  EXPECT_EQ(Only({WM_MOUSELEAVE, WM_MOUSEMOVE}), want);
  log.clear();
  plat_test_mouse_move(10, 10);
  Pump();
  EXPECT_EQ(Count(a, WM_MOUSELEAVE), 0);  // tracking ended with the first leave
  // Tracking from outside the window posts the leave at once.
  tme.hwndTrack = b;
  TrackMouseEvent(&tme);
  Pump();
  EXPECT_EQ(Count(b, WM_MOUSELEAVE), 1);
}

TEST_F(InputTest, HoverIsPostedAfterTheHoverTime) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  plat_test_mouse_move(10, 10);
  Pump();
  TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER, top, 100};
  TrackMouseEvent(&tme);
  log.clear();
  // 50 ms is short of the 100 ms hover time; the further 60 ms makes 110 and passes it.
  plat_test_advance_clock(50);
  Pump();
  EXPECT_EQ(Count(top, WM_MOUSEHOVER), 0);
  plat_test_advance_clock(60);
  Pump();
  EXPECT_EQ(Count(top, WM_MOUSEHOVER), 1);
}

TEST_F(InputTest, WheelGoesToTheFocusAndDefaultProcessingPassesItUp) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  HWND c = Child(top, 1, 0, 0, 50, 50);
  SetFocus(c);
  log.clear();
  // The point 150,50 lies outside c, which shows that the focus, not the cursor position, picks
  // the target.
  plat_test_wheel(-120, 150, 50);
  Pump();
  const Logged* wh = Last(c, WM_MOUSEWHEEL);
  ASSERT_TRUE(wh);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wh->wp), -120);
  EXPECT_EQ(GET_X_LPARAM(wh->lp), 150);  // screen coordinates
  // The child does not handle the wheel, so DefWindowProc forwards it to the parent.
  EXPECT_EQ(Count(top, WM_MOUSEWHEEL), 1);
}

TEST_F(InputTest, KeysGoToTheFocusAndKeyStateIsSynchronousOrAsynchronous) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  HWND c = Child(top, 1, 0, 0, 50, 50);
  SetFocus(c);
  log.clear();
  plat_test_key_down(VK_SHIFT);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // not retrieved yet
  MSG m;
  // Retrieving the key message is what updates the synchronous state, so this single peek
  // separates the two GetKeyState checks.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, c);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  plat_test_key_up(VK_SHIFT);
  Pump();
  plat_test_key_down(VK_MENU);
  plat_test_key_down(VK_F4);
  plat_test_key_up(VK_F4);
  plat_test_key_up(VK_MENU);
  Pump();
  // Both Alt itself and F4 pressed while Alt is held arrive as system keys.
  EXPECT_EQ(Count(c, WM_SYSKEYDOWN), 2);
  EXPECT_FALSE(IsWindow(top));  // Alt+F4 closed the top-level window
}

TEST_F(InputTest, CursorInfoSaysTheShapeWhetherItShowsAndWhere) {
  HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
  SetCursor(beam);
  SetCursorPos(30, 40);
  CURSORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.hCursor, beam);
  EXPECT_EQ(info.flags, static_cast<DWORD>(CURSOR_SHOWING));
  EXPECT_EQ(info.ptScreenPos.x, 30);
  EXPECT_EQ(info.ptScreenPos.y, 40);
  // The return value is the new display count, which starts at 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, 0u);  // hidden below a count of 0
  ShowCursor(TRUE);
  // A cbSize that does not match the structure must be refused.
  info.cbSize = 4;
  EXPECT_FALSE(GetCursorInfo(&info));
}
