// LISTBOX: item storage and how the selection follows inserts and deletes, silent setters,
// mouse and keyboard selection with their notifications, multiple selection, scrolling.
#include "controls_fixture.h"

namespace {

// Reads the items and selection marks straight from the control, so the storage can be checked
// apart from the LB_ messages.
PlatListState state_of(HWND l) {
  PlatListState st;
  EXPECT_TRUE(plat_test_list_state(l, &st));
  return st;
}

void add(HWND l, std::initializer_list<const char*> items) {
  for (const char* s : items) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
}

// Middle of item `i` in client coordinates, taken from the control itself so that the tests don't
// depend on the font height. If the message leaves the rectangle untouched, the result is 0.
int item_y(HWND l, int i) {
  RECT rc{0, 0, 0, 0};
  SendMessageA(l, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
  return (rc.top + rc.bottom) / 2;
}

}  // namespace

using ListBoxTest = ControlsTest;

TEST_F(ListBoxTest, AddAppendsUnlessSorted) {
  HWND plain = child("LISTBOX", "", LBS_NOTIFY, 10, 10, 100, 100, 51);
  HWND sorted = child("LISTBOX", "", LBS_SORT, 120, 10, 100, 100, 52);
  add(plain, {"pear", "apple", "Fig"});
  add(sorted, {"pear", "apple", "Fig"});
  EXPECT_EQ(state_of(plain).items, (std::vector<std::string>{"pear", "apple", "Fig"}));
  // The sort ignores case. By byte value "Fig" would come first, as 'F' is 0x46 and 'a' is 0x61.
  EXPECT_EQ(state_of(sorted).items, (std::vector<std::string>{"apple", "Fig", "pear"}));
  char buf[16] = {0};
  // LB_GETTEXT returns the length without the terminator, and index 3 is one past the last item.
  EXPECT_EQ(SendMessageA(plain, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_STREQ(buf, "apple");
  EXPECT_EQ(SendMessageA(plain, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buf)), LB_ERR);
  // A start index of -1 searches the list from its beginning. The match covers the whole string
  // but ignores case, so "FIG" finds "Fig".
  EXPECT_EQ(SendMessageA(plain, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FIG")), 2);
}

// Follows item "c". It is selected at 2, moves to 3 when "new" goes in at the front, and returns
// to 2 when "a" is removed from index 1. Deleting "c" itself leaves no selection instead of
// passing it to a neighbour. LB_DELETESTRING returns the number of items left, 3 here.
TEST_F(ListBoxTest, SelectionFollowsInsertsAndDeletes) {
  HWND l = child("LISTBOX", "", LBS_NOTIFY, 10, 10, 100, 100, 51);
  add(l, {"a", "b", "c", "d"});
  EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 2, 0), 2);
  SendMessageA(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("new"));
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 3);  // inserting before moves it, never selects
  SendMessageA(l, LB_DELETESTRING, 1, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 2, 0), 3);  // the selected one
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 7, 0), LB_ERR);
  EXPECT_TRUE(codes(l).empty());  // programmatic changes are silent
  EXPECT_EQ(SendMessageA(l, LB_SETSEL, TRUE, 0), LB_ERR);  // single selection has no marks
}

TEST_F(ListBoxTest, EveryClickReleaseNotifiesAndDoubleClickAddsDblClk) {
  HWND l = child("LISTBOX", "", LBS_NOTIFY, 10, 10, 100, 100, 51);
  add(l, {"a", "b", "c", "d"});
  click(l, 5, item_y(l, 2));
  EXPECT_EQ(GetFocus(), l);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  // Without this the second click would fall within the double-click time and add an LBN_DBLCLK.
  plat_test_advance_clock(GetDoubleClickTime() + 1);
  click(l, 5, item_y(l, 2));  // the same item again, later than a double click
  std::vector<int> sel;
  for (int c : codes(l))
    if (c == LBN_SELCHANGE || c == LBN_DBLCLK) sel.push_back(c);
  EXPECT_EQ(sel, (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE}));
  log.clear();
  plat_test_advance_clock(GetDoubleClickTime() + 1);
  const POINT p = at(l, 5, item_y(l, 1));
  plat_test_double_click(p.x, p.y);
  plat_test_pump();
  // Both releases report a selection change, and the double click follows the second one. The list
  // already has the focus and the log was cleared, so the codes can be compared unfiltered.
  EXPECT_EQ(codes(l), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);
}

// LBS_NOTIFY governs the messages to the parent and not the selection, which still moves to the
// clicked item.
TEST_F(ListBoxTest, WithoutNotifyNothingIsSent) {
  HWND l = child("LISTBOX", "", 0, 10, 10, 100, 100, 51);
  add(l, {"a", "b"});
  click(l, 5, item_y(l, 1));
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(codes(l).empty());
}

TEST_F(ListBoxTest, ExtendedSelectionMarksRoundTripAndModifiersWork) {
  HWND l = child("LISTBOX", "", LBS_NOTIFY | LBS_EXTENDEDSEL, 10, 10, 100, 120, 51);
  add(l, {"a", "b", "c", "d", "e"});
  // In a multiple-selection list LB_SETSEL marks one item and leaves the others as they are, so
  // items 0 and 2 end up marked together.
  SendMessageA(l, LB_SETSEL, TRUE, 0);
  SendMessageA(l, LB_SETSEL, TRUE, 2);
  EXPECT_EQ(state_of(l).selected, (std::vector<bool>{true, false, true, false, false}));
  EXPECT_GT(SendMessageA(l, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageA(l, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_TRUE(codes(l).empty());
  click(l, 5, item_y(l, 1));  // a plain click selects only that item
  EXPECT_EQ(state_of(l).selected, (std::vector<bool>{false, true, false, false, false}));
  // Sent directly because `click` has no way to pass modifier keys. The plain click on item 1 set
  // the anchor, so Shift on item 3 marks 1 to 3, and Ctrl on item 2 then toggles that one off.
  SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, item_y(l, 3)));
  SendMessageA(l, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(5, item_y(l, 3)));
  EXPECT_EQ(state_of(l).selected, (std::vector<bool>{false, true, true, true, false}));
  SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(5, item_y(l, 2)));
  SendMessageA(l, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(5, item_y(l, 2)));
  EXPECT_EQ(state_of(l).selected, (std::vector<bool>{false, true, false, true, false}));
  // Deleting an item carries the marks of the others along.
  SendMessageA(l, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(state_of(l).selected, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ListBoxTest, ArrowKeysMoveTheSelectionAndNotify) {
  HWND l = child("LISTBOX", "", LBS_NOTIFY, 10, 10, 100, 100, 51);
  add(l, {"a", "b", "c"});
  SetFocus(l);
  // Drops whatever taking the focus has sent, so that the list of codes below holds just the key
  // presses.
  log.clear();
  // With nothing selected the first Down lands on item 0, so the second one reaches 1.
  key(VK_DOWN);
  key(VK_DOWN);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);
  key(VK_END);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  key(VK_DOWN);  // already at the end: no change, no notification
  EXPECT_EQ(codes(l), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(ListBoxTest, ScrollingMovesTheTopIndexWithinRange) {
  HWND l = child("LISTBOX", "", WS_VSCROLL, 10, 10, 100, 50, 51);
  for (int i = 0; i < 20; ++i) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
  const int h = static_cast<int>(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
  // The height is a divisor below, so a zero has to stop the test here.
  ASSERT_GT(h, 0);
  RECT rc;
  GetClientRect(l, &rc);
  // Whole items that fit; a partly visible one at the bottom does not count.
  const int page = rc.bottom / h;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(l, SB_VERT, &si));
  // The range counts items from 0, so 20 items give a maximum of 19.
  EXPECT_EQ(si.nMax, 19);
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  ASSERT_TRUE(plat_test_scroll_arrow(l, SB_VERT, 2));
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 2);
  SendMessageA(l, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  // The last top index still fills the page: with three visible items it would be 17, showing 17
  // to 19.
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 20 - page);
  SendMessageA(l, LB_SETCURSEL, 0, 0);  // selecting brings the item into view
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListBoxTest, PaintsItsBackgroundWithTheParentsBrush) {
  HWND l = child("LISTBOX", "", 0, 10, 10, 100, 60, 51);
  add(l, {"a"});
  // The list already exists, so it must be invalidated with erasing for the new brush to show.
  // `UpdateWindow` then paints at once, without a pump.
  answer_brush_ = CreateSolidBrush(RGB(0, 128, 0));
  InvalidateRect(l, nullptr, TRUE);
  UpdateWindow(l);
  EXPECT_GE(count(WM_CTLCOLORLISTBOX, l), 1);
  const PlatPixels px = plat_test_window_pixels(l);
  ASSERT_GT(px.height, 0);
  // A point near the bottom right corner lies below the single item, so it shows the background
  // and no text.
  EXPECT_EQ(px.at(px.width - 2, px.height - 2), RGB(0, 128, 0));
  answer_brush_ = nullptr;
}

TEST_F(ListBoxTest, TheWheelScrollsThreeLinesANotch) {
  HWND l = child("LISTBOX", "", WS_VSCROLL, 10, 10, 100, 50, 51);
  for (int i = 0; i < 20; ++i) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
  // The wheel distance is a signed value in the high word, and the cast keeps its bits. A negative
  // distance scrolls down.
  SendMessageA(l, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 3);
  // Two notches up would be six lines from index 3, so the position stops at 0.
  SendMessageA(l, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(2 * WHEEL_DELTA)), 0);
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 0);
}
