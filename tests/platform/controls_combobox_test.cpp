// COMBOBOX: its Edit and ComboLBox windows, the closed and open heights, the field following
// the selection, opening and choosing from the list, keys, focus and colour forwarding.
#include "controls_fixture.h"

#include <strings.h>

#include <algorithm>

namespace {

// A failed query is only recorded as a test failure and does not stop the caller, which goes on
// with st as it was left.
PlatListState state_of(HWND c) {
  PlatListState st;
  EXPECT_TRUE(plat_test_list_state(c, &st));
  return st;
}

// The buffer holds names of up to 31 characters plus the terminator. It is zeroed first, so a
// failed call gives an empty string, not garbage.
std::string class_of(HWND h) {
  char buf[32] = {0};
  GetClassNameA(h, buf, sizeof buf);
  return buf;
}

// The items go in one by one in the order given, and the combos here have no CBS_SORT, so an
// item's place in the braces is its list index: with {"one", "two", "three"}, index 1 is "two".
void add(HWND c, std::initializer_list<const char*> items) {
  for (const char* s : items) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
}

// This is the outer height in screen pixels, borders included. For a drop-down kind that means the
// closed field only, since the open list is a window of its own.
int height_of(HWND h) {
  RECT rc;
  GetWindowRect(h, &rc);
  return rc.bottom - rc.top;
}

}  // namespace

using ComboTest = ControlsTest;

// Each kind is checked through GetComboBoxInfo and by the child id of its field. A simple combo
// shows its list inside itself, so the list is a real child; the two dropping kinds need a list
// that can reach outside the combo, so it must not have WS_CHILD.
TEST_F(ComboTest, SubWindowsByKind) {
  struct Case {
    DWORD style;
    bool edit;
    bool list_is_child;
  } cases[] = {{CBS_SIMPLE, true, true}, {CBS_DROPDOWN, true, false}, {CBS_DROPDOWNLIST, false, false}};
  // The combos of all three cases live side by side under one parent, so each takes its own id:
  // 51, 52 and 53.
  int id = 51;
  for (const Case& c : cases) {
    HWND combo = child("COMBOBOX", "", c.style | WS_VSCROLL, 10, 10, 120, 100, id++, WS_EX_CLIENTEDGE);
    ASSERT_NE(combo, nullptr);
    COMBOBOXINFO info{};
    // GetComboBoxInfo checks the size field, so it has to be filled in before the call.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    ASSERT_NE(info.hwndList, nullptr);
    EXPECT_EQ(class_of(info.hwndList), "ComboLBox");
    EXPECT_EQ((GetWindowLongA(info.hwndList, GWL_STYLE) & WS_CHILD) != 0, c.list_is_child);
    EXPECT_EQ(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL, 0);  // the bar belongs to the list
    EXPECT_NE(GetWindowLongA(info.hwndList, GWL_STYLE) & WS_VSCROLL, 0);
    // 1001 is the id the combo gives its inner edit. A CBS_DROPDOWNLIST combo has no such child,
    // so a null here is the expected answer for the last case.
    HWND edit = GetDlgItem(combo, 1001);
    EXPECT_EQ(edit != nullptr, c.edit) << "style " << c.style;
    if (edit) {
      EXPECT_EQ(strcasecmp(class_of(edit).c_str(), "Edit"), 0);
      EXPECT_EQ(GetParent(edit), combo);
      EXPECT_EQ(info.hwndItem, edit);
    }
  }
  // Both arguments are bad: the window is not a combo and there is nowhere to write. The call must
  // report failure and not touch the pointer.
  EXPECT_FALSE(GetComboBoxInfo(parent, nullptr));
}

// The height given to a dropping combo is that of the field and list together. The window itself
// shrinks to the field, so the 150 asked for here comes back only through
// CB_GETDROPPEDCONTROLRECT.
TEST_F(ComboTest, DropDownKeepsTheFieldHeightAndReportsTheOpenRectangle) {
  HWND combo = child("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 120, 150, 51, WS_EX_CLIENTEDGE);
  // The exact field height depends on the font, so it is only bounded here and then kept as the
  // reference for the later moves.
  const int field = height_of(combo);
  EXPECT_LT(field, 150);
  EXPECT_GT(field, 10);
  RECT open{0, 0, 0, 0};
  ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open)));
  RECT wr;
  GetWindowRect(combo, &wr);
  EXPECT_EQ(open.top, wr.top);  // screen coordinates
  EXPECT_EQ(open.bottom - open.top, 150);
  // A resize sets the open height alone: 200 becomes the new open height while the closed field
  // stays at the height measured before.
  MoveWindow(combo, 20, 30, 140, 200, FALSE);
  EXPECT_EQ(height_of(combo), field);
  ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open)));
  EXPECT_EQ(open.bottom - open.top, 200);
  // Only moving it (the same size again) keeps both heights.
  SetWindowPos(combo, nullptr, 25, 35, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(height_of(combo), field);
  ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open)));
  EXPECT_EQ(open.bottom - open.top, 200);
  // A simple combo has no closed state, so the 120 it is given is its real window height.
  HWND simple = child("COMBOBOX", "", CBS_SIMPLE, 200, 10, 100, 120, 52);
  EXPECT_EQ(height_of(simple), 120);
}

// CW_USEDEFAULT has a meaning only for overlapped windows. For a child it must turn into zero, not
// be used as the huge number it is.
TEST_F(ComboTest, ADefaultSizedChildStartsWithNoWidth) {
  HWND combo = CreateWindowExA(WS_EX_CLIENTEDGE, "COMBOBOX", "zopcombo", WS_CHILD | CBS_DROPDOWNLIST,
                               10, 10, CW_USEDEFAULT, CW_USEDEFAULT, parent,
                               reinterpret_cast<HMENU>(51), nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  RECT wr;
  GetWindowRect(combo, &wr);
  EXPECT_EQ(wr.right - wr.left, 0);
}

// A selection set by message updates the field but does not send CBN_SELCHANGE, which is kept for
// choices the user makes.
TEST_F(ComboTest, SetCurSelFillsTheFieldSilently) {
  HWND combo = child("COMBOBOX", "", CBS_DROPDOWN | CBS_AUTOHSCROLL, 10, 10, 120, 100, 51);
  add(combo, {"one", "two", "three"});
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(text_of(combo), "two");
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  // Index -1 clears the selection and empties the field. CB_ERR is the normal answer to it, so the
  // return value alone does not tell a failure from a clear.
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
  EXPECT_EQ(text_of(combo), "");
  for (int c : codes(combo)) EXPECT_NE(c, CBN_SELCHANGE);
  // This text matches no list item. It must go to the inner edit, and reading the combo's own text
  // must give the same string.
  SetWindowTextA(combo, "typed");
  char buf[16] = {0};
  GetWindowTextA(GetDlgItem(combo, 1001), buf, sizeof buf);
  EXPECT_STREQ(buf, "typed");
  EXPECT_EQ(text_of(combo), "typed");
  SendMessageA(combo, WM_CHAR, '!', 0);  // characters sent to the combo reach its field
  EXPECT_EQ(text_of(combo), "!typed");   // at the caret WM_SETTEXT left at 0
}

// This follows a whole choice with the mouse: open the list, let it paint, click the third item,
// then look at the state, the text and the order of the notifications.
TEST_F(ComboTest, OpeningAndChoosingFromTheList) {
  HWND combo = child("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 120, 120, 51);
  add(combo, {"red", "green", "blue"});
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  PlatListState st = state_of(combo);
  // The trace has to start before the list opens, otherwise the erase that comes with its first
  // paint could be missed.
  plat_test_trace_start();
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  st = state_of(combo);
  EXPECT_TRUE(st.dropped);
  EXPECT_TRUE(IsWindowVisible(st.list));
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  plat_test_pump();  // the list paints, erasing first
  bool erased = false;
  // The && binds tighter than |=, so one matching entry is enough and later ones cannot reset the
  // flag.
  for (const PlatTraceEntry& e : plat_test_trace()) erased |= e.hwnd == st.list && e.message == WM_ERASEBKGND;
  EXPECT_TRUE(erased);
  RECT item{0, 0, 0, 0};
  SendMessageA(st.list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  // Item 2 is "blue". The click aims at the middle of its rectangle, so it does not depend on the
  // row height of the font.
  click(st.list, 5, (item.top + item.bottom) / 2);
  st = state_of(combo);
  EXPECT_FALSE(st.dropped);
  EXPECT_FALSE(IsWindowVisible(st.list));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(text_of(combo), "blue");
  const std::vector<int> got = codes(combo);
  // A code that was never sent gives got.size() as its position. The three ASSERT_LT checks
  // therefore test presence, and must come before positions are compared.
  auto pos = [&](int code) { return std::find(got.begin(), got.end(), code) - got.begin(); };
  ASSERT_LT(pos(CBN_DROPDOWN), static_cast<long>(got.size()));
  ASSERT_LT(pos(CBN_CLOSEUP), static_cast<long>(got.size()));
  ASSERT_LT(pos(CBN_SELCHANGE), static_cast<long>(got.size()));
  // Only the opening and closing are ordered here. Where CBN_SELCHANGE falls between or after them
  // is left open.
  EXPECT_LT(pos(CBN_DROPDOWN), pos(CBN_CLOSEUP));
}

// The selection moves from 0 to 1 while the list is open, and Escape takes it back to 0. As the
// choice was never accepted, neither step may send CBN_SELCHANGE.
TEST_F(ComboTest, EscapeInTheOpenListRestoresTheSelection) {
  HWND combo = child("COMBOBOX", "", CBS_DROPDOWNLIST, 10, 10, 120, 120, 51);
  add(combo, {"red", "green", "blue"});
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  SetFocus(combo);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  key(VK_DOWN);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  key(VK_ESCAPE);
  EXPECT_FALSE(state_of(combo).dropped);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  for (int c : codes(combo)) EXPECT_NE(c, CBN_SELCHANGE);
}

// Nothing is selected at first, so the first Down lands on item 0, not on item 1.
TEST_F(ComboTest, ArrowKeysInTheClosedBoxChangeTheSelection) {
  HWND combo = child("COMBOBOX", "", CBS_DROPDOWN, 10, 10, 120, 120, 51);
  add(combo, {"red", "green"});
  SetFocus(combo);
  EXPECT_EQ(GetFocus(), GetDlgItem(combo, 1001));  // the field takes the focus
  // The focus change has sent notifications of its own. They are dropped here because the next
  // check compares the whole list of codes.
  log.clear();
  key(VK_DOWN);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(text_of(combo), "red");
  EXPECT_EQ(codes(combo), std::vector<int>{CBN_SELCHANGE});  // no edit change for a selection
  log.clear();
  // Real typing goes through the field, so the edit's own notifications come out as the combo's,
  // with the update before the change.
  plat_test_type("x");
  plat_test_pump();
  EXPECT_EQ(codes(combo), (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
}

// Focus given to the combo passes on to its inner edit. That inner step must not show as an extra
// loss and gain, so exactly one pair is expected.
TEST_F(ComboTest, FocusNotificationsAreForTheComboAsAWhole) {
  HWND combo = child("COMBOBOX", "", CBS_DROPDOWN, 10, 10, 120, 120, 51);
  HWND other = child("BUTTON", "b", BS_PUSHBUTTON, 10, 100, 50, 20, 52);
  SetFocus(combo);
  SetFocus(other);
  std::vector<int> focus;
  for (int c : codes(combo))
    if (c == CBN_SETFOCUS || c == CBN_KILLFOCUS) focus.push_back(c);
  EXPECT_EQ(focus, (std::vector<int>{CBN_SETFOCUS, CBN_KILLFOCUS}));
}

// A double click begins with an ordinary click, so one gesture has to select item 1 and send both
// CBN_SELCHANGE and CBN_DBLCLK.
TEST_F(ComboTest, SimpleListDoubleClickAndSelection) {
  HWND combo = child("COMBOBOX", "", CBS_SIMPLE, 10, 10, 120, 150, 51);
  add(combo, {"a", "b", "c"});
  const PlatListState st = state_of(combo);
  RECT item{0, 0, 0, 0};
  SendMessageA(st.list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  const POINT p = at(st.list, 5, (item.top + item.bottom) / 2);
  plat_test_double_click(p.x, p.y);
  plat_test_pump();
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(text_of(combo), "b");
  const std::vector<int> got = codes(combo);
  EXPECT_NE(std::find(got.begin(), got.end(), CBN_SELCHANGE), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), CBN_DBLCLK), got.end());
}

// The edit asks its own parent, the combo, for colours. The request is logged at the outer window
// only if the combo passes it on with the edit's handle unchanged.
TEST_F(ComboTest, ChildColourRequestsReachTheCombosParent) {
  HWND combo = child("COMBOBOX", "", CBS_DROPDOWN, 10, 10, 120, 120, 51);
  HWND edit = GetDlgItem(combo, 1001);
  InvalidateRect(edit, nullptr, TRUE);
  UpdateWindow(edit);
  EXPECT_GE(count(WM_CTLCOLOREDIT, edit), 1);
}
