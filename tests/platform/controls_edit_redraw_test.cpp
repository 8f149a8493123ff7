// EDIT keeps what it measured of its text between keys and paints only the visible part of a
// line. Each case runs one script of inserts, deletes, selections, undo and scrolls twice: as
// the edit works, and with every text measured from scratch and every line painted whole.
// After every step both runs must show the same pixels, caret, scroll state and positions.
#include "controls_fixture.h"

#include <win32/kernel.h>

#include <functional>
#include <string>

namespace {

using Step = std::function<void(HWND)>;

// Everything that could show a stale measurement is kept after each step. Pixels cover only the
// visible part, so the offset and position lists are there to catch wrong widths in text that is
// scrolled out of view.
struct Snapshot {
  PlatPixels pixels;
  PlatEditState state;
  POINT caret{0, 0};
  std::vector<LRESULT> points;  // EM_POSFROMCHAR of every offset
  std::vector<LRESULT> chars;   // EM_CHARFROMPOS along the first line
  PlatScrollState hbar;
};

// The messages go straight to the edit and carry no shift flag, so Shift is held down through the
// simulated keyboard around them.
void keys(HWND e, std::initializer_list<int> vks, bool shift = false) {
  if (shift) plat_test_key_down(VK_SHIFT);
  for (int vk : vks) SendMessageA(e, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
  if (shift) plat_test_key_up(VK_SHIFT);
}
// Each byte is sent as its own WM_CHAR, so a UTF-8 character arrives in pieces. The cast keeps
// bytes such as \xE9 from being sign-extended into a huge WPARAM.
void chars(HWND e, const char* s) {
  for (; *s; ++s) SendMessageA(e, WM_CHAR, static_cast<unsigned char>(*s), 0);
}
std::string repeat(const char* unit, int times) {
  std::string s;
  for (int k = 0; k < times; ++k) s += unit;
  return s;
}

// The two runs differ only in the measuring switch, and the run that measures from scratch is the
// reference for the one that keeps its measurements.
class EditRedrawTest : public ControlsTest {
 protected:
  Snapshot snap(HWND e) {
    // The paint is forced now, so the pixels belong to this step. No erase is asked for, so the
    // edit's own painting has to cover what an earlier, longer text left behind.
    InvalidateRect(e, nullptr, FALSE);
    UpdateWindow(e);
    Snapshot s;
    s.pixels = plat_test_window_pixels(e);
    s.state = edit_state(e);
    GetCaretPos(&s.caret);
    // The loop includes the offset just past the last byte, where the caret stands at the end: a
    // text of 5 bytes gives 6 entries.
    for (int pos = 0; pos <= static_cast<int>(s.state.text.size()); ++pos)
      s.points.push_back(SendMessageA(e, EM_POSFROMCHAR, static_cast<WPARAM>(pos), 0));
    // The points run from -3 to 159 in steps of 2. The window is 120 wide, so hits beyond both
    // edges are compared as well.
    for (int x = -3; x < 160; x += 2) s.chars.push_back(SendMessageA(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, 3)));
    plat_test_scroll_state(e, SB_HORZ, &s.hbar);
    return s;
  }

  // Returns one snapshot from before the first step and one after each step, so the result has
  // steps.size() + 1 entries.
  std::vector<Snapshot> run(bool full, DWORD style, HFONT font, const char* text, const std::vector<Step>& steps) {
    // The switch takes no window and so outlives this edit. It is set before the edit is made, so
    // that the first measurement already follows it, and turned off again below for the tests that
    // come later.
    plat_test_edit_full_measure(full);
    HWND e = child("EDIT", text, style, 10, 10, 120, 60, 51);
    // A null font means the edit keeps the one it starts with.
    if (font) SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetFocus(e);
    std::vector<Snapshot> out;
    out.push_back(snap(e));
    for (const Step& step : steps) {
      step(e);
      out.push_back(snap(e));
    }
    // The window goes before the next run, which puts its own edit with the same id in the same
    // place.
    DestroyWindow(e);
    plat_test_edit_full_measure(false);
    return out;
  }

  void expect_same(DWORD style, HFONT font, const char* text, const std::vector<Step>& steps) {
    const std::vector<Snapshot> kept = run(false, style, font, text, steps);
    const std::vector<Snapshot> whole = run(true, style, font, text, steps);
    ASSERT_EQ(kept.size(), whole.size());
    for (size_t k = 0; k < kept.size(); ++k) {
      const Snapshot& a = kept[k];
      const Snapshot& b = whole[k];
      // Snapshot 0 is the state before any step, so a failure "after step 3" points at the third
      // entry of the script.
      SCOPED_TRACE("after step " + std::to_string(k) + ", text \"" + a.state.text + "\"");
      // Different text makes every later comparison meaningless, so this one stops the loop.
      ASSERT_EQ(a.state.text, b.state.text);
      EXPECT_EQ(a.state.sel_start, b.state.sel_start);
      EXPECT_EQ(a.state.sel_end, b.state.sel_end);
      EXPECT_EQ(a.state.x_offset, b.state.x_offset);
      EXPECT_EQ(a.state.first_line, b.state.first_line);
      EXPECT_EQ(a.caret.x, b.caret.x);
      EXPECT_EQ(a.caret.y, b.caret.y);
      EXPECT_EQ(a.points, b.points);
      EXPECT_EQ(a.chars, b.chars);
      EXPECT_EQ(a.hbar.max, b.hbar.max);
      EXPECT_EQ(a.hbar.pos, b.hbar.pos);
      // The sizes must agree before the pixel loop, which uses one index for both buffers.
      ASSERT_EQ(a.pixels.width, b.pixels.width);
      ASSERT_EQ(a.pixels.height, b.pixels.height);
      // Differences are counted so that a bad paint gives one failure, not one for each pixel.
      int differ = 0;
      for (size_t i = 0; i < a.pixels.px.size(); ++i) differ += a.pixels.px[i] != b.pixels.px[i];
      EXPECT_EQ(differ, 0) << "pixels differ";
    }
  }

  // Inserts, deletes, selections and scrolls over a line longer than the field.
  static std::vector<Step> editing() {
    // All steps act on the same edit, so their order matters. After the third step the caret is at
    // 10, the two Backspaces bring it to 8, and the deletes, the selection and the "X" start from
    // there. In a short text the end of the 3 to 40 selection is cut to the text length.
    return {
        [](HWND e) { keys(e, {VK_END}); chars(e, "tail"); },
        [](HWND e) { keys(e, {VK_HOME}); chars(e, "head "); },
        [](HWND e) { SendMessageA(e, EM_SETSEL, 7, 7); chars(e, "MID"); },
        [](HWND e) { chars(e, "\b\b"); },
        [](HWND e) { keys(e, {VK_DELETE, VK_DELETE}); },
        [](HWND e) { keys(e, {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT}, true); },
        [](HWND e) { chars(e, "X"); },
        [](HWND e) { SendMessageA(e, WM_UNDO, 0, 0); },
        [](HWND e) { SendMessageA(e, EM_SETSEL, 3, 40); },
        [](HWND e) { SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("replaced\twith")); },
        [](HWND e) { SendMessageA(e, WM_HSCROLL, SB_LINERIGHT, 0); },
        [](HWND e) { SendMessageA(e, WM_HSCROLL, SB_PAGERIGHT, 0); },
        [](HWND e) { SendMessageA(e, WM_HSCROLL, SB_RIGHT, 0); },
        [](HWND e) { keys(e, {VK_END}); chars(e, "\b"); },
        [](HWND e) { SendMessageA(e, WM_HSCROLL, SB_LEFT, 0); },
        [](HWND e) { plat_test_click_client(e, 50, 5); plat_test_pump(); },
        [](HWND e) { keys(e, {VK_END}, true); },
        [](HWND e) { chars(e, "\x18"); },  // cut
        [](HWND e) { SendMessageA(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("short")); },
        [](HWND e) { keys(e, {VK_END}); chars(e, " and longer again, well past the field's edge"); },
    };
  }
};

// The 24-byte unit repeated 12 times gives 288 bytes, far more than the field can show.
// ES_NOHIDESEL keeps the selection painted, so it is part of the compared pixels.
TEST_F(EditRedrawTest, SingleLineEditingPaintsAsAWholeRedraw) {
  plat_test_set_codepage(1252);
  const std::string text = repeat("The quick brown fox \xE9t\xE9 ", 12);
  expect_same(ES_AUTOHSCROLL | ES_NOHIDESEL, nullptr, text.c_str(), editing());
}

// Aligned text shifts as a whole with each key, so no part of the line can keep its old place.
// Passwords must be measured by the mask character, not by the hidden text.
TEST_F(EditRedrawTest, AlignedPasswordAndLargeFontFields) {
  plat_test_set_codepage(1252);
  const std::string text = repeat("wide W and narrow il ", 8);
  // Bold italic glyphs can reach past their own cell, which is where painting only part of a line
  // is most likely to cut something off. The negative height asks for a character height of 22.
  HFONT big = CreateFontA(-22, 0, 0, 0, FW_BOLD, TRUE, TRUE, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "");
  expect_same(ES_AUTOHSCROLL | ES_NOHIDESEL, big, text.c_str(), editing());
  expect_same(ES_AUTOHSCROLL | ES_RIGHT, big, "right", editing());
  expect_same(ES_CENTER | ES_NOHIDESEL, nullptr, "mid", {[](HWND e) { chars(e, "abc"); }, [](HWND e) { chars(e, "\b"); }});
  expect_same(ES_AUTOHSCROLL | ES_PASSWORD, nullptr, text.c_str(), editing());
  // The font can go only now, since each run has destroyed the edit that used it.
  DeleteObject(big);
}

TEST_F(EditRedrawTest, Utf8CharactersAndAPositionInsideOne) {
  plat_test_set_codepage(CP_UTF8);
  const std::string text = repeat("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC 5 ", 10);
  std::vector<Step> mid;
  // Changes that begin inside a character: the same text again with its last "ü" made "ö",
  // and the bytes from inside one character to inside the next replaced by themselves.
  mid.push_back([](HWND e) {
    std::string t = edit_state(e).text;
    // "ü" is C3 BC and "ö" is C3 B6, so only the second byte differs. A plain byte comparison of
    // the old and new text would start the change in the middle of a character.
    t[t.rfind("\xC3\xBC") + 1] = '\xB6';
    SendMessageA(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  });
  mid.push_back([](HWND e) {
    const std::string t = edit_state(e).text;
    const size_t at = t.find("\xC3\x9F") + 1;
    // In "grüß € 5 " the "ß" starts at 4, so at is 5 and the selection runs from 5 to 9: the last
    // byte of "ß", the space and the first two bytes of the euro sign. The text ends up the same,
    // but both edges of the change lie inside characters.
    SendMessageA(e, EM_SETSEL, at, at + 4);
    SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(t.substr(at, 4).c_str()));
  });
  std::vector<Step> steps = editing();
  // These two steps search for characters of the starting text. They must run first because
  // editing() later replaces the whole text with "short".
  steps.insert(steps.begin(), mid.begin(), mid.end());
  steps.push_back([](HWND e) { chars(e, "\xC3\xA9\xE2\x82\xAC"); });
  steps.push_back([](HWND e) { SendMessageA(e, EM_SETSEL, 3, 3); });  // inside the first "ü"
  steps.push_back([](HWND e) { SendMessageA(e, EM_SETSEL, 2, 9); });
  steps.push_back([](HWND e) { chars(e, "\xFF"); });  // a stray byte: the text is no longer UTF-8
  expect_same(ES_AUTOHSCROLL | ES_NOHIDESEL, nullptr, text.c_str(), steps);
}

// Tabs make a width depend on where the text stands in its line, so an insert changes the widths
// of what follows it.
TEST_F(EditRedrawTest, MultiLineWithTabsAndScrollBars) {
  plat_test_set_codepage(1252);
  const std::string text = repeat("col\tumn\ta fairly long line of text\r\n", 6);
  std::vector<Step> steps = editing();
  steps.push_back([](HWND e) { SendMessageA(e, WM_VSCROLL, SB_PAGEDOWN, 0); });
  // The text is a single line by now. The two Returns make it three: the old line, a tab with
  // "new", and an empty line where the caret stays.
  steps.push_back([](HWND e) { keys(e, {VK_DOWN, VK_DOWN, VK_END}); chars(e, "\r\tnew\r"); });
  steps.push_back([](HWND e) {
    // The array is local, which is enough because SendMessageA returns only after the edit has
    // handled it.
    int stops[] = {10, 30};
    SendMessageA(e, EM_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  });
  // Both tabs go on the empty last line. The next step takes them off again and then joins this
  // line to the one above.
  steps.push_back([](HWND e) { keys(e, {VK_HOME}); chars(e, "\t\t"); });
  steps.push_back([](HWND e) { chars(e, "\b\b\b"); });  // the last one takes a line break
  expect_same(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_HSCROLL | WS_VSCROLL,
              nullptr, text.c_str(), steps);
}

}  // namespace
