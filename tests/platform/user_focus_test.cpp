// Activation, focus and capture: their message sequences, refusals and the next active window.
#include "user_fixture.h"

using FocusTest = UserTest;

// Checks the messages and resulting handles when activation, focus or capture moves through direct
// calls. The messages are sent inside those calls, so the tests read the log without pumping.
// Where a sequence or count matters, the log is cleared just before the step, which removes the
// traffic of creating the windows. Creating a visible, enabled top-level window already activates
// and focuses it, and several tests start from that state.
TEST_F(FocusTest, ShowingATopLevelActivatesItAndDefaultProcessingFocusesIt) {
  HWND a = Top(WS_POPUP, 0, 0, 100, 100);
  ShowWindow(a, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  HWND b = Top(WS_POPUP, 0, 0, 100, 100);
  log.clear();
  ShowWindow(b, SW_SHOWNORMAL);
  auto seq = Only({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS});
  std::vector<std::pair<HWND, UINT>> want{{a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_NCACTIVATE},
                                          {b, WM_ACTIVATE},   {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}};
  EXPECT_EQ(seq, want);
  const Logged* act = Last(a, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(act->wp), WA_INACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(act->lp), b);
  EXPECT_EQ(LOWORD(Last(b, WM_ACTIVATE)->wp), WA_ACTIVE);
  ShowWindow(b, SW_SHOWNA);
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(FocusTest, SetFocusOrderRefusalsAndNull) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c1 = Child(top, 1, 0, 0, 10, 10);
  HWND c2 = Child(top, 2, 20, 0, 10, 10);
  // SetFocus returns the previous holder, which is top because it was created visible.
  EXPECT_EQ(SetFocus(c1), top);
  log.clear();
  EXPECT_EQ(SetFocus(c2), c1);
  std::vector<std::pair<HWND, UINT>> want{{c1, WM_KILLFOCUS}, {c2, WM_SETFOCUS}};
  EXPECT_EQ(Only({WM_KILLFOCUS, WM_SETFOCUS}), want);
  EXPECT_EQ(reinterpret_cast<HWND>(Last(c1, WM_KILLFOCUS)->wp), c2);
  EXPECT_EQ(reinterpret_cast<HWND>(Last(c2, WM_SETFOCUS)->wp), c1);
  log.clear();
  EXPECT_EQ(SetFocus(c2), c2);  // already focused: nothing sent
  EXPECT_TRUE(log.empty());
  ShowWindow(top, SW_MINIMIZE);
  EXPECT_EQ(SetFocus(c1), nullptr);  // inside a minimised window
  ShowWindow(top, SW_RESTORE);
  EXPECT_NE(SetFocus(c1), nullptr);
  EXPECT_EQ(SetFocus(nullptr), c1);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(FocusTest, SetFocusInsideSetFocusEndsOnTheInnerTarget) {
  // The hook is a captureless lambda stored in a function pointer, so its target has to be static.
  static HWND redirect_to;
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Child(top, 1, 0, 0, 10, 10);
  redirect_to = c;
  hook_ = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    // The parent check limits the redirect to the top-level window; the child's own WM_SETFOCUS
    // must not start another round.
    if (m == WM_SETFOCUS && GetParent(h) == nullptr) SetFocus(redirect_to);
    return false;
  };
  // Top already has the focus from being shown, and focusing it again would send nothing, so the
  // focus is dropped first to make the hook run.
  SetFocus(nullptr);
  SetFocus(top);
  EXPECT_EQ(GetFocus(), c);
}

TEST_F(FocusTest, HidingTheActiveWindowActivatesItsOwnerFirst) {
  HWND owner = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND other = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND popup = Top(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner);
  EXPECT_EQ(GetActiveWindow(), popup);
  ShowWindow(popup, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(GetFocus(), owner);
  // Destroying the owner also destroys the hidden popup it owns, which leaves other as the sole
  // candidate.
  DestroyWindow(owner);
  EXPECT_EQ(GetActiveWindow(), other);
  DestroyWindow(other);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(FocusTest, DisabledWindowsAreNotActivated) {
  HWND a = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Top(WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 0, 100, 100);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(SetActiveWindow(b), nullptr);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_FALSE(SetForegroundWindow(b));
}

TEST_F(FocusTest, CaptureChangesAreAnnounced) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c1 = Child(top, 1, 0, 0, 10, 10);
  HWND c2 = Child(top, 2, 20, 0, 10, 10);
  EXPECT_EQ(SetCapture(c1), nullptr);
  log.clear();
  EXPECT_EQ(SetCapture(c2), c1);
  EXPECT_EQ(reinterpret_cast<HWND>(Last(c1, WM_CAPTURECHANGED)->lp), c2);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  // Releasing also notifies the window that loses the capture, although no other window takes it.
  EXPECT_EQ(Count(c2, WM_CAPTURECHANGED), 1);
  SetCapture(c1);
  DestroyWindow(c1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FocusTest, HidingTheFocusMovesItToTheParentOrDropsIt) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND box = Child(top, 1, 0, 0, 50, 50);
  HWND c = Child(box, 2, 0, 0, 10, 10);
  SetFocus(c);
  ShowWindow(c, SW_HIDE);
  EXPECT_EQ(GetFocus(), box);
  ShowWindow(c, SW_SHOW);
  SetFocus(c);
  // The box is disabled while its child holds the focus, which sets up the next step: hiding the
  // child finds a parent that cannot accept it.
  EnableWindow(box, FALSE);  // the focus stays: only the window itself loses it
  EXPECT_EQ(GetFocus(), c);
  ShowWindow(c, SW_HIDE);  // the disabled parent cannot take it
  EXPECT_EQ(GetFocus(), nullptr);
}
