// BUTTON: clicks through the messages the button sends itself, automatic check boxes and radio
// groups, silent setters, focus and double-click notifications, owner drawing, colours.
#include "controls_fixture.h"

namespace {

// A subclass that swallows BM_SETSTATE and WM_SETFOCUS, as the toolkit does for inactive
// toggles.
WNDPROC g_saved = nullptr;
// Returning 0 without calling the saved procedure means the button never learns of these two
// messages; all others go through. The saved procedure is a global, so this serves one subclassed
// button at a time.
LRESULT CALLBACK SwallowSetState(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == BM_SETSTATE || msg == WM_SETFOCUS) return 0;
  return CallWindowProcA(g_saved, hwnd, msg, wp, lp);
}

int check_of(HWND b) { return static_cast<int>(SendMessageA(b, BM_GETCHECK, 0, 0)); }

}  // namespace

using ButtonTest = ControlsTest;

// A click is a chain of messages the button sends to itself: BM_SETSTATE to press, BM_SETSTATE to
// release, then BM_SETCHECK with the new check. A subclass can therefore step in at each stage, so
// the order and the number of messages matter.
TEST_F(ButtonTest, ClickTogglesAnAutoCheckBoxThroughItsOwnMessages) {
  HWND b = child("BUTTON", "check", BS_AUTOCHECKBOX, 10, 10, 100, 20, 51);
  plat_test_trace_start();
  click(b, 5, 5);
  EXPECT_EQ(check_of(b), BST_CHECKED);
  EXPECT_EQ(codes(b), std::vector<int>{BN_CLICKED});
  std::vector<UINT> own;
  // The trace holds other windows and messages too; only this button's state and check messages
  // are kept.
  for (const PlatTraceEntry& e : plat_test_trace())
    if (e.hwnd == b && (e.message == BM_SETSTATE || e.message == BM_SETCHECK)) own.push_back(e.message);
  EXPECT_EQ(own, (std::vector<UINT>{BM_SETSTATE, BM_SETSTATE, BM_SETCHECK}));
  click(b, 5, 5);
  EXPECT_EQ(check_of(b), BST_UNCHECKED);
  EXPECT_EQ(GetFocus(), b);
}

// With BM_SETSTATE swallowed the button never becomes pushed, so the release finds nothing to
// click and the check stays off.
TEST_F(ButtonTest, ASwallowedPressDoesNothing) {
  HWND b = child("BUTTON", "check", BS_AUTOCHECKBOX | BS_NOTIFY, 10, 10, 100, 20, 51);
  g_saved = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SwallowSetState)));
  click(b, 5, 5);
  EXPECT_EQ(check_of(b), BST_UNCHECKED);
  EXPECT_TRUE(codes(b).empty());  // neither BN_CLICKED nor BN_SETFOCUS
  EXPECT_EQ(GetFocus(), b);       // the focus moved all the same
  PlatButtonState st;
  ASSERT_TRUE(plat_test_button_state(b, &st));
  // GetFocus gives the system's focus, which did move; this flag is the button's own and is set by
  // the WM_SETFOCUS that it never saw.
  EXPECT_FALSE(st.focused);
  EXPECT_EQ(GetCapture(), nullptr);
  // BM_CLICK goes through the same messages, so the subclass stops it as well.
  SendMessageA(b, BM_CLICK, 0, 0);
  EXPECT_EQ(check_of(b), BST_UNCHECKED);
}

TEST_F(ButtonTest, ReleaseOutsideCancelsTheClick) {
  HWND b = child("BUTTON", "push", BS_PUSHBUTTON, 10, 10, 60, 20, 51);
  const POINT in = at(b, 5, 5);
  // The button is 60 wide, so client x 100 lies outside it while y 5 is still level with it.
  const POINT out = at(b, 100, 5);
  plat_test_mouse_down(0, in.x, in.y);
  plat_test_pump();
  PlatButtonState st;
  ASSERT_TRUE(plat_test_button_state(b, &st));
  EXPECT_TRUE(st.pushed);
  // Leaving with the mouse button held raises the button again. The capture is what still brings
  // it moves from outside, and the release must give it up.
  plat_test_mouse_move(out.x, out.y);
  plat_test_pump();
  ASSERT_TRUE(plat_test_button_state(b, &st));
  EXPECT_FALSE(st.pushed);
  plat_test_mouse_up(0, out.x, out.y);
  plat_test_pump();
  EXPECT_TRUE(codes(b).empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

// WS_GROUP starts a group that runs, in creation order, to the next control with that style. Here
// r1, other and r2 form one group and r3 starts the next, so the order of these four calls
// matters.
TEST_F(ButtonTest, AutoRadioUnchecksOnlyItsGroup) {
  HWND r1 = child("BUTTON", "a", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 51);
  HWND other = child("BUTTON", "x", BS_AUTOCHECKBOX, 10, 30, 80, 20, 52);
  HWND r2 = child("BUTTON", "b", BS_AUTORADIOBUTTON, 10, 50, 80, 20, 53);
  HWND r3 = child("BUTTON", "c", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 80, 20, 54);
  SendMessageA(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(r3, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(log.empty() || codes(r1).empty());  // setters are silent
  click(r2, 5, 5);
  EXPECT_EQ(check_of(r2), BST_CHECKED);
  EXPECT_EQ(check_of(r1), BST_UNCHECKED);
  EXPECT_EQ(check_of(other), BST_CHECKED);  // not a radio: untouched
  EXPECT_EQ(check_of(r3), BST_CHECKED);     // another group
  EXPECT_EQ(codes(r2), std::vector<int>{BN_CLICKED});
  // The sibling loses its check without a notification; only the clicked radio reports.
  EXPECT_TRUE(codes(r1).empty());
}

// Clearing the siblings belongs to a click, not to BM_SETCHECK. Code that sets a radio by message
// must clear the others itself, or two in one group stay checked as here.
TEST_F(ButtonTest, SetCheckOnARadioLeavesItsSiblings) {
  HWND r1 = child("BUTTON", "a", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 51);
  HWND r2 = child("BUTTON", "b", BS_AUTORADIOBUTTON, 10, 30, 80, 20, 52);
  SendMessageA(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(r2, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(check_of(r1), BST_CHECKED);
  EXPECT_EQ(check_of(r2), BST_CHECKED);
  EXPECT_TRUE(codes(r1).empty() && codes(r2).empty());
}

TEST_F(ButtonTest, CheckStatesByKind) {
  // Each row sends `set` to a button of the given style and reads back `expect`. A two-state box
  // turns BST_INDETERMINATE into BST_CHECKED, while kinds without a check ignore the message.
  struct Case {
    DWORD style;
    WPARAM set;
    int expect;
  } cases[] = {
      {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED},     // push buttons have no check
      {BS_CHECKBOX, BST_CHECKED, BST_CHECKED},
      {BS_AUTOCHECKBOX, BST_INDETERMINATE, BST_CHECKED},  // two-state
      {BS_AUTO3STATE, BST_INDETERMINATE, BST_INDETERMINATE},
      {BS_GROUPBOX, BST_CHECKED, BST_UNCHECKED},
  };
  int id = 60;
  for (const Case& c : cases) {
    HWND b = child("BUTTON", "b", c.style, 0, 0, 50, 20, id++);
    SendMessageA(b, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(check_of(b), c.expect) << "style " << c.style;
  }
}

TEST_F(ButtonTest, FocusNotificationsNeedBsNotify) {
  HWND quiet = child("BUTTON", "q", BS_PUSHBUTTON, 10, 10, 60, 20, 51);
  HWND loud = child("BUTTON", "l", BS_PUSHBUTTON | BS_NOTIFY, 10, 40, 60, 20, 52);
  // The focus goes to quiet, loud and back to quiet. So loud gains and loses it once and reports
  // both, while quiet gains it twice and reports nothing.
  SetFocus(quiet);
  SetFocus(loud);
  SetFocus(quiet);
  EXPECT_TRUE(codes(quiet).empty());
  EXPECT_EQ(codes(loud), (std::vector<int>{BN_SETFOCUS, BN_KILLFOCUS}));
}

TEST_F(ButtonTest, SpaceClicksTheFocusedButton) {
  HWND b = child("BUTTON", "check", BS_AUTOCHECKBOX, 10, 10, 100, 20, 51);
  SetFocus(b);
  key(VK_SPACE);
  EXPECT_EQ(check_of(b), BST_CHECKED);
  EXPECT_EQ(codes(b), std::vector<int>{BN_CLICKED});
}

TEST_F(ButtonTest, DoubleClickOnANotifyingButtonGivesOneClickThenDoubleClicked) {
  HWND b = child("BUTTON", "push", BS_PUSHBUTTON | BS_NOTIFY, 10, 10, 60, 20, 51);
  const POINT p = at(b, 5, 5);
  plat_test_double_click(p.x, p.y);
  plat_test_pump();
  // BS_NOTIFY also brings focus codes, so only the two click codes are compared. The second press
  // gives BN_DOUBLECLICKED in place of another BN_CLICKED.
  std::vector<int> clicks;
  for (int c : codes(b))
    if (c == BN_CLICKED || c == BN_DOUBLECLICKED) clicks.push_back(c);
  EXPECT_EQ(clicks, (std::vector<int>{BN_CLICKED, BN_DOUBLECLICKED}));
}

TEST_F(ButtonTest, BmClickPressesAndReleases) {
  HWND b = child("BUTTON", "push", BS_PUSHBUTTON, 10, 10, 60, 20, 51);
  SendMessageA(b, BM_CLICK, 0, 0);
  EXPECT_EQ(codes(b), std::vector<int>{BN_CLICKED});
  EnableWindow(b, FALSE);
  SendMessageA(b, BM_CLICK, 0, 0);
  // The log is not cleared, so a size of 1 is still the first click: the disabled button added
  // none.
  EXPECT_EQ(codes(b).size(), 1u);
}

TEST_F(ButtonTest, OwnerDrawnButtonAsksItsParentToDraw) {
  HWND b = child("BUTTON", "od", BS_OWNERDRAW, 10, 10, 60, 20, 51);
  // UpdateWindow paints at once, so the request is in the log without a pump.
  UpdateWindow(b);
  ASSERT_GE(count(WM_DRAWITEM, b), 1);
  // Takes the earliest drawing request, since one paint may log more than one; the empty Notice is
  // only reached if there is none.
  const Notice first = [&] {
    for (const Notice& n : log)
      if (n.message == WM_DRAWITEM) return n;
    return Notice{};
  }();
  EXPECT_EQ(first.code, ODA_DRAWENTIRE);
  EXPECT_EQ(first.id, 51);
  log.clear();
  SendMessageA(b, BM_SETSTATE, TRUE, 0);
  // BM_SETSTATE redraws within the call, with exactly one request whose action says that only the
  // selection changed.
  ASSERT_EQ(count(WM_DRAWITEM, b), 1);
  EXPECT_EQ(log.back().code, ODA_SELECT);
  EXPECT_TRUE(log.back().state & ODS_SELECTED);
  log.clear();
  SetFocus(b);
  // Taking the focus may log several requests; the last must carry the focus action and state.
  ASSERT_GE(count(WM_DRAWITEM, b), 1);
  EXPECT_EQ(log.back().code, ODA_FOCUS);
  EXPECT_TRUE(log.back().state & ODS_FOCUS);
}

TEST_F(ButtonTest, ColourRequestsFollowTheKind) {
  HWND push = child("BUTTON", "p", BS_PUSHBUTTON, 10, 10, 60, 20, 51);
  HWND check = child("BUTTON", "c", BS_AUTOCHECKBOX, 10, 40, 60, 20, 52);
  HWND group = child("BUTTON", "g", BS_GROUPBOX, 200, 10, 100, 80, 53);
  // The brush must be set before the paints below, because each button asks for its colours while
  // it draws.
  answer_brush_ = CreateSolidBrush(RGB(0, 0, 255));
  UpdateWindow(parent);
  for (HWND h : {push, check, group}) UpdateWindow(h);
  // Push buttons ask with WM_CTLCOLORBTN, but check boxes and group boxes ask with
  // WM_CTLCOLORSTATIC, as labels do. A parent that colours only one of the two misses the other
  // kinds.
  EXPECT_GE(count(WM_CTLCOLORBTN, push), 1);
  EXPECT_GE(count(WM_CTLCOLORSTATIC, check), 1);
  EXPECT_GE(count(WM_CTLCOLORSTATIC, group), 1);
  EXPECT_EQ(count(WM_CTLCOLORSTATIC, push), 0);
  // The check box fills its background with the answered brush (right of its label).
  const PlatPixels px = plat_test_window_pixels(check);
  ASSERT_GT(px.width, 0);
  EXPECT_EQ(px.at(px.width - 2, 1), RGB(0, 0, 255));
  answer_brush_ = nullptr;
}

TEST_F(ButtonTest, GroupBoxIsTransparentToTheMouse) {
  HWND group = child("BUTTON", "g", BS_GROUPBOX, 10, 10, 200, 100, 51);
  HWND inner = child("BUTTON", "in", BS_PUSHBUTTON, 30, 40, 60, 20, 52);
  // The two flags make the zero position and size ignored, so only the stacking changes. The frame
  // now covers the inner button: client point 5, 5 of that button is 35, 45 in the parent, inside
  // the frame's 10 to 210 by 10 to 110.
  SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // the frame above it
  // HTTRANSPARENT passes the hit on to the window below, which is how the covered button still
  // gets its click.
  EXPECT_EQ(SendMessageA(group, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  click(inner, 5, 5);
  EXPECT_EQ(codes(inner), std::vector<int>{BN_CLICKED});
}

TEST_F(ButtonTest, BitmapPushLikeToggleShowsItsImageAndLooksPressedWhenChecked) {
  HWND b = child("BUTTON", "", BS_AUTOCHECKBOX | BS_BITMAP | BS_PUSHLIKE, 10, 10, 40, 30, 51);
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 6, 6);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  RECT all{0, 0, 6, 6};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, red);
  // The bitmap is taken out of the memory context before the context is deleted and before the
  // button gets it.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // BM_SETIMAGE answers the image held before, and 0 means there was none.
  EXPECT_EQ(SendMessageA(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
  EXPECT_EQ(SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bm));
  UpdateWindow(b);
  PlatPixels px = plat_test_window_pixels(b);
  ASSERT_GT(px.width, 0);
  // A 6 by 6 image centred in 40 by 30 starts at 17, 12 and ends at 22, 17, so 20, 15 falls inside
  // it.
  EXPECT_EQ(px.at(20, 15), RGB(255, 0, 0));  // centred
  const COLORREF top_left_up = px.at(0, 0);
  // BS_PUSHLIKE shows the check as a pressed button, so the corner pixel of the edge must change
  // although nobody clicked.
  SendMessageA(b, BM_SETCHECK, BST_CHECKED, 0);
  UpdateWindow(b);
  px = plat_test_window_pixels(b);
  EXPECT_NE(px.at(0, 0), top_left_up);  // the raised edge became a sunken one
  DeleteObject(red);
}

TEST_F(ButtonTest, AParentlessDisabledButtonWorksAsAPlainWindow) {
  HWND b = CreateWindowExA(0, "BUTTON", "dummy", WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(text_of(b), "dummy");
  EXPECT_FALSE(IsWindowEnabled(b));
  // WM_ENABLE only tells the window of a change and does not enable it. The mouse messages are
  // sent directly because real input does not reach a disabled window.
  SendMessageA(b, WM_ENABLE, TRUE, 0);
  SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, 0);  // no parent to tell: nothing breaks
  SendMessageA(b, WM_LBUTTONUP, 0, 0);
  InvalidateRect(b, nullptr, TRUE);
  UpdateWindow(b);
  EXPECT_TRUE(DestroyWindow(b));
  // After the destruction the lookup must fail; only its result matters, so no state record is
  // passed.
  EXPECT_FALSE(plat_test_button_state(b, nullptr));
}
