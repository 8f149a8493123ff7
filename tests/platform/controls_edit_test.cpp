// EDIT: typing, line breaks, the limit, WM_SETTEXT, read-only, clipboard messages sent to
// itself, selection and line messages, caret position, scrolling and focus notifications.
#include "controls_fixture.h"

#include <cstring>

namespace {

// Measures with the font the edit itself draws with, so results can be compared with caret
// positions. A null WM_GETFONT answer stands for the system font. Tabs are not expanded here.
int text_width(HWND e, const char* s) {
  HDC dc = GetDC(e);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(e, WM_GETFONT, 0, 0))
                                     ? reinterpret_cast<HGDIOBJ>(SendMessageA(e, WM_GETFONT, 0, 0))
                                     : GetStockObject(SYSTEM_FONT));
  SIZE sz{0, 0};
  GetTextExtentPoint32A(dc, s, static_cast<int>(strlen(s)), &sz);
  // The old font goes back before the DC is released, so the edit's font is not left selected in
  // it.
  SelectObject(dc, old);
  ReleaseDC(e, dc);
  return sz.cx;
}

}  // namespace

using EditTest = ControlsTest;

// The characters travel through the input queue, so the edit needs the focus and the queue must be
// pumped before the text is read. Each character sends its own pair, EN_UPDATE and then EN_CHANGE.
TEST_F(EditTest, TypingThroughTheInputPathInsertsAndNotifies) {
  HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 150, 20, 51, WS_EX_CLIENTEDGE);
  SetFocus(e);
  log.clear();
  plat_test_type("Ab1");
  plat_test_pump();
  EXPECT_EQ(text_of(e), "Ab1");
  EXPECT_EQ(codes(e), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  const PlatEditState st = edit_state(e);
  EXPECT_EQ(st.caret, 3);
  EXPECT_EQ(st.sel_start, 3);
}

TEST_F(EditTest, ControlCharactersBySingleAndMultiLine) {
  // Style 0 is the single-line case. The literal "\x1b" "c" is split because a hex escape takes
  // every hex digit that follows, and "c" is one. In the last row Return adds two characters, and
  // one Backspace has to remove both.
  struct Case {
    DWORD style;
    const char* typed;
    const char* expect;
  } cases[] = {
      {0, "a\rb\x1b" "c", "abc"},          // Return and Escape are dropped
      {0, "a\tb", "ab"},                    // so is Tab
      {ES_MULTILINE, "a\rb", "a\r\nb"},     // Return breaks the line
      {ES_MULTILINE, "a\tb", "a\tb"},
      {0, "abc\b\bd", "ad"},                // Backspace
      {ES_MULTILINE, "a\r\b", "a"},         // one Backspace takes the whole break
  };
  int id = 51;
  for (const Case& c : cases) {
    // Each row gets a fresh edit, so text and selection left by one case cannot affect the next.
    HWND e = child("EDIT", "", c.style | ES_AUTOHSCROLL, 10, 10, 150, 60, id++);
    send_chars(e, c.typed);
    EXPECT_EQ(text_of(e), c.expect) << "typed " << c.typed << " style " << c.style;
  }
}

// The limit holds for what the user types and for EM_REPLACESEL, but not for text set by the
// program, which may be longer than the limit.
TEST_F(EditTest, LimitStopsTypingButNotSetText) {
  HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  SendMessageA(e, EM_LIMITTEXT, 3, 0);
  send_chars(e, "abcd");
  EXPECT_EQ(text_of(e), "abc");
  // Only the last code matters: the fourth character is refused, so nothing may follow its
  // EN_MAXTEXT.
  EXPECT_EQ(codes(e).back(), EN_MAXTEXT);
  SetWindowTextA(e, "longer text");
  EXPECT_EQ(text_of(e), "longer text");
  // The selected text does not count against the limit, as it is about to go. With all 11
  // characters selected there is room for 3, so "wxyz" is cut to "wxy".
  SendMessageA(e, EM_SETSEL, 0, -1);
  SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("wxyz"));
  EXPECT_EQ(text_of(e), "wxy");
}

// New text drops the old selection and puts the caret at 0. Only the single-line edit reports the
// change to its parent; the multi-line one stays silent.
TEST_F(EditTest, SetTextResetsSelectionAndNotifiesOnlySingleLine) {
  HWND single = child("EDIT", "start", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  HWND multi = child("EDIT", "", ES_MULTILINE | ES_AUTOHSCROLL, 10, 40, 150, 60, 52);
  EXPECT_EQ(text_of(single), "start");  // the window name is the first text
  SendMessageA(single, EM_SETSEL, 2, 4);
  // Cleared so that only the codes of the two calls below are compared.
  log.clear();
  SetWindowTextA(single, "other");
  SetWindowTextA(multi, "x\r\ny");
  const PlatEditState st = edit_state(single);
  EXPECT_EQ(st.sel_start, 0);
  EXPECT_EQ(st.sel_end, 0);
  EXPECT_EQ(codes(single), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(codes(multi).empty());
  EXPECT_EQ(text_of(multi), "x\r\ny");
}

// A read-only edit asks its parent for colours with the static message, and a normal one with the
// edit message. Turning the style off at run time must change both the colour request and the
// response to typing.
TEST_F(EditTest, ReadOnlyRefusesTypingAndAsksForStaticColours) {
  HWND e = child("EDIT", "fixed", ES_AUTOHSCROLL | ES_READONLY, 10, 10, 150, 20, 51);
  send_chars(e, "x");
  SendMessageA(e, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(e), "fixed");
  UpdateWindow(e);
  EXPECT_GE(count(WM_CTLCOLORSTATIC, e), 1);
  EXPECT_EQ(count(WM_CTLCOLOREDIT, e), 0);
  SendMessageA(e, EM_SETREADONLY, FALSE, 0);
  EXPECT_EQ(GetWindowLongA(e, GWL_STYLE) & ES_READONLY, 0);
  // The earlier requests are dropped, so the count below comes from a paint made after the style
  // change.
  log.clear();
  InvalidateRect(e, nullptr, TRUE);
  UpdateWindow(e);
  EXPECT_GE(count(WM_CTLCOLOREDIT, e), 1);
  // The caret goes behind the five characters of "fixed", so the new one is appended.
  SendMessageA(e, EM_SETSEL, 5, 5);
  send_chars(e, "!");
  EXPECT_EQ(text_of(e), "fixed!");
}

// A subclass that records the clipboard messages the edit sends itself.
namespace {
// Holds the window procedure that was there before the subclass; each message is passed on to it.
WNDPROC g_edit_saved = nullptr;
// Points at the running test's local vector. Null turns recording off.
std::vector<UINT>* g_seen = nullptr;
// Only notes the four messages and then hands each one on unchanged, so the edit behaves as it
// would without the subclass.
LRESULT CALLBACK RecordClipboard(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_seen && (msg == WM_PASTE || msg == WM_CUT || msg == WM_COPY || msg == WM_UNDO)) g_seen->push_back(msg);
  return CallWindowProcA(g_edit_saved, hwnd, msg, wp, lp);
}
}  // namespace

// Control characters are not carried out directly. The edit sends itself the matching message,
// which lets a subclass see or replace the action, and the final comparison checks that each key
// sends exactly one.
TEST_F(EditTest, ControlKeysBecomeClipboardMessagesSentThroughTheSubclass) {
  HWND e = child("EDIT", "hello", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  std::vector<UINT> seen;
  g_seen = &seen;
  g_edit_saved = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordClipboard)));
  SendMessageA(e, EM_SETSEL, 0, 2);
  SendMessageA(e, WM_CHAR, 0x03, 0);  // copy "he"
  SendMessageA(e, EM_SETSEL, 5, 5);
  SendMessageA(e, WM_CHAR, 0x16, 0);  // paste at the end
  EXPECT_EQ(text_of(e), "hellohe");
  // The cut replaces the "he" from the earlier copy, so the clipboard then holds just "h". Undo
  // puts the letter back in the text.
  SendMessageA(e, EM_SETSEL, 0, 1);
  SendMessageA(e, WM_CHAR, 0x18, 0);  // cut "h"
  EXPECT_EQ(text_of(e), "ellohe");
  EXPECT_EQ(plat_test_clipboard_text(), "h");
  SendMessageA(e, WM_CHAR, 0x1A, 0);  // undo the cut
  EXPECT_EQ(text_of(e), "hellohe");
  EXPECT_EQ(seen, (std::vector<UINT>{WM_COPY, WM_PASTE, WM_CUT, WM_UNDO}));
  // The vector ends with this test while the edit is still subclassed, so the pointer is cleared
  // before a later message could write through it.
  g_seen = nullptr;
}

// A single-line edit cannot hold a line break, so the paste keeps only what comes before the first
// one.
TEST_F(EditTest, SingleLinePasteStopsAtTheFirstBreakAndPasswordsDoNotCopy) {
  HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  plat_test_set_clipboard_text("one\r\ntwo");
  SendMessageA(e, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(e), "one");
  HWND pw = child("EDIT", "secret", ES_AUTOHSCROLL | ES_PASSWORD, 10, 40, 150, 20, 52);
  EXPECT_EQ(SendMessageA(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
  SendMessageA(pw, EM_SETSEL, 0, -1);
  // Neither message may touch the clipboard, which still holds the text set above. Cut must not
  // delete either, or the password would be lost with no copy of it.
  SendMessageA(pw, WM_COPY, 0, 0);
  SendMessageA(pw, WM_CUT, 0, 0);
  EXPECT_EQ(plat_test_clipboard_text(), "one\r\ntwo");
  EXPECT_EQ(text_of(pw), "secret");
}

// The ends are given backwards, as 4 and 1, but come back in order. The 99s show that both
// pointers were really written. The packed result has the start in the low word and the end in the
// high word.
TEST_F(EditTest, GetSelReturnsPackedAndThroughPointers) {
  HWND e = child("EDIT", "abcdef", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  SendMessageA(e, EM_SETSEL, 4, 1);
  DWORD s = 99, t = 99;
  const LRESULT r = SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(t, 4u);
  EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(r)), 1);
  EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(r)), 4);
  // An end of -1 means the end of the text, here 6. The pointers may be null when only the packed
  // result is wanted.
  SendMessageA(e, EM_SETSEL, 0, -1);
  EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(SendMessageA(e, EM_GETSEL, 0, 0))), 6);
}

// The offsets are a 0, b 1, the break 2 and 3, c 4, and the end 5. The second line therefore
// starts at 4, and a line number past the last gives -1.
TEST_F(EditTest, LineMessagesOfAMultiLineEdit) {
  HWND e = child("EDIT", "ab\r\nc", ES_MULTILINE | ES_AUTOHSCROLL, 10, 10, 150, 60, 51);
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 8, 0), -1);
  // The argument is a character offset, not a line number: offset 4 lies in "c", with length 1,
  // and offset 1 lies in "ab", with length 2. The break is not counted.
  EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 4, 0), 1);
  EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 1, 0), 2);
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 5, 0), 1);
  SendMessageA(e, EM_SETSEL, 5, 5);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 4);  // the caret's line
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
  char buf[8] = {0};
  // EM_GETLINE reads the buffer size from the first 16-bit word of the buffer. The second byte is
  // already zero, so setting the first makes that word 8.
  buf[0] = sizeof buf;
  EXPECT_EQ(SendMessageA(e, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buf)), 2);
  // The message adds no terminator, so the string is built from the returned length.
  EXPECT_EQ(std::string(buf, 2), "ab");
}

// Without a border the text starts one pixel in from the left and top, so each expected position
// is 1 plus the width of the text before the caret.
TEST_F(EditTest, CaretPixelFollowsTheFontExtents) {
  HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  SetFocus(e);
  send_chars(e, "abc");
  POINT p{0, 0};
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 1 + text_width(e, "abc"));
  EXPECT_EQ(p.y, 1);
  SendMessageA(e, WM_KEYDOWN, VK_HOME, 0);
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 1);
  SendMessageA(e, WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 1 + text_width(e, "a"));
  EXPECT_EQ(edit_state(e).caret, 1);
}

// The text is wider than the 40-pixel field, so the edit has to scroll for the caret to stay
// within it. Home brings the offset back to 0.
TEST_F(EditTest, LongTextScrollsToKeepTheCaretInside) {
  HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 40, 20, 51);
  SetFocus(e);
  send_chars(e, "a fairly long line of text");
  const PlatEditState st = edit_state(e);
  EXPECT_GT(st.x_offset, 0);
  POINT p{0, 0};
  GetCaretPos(&p);
  EXPECT_GE(p.x, 0);
  EXPECT_LE(p.x, 40);
  SendMessageA(e, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(edit_state(e).x_offset, 0);
}

// With redraw off, the text and notifications stay current but caret and scroll position wait. The
// 26 characters send 52 codes, and the measuring is caught up when redraw is turned on, without
// further input.
TEST_F(EditTest, RedrawOffHoldsMeasuringUntilRedrawIsOn) {
  HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 40, 20, 51);
  SetFocus(e);
  log.clear();
  SendMessageA(e, WM_SETREDRAW, FALSE, 0);
  send_chars(e, "a fairly long line of text");
  EXPECT_EQ(text_of(e), "a fairly long line of text");
  EXPECT_EQ(codes(e).size(), 2 * strlen("a fairly long line of text"));  // still notified
  POINT p{0, 0};
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 1);  // not measured yet
  EXPECT_EQ(edit_state(e).x_offset, 0);
  SendMessageA(e, WM_SETREDRAW, TRUE, 0);
  EXPECT_GT(edit_state(e).x_offset, 0);
  GetCaretPos(&p);
  EXPECT_GT(p.x, 1);
  EXPECT_LE(p.x, 40);
}

// The text is "abc" before and after, so comparing the two would find no change. The edit must
// still notify and put the caret after the typed letter, at 2.
TEST_F(EditTest, TypingOverASelectionOfTheSameTextIsAChange) {
  HWND e = child("EDIT", "abc", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  SendMessageA(e, EM_SETSEL, 1, 2);
  log.clear();
  send_chars(e, "b");
  EXPECT_EQ(text_of(e), "abc");
  EXPECT_EQ(codes(e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(edit_state(e).caret, 2);
}

// Once the line is full, further characters are refused. The field is 30 wide and keeps one pixel
// free on each side, which leaves 28 for the text.
TEST_F(EditTest, WithoutAutoHScrollASingleLineTakesOnlyWhatFits) {
  HWND e = child("EDIT", "", 0, 10, 10, 30, 20, 51);
  send_chars(e, "wwwwwwwwwwwwwwwwwwww");
  const int n = GetWindowTextLengthA(e);
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 20);
  EXPECT_LE(text_width(e, std::string(static_cast<size_t>(n), 'w').c_str()), 28);
}

// The arrows are sent directly and say nothing about Shift, so the edit has to ask for the key
// state. The anchor stays at 4 while the caret goes to 2. End without Shift then drops the
// selection and leaves the caret at 4.
TEST_F(EditTest, ShiftHeldExtendsTheSelectionOfSyntheticKeys) {
  HWND e = child("EDIT", "abcd", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 4, 4);
  plat_test_key_down(VK_SHIFT);
  plat_test_pump();
  SendMessageA(e, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageA(e, WM_KEYDOWN, VK_LEFT, 0);
  plat_test_key_up(VK_SHIFT);
  plat_test_pump();
  PlatEditState st = edit_state(e);
  EXPECT_EQ(st.sel_start, 2);
  EXPECT_EQ(st.sel_end, 4);
  SendMessageA(e, WM_KEYDOWN, VK_END, 0);
  st = edit_state(e);
  EXPECT_EQ(st.sel_start, 4);
  EXPECT_EQ(st.sel_end, 4);
}

// Losing and regaining the focus must leave the range 1 to 3 alone. Selecting everything on entry
// is up to the dialog manager, not the edit.
TEST_F(EditTest, FocusNotificationsKeepTheSelection) {
  HWND e = child("EDIT", "abcd", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  HWND other = child("BUTTON", "b", BS_PUSHBUTTON, 10, 40, 50, 20, 52);
  SendMessageA(e, EM_SETSEL, 1, 3);
  SetFocus(e);
  SetFocus(other);
  EXPECT_EQ(codes(e), (std::vector<int>{EN_SETFOCUS, EN_KILLFOCUS}));
  SetFocus(e);
  const PlatEditState st = edit_state(e);
  EXPECT_EQ(st.sel_start, 1);  // SetFocus does not select anything
  EXPECT_EQ(st.sel_end, 3);
}

// The scroll bar counts in lines: eight lines give a range of 0 to 7. The page depends on the font
// height, so it is read from the bar.
TEST_F(EditTest, VerticalScrollMessagesMoveTheFirstLine) {
  HWND e = child("EDIT", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL,
                 10, 10, 150, 40, 51);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 7);
  const int page = static_cast<int>(si.nPage);
  ASSERT_GT(page, 0);
  log.clear();
  // The high word carries the line to scroll to.
  SendMessageA(e, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  EXPECT_EQ(si.nPos, 3);
  EXPECT_EQ(codes(e), std::vector<int>{EN_VSCROLL});
  SendMessageA(e, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  // The last page stays full, so the top line stops at 8 minus the page: a page of 2 would give 6.
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 8 - page);
}

TEST_F(EditTest, ClicksPlaceTheCaretAndDoubleClickSelectsAWord) {
  HWND e = child("EDIT", "one two", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  // The first 1 is the left margin and the last 1 goes just inside the "w", so the nearest gap
  // between characters is the one at offset 5.
  const int x = 1 + text_width(e, "one t") + 1;
  click(e, x, 5);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(edit_state(e).caret, 5);
  // The double click selects the word around the point: "two", from 4 to 7. The button-up ends the
  // mouse action.
  SendMessageA(e, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, 5));
  SendMessageA(e, WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
  const PlatEditState st = edit_state(e);
  EXPECT_EQ(st.sel_start, 4);
  EXPECT_EQ(st.sel_end, 7);
}

// No font is set on this edit, so its stops are worked out from the system font measured here.
TEST_F(EditTest, TabsExpandToTabStopsInDialogUnits) {
  HWND e = child("EDIT", "a\tb", ES_MULTILINE | ES_AUTOHSCROLL, 10, 10, 200, 60, 51);
  HDC dc = GetDC(e);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(e, dc);
  ASSERT_GT(tm.tmAveCharWidth, 0);
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 2, 2);  // just after the tab
  POINT p{0, 0};
  GetCaretPos(&p);
  // A horizontal dialog unit is a quarter of the average character width. With a width of 8, the
  // stop is at 32 * 8 / 4 = 64 pixels, plus the margin of 1.
  EXPECT_EQ(p.x, 1 + 32 * tm.tmAveCharWidth / 4);  // default: every 32 dialog units
  int interval = 16;
  // A single value is the distance between all stops. The caret has to move at once, with no key
  // or paint in between.
  EXPECT_TRUE(SendMessageA(e, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&interval)));
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 1 + 16 * tm.tmAveCharWidth / 4);
  HWND single = child("EDIT", "", ES_AUTOHSCROLL, 10, 80, 100, 20, 52);
  // A single-line edit does not take tab stops and says so with FALSE.
  EXPECT_FALSE(SendMessageA(single, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&interval)));
}
