// The EDIT class, single- and multi-line: typing, caret keys, mouse selection, the clipboard
// messages, the EM_* interface, scrolling with the window scroll bars, and painting. The text
// itself lives in an EditText; this file turns messages into operations on it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <strings.h>
#include <utility>

#include "clipboard.h"
#include "common.h"
#include "edit_measure.h"
#include "edit_text.h"
#include "kernel/codepage.h"
#include "list_link.h"
#include "procs.h"

namespace controls {
namespace {

constexpr int kMargin = 1;  // pixels left and right of the text
constexpr int kTop = 1;     // pixels above the first line

struct Edit {
  EditText t;
  // Mutable so that the measuring helpers can take a const Edit. Widths depend on the font, the
  // password character and the tab stops, so the handlers that change one of these call reset()
  // before they measure again.
  mutable EditMeasure m;  // what is known of the text's widths; measuring fills it in
  HFONT font = nullptr;
  bool focused = false;
  bool mouse_down = false;
  bool modified = false;
  // Index of the line drawn at the top of the client area.
  int first_line = 0;
  // Pixels by which the text is shifted left; subtracted when a text position becomes a client x
  // and added back for the reverse.
  int x_offset = 0;
  // Zero shows the text itself. EM_SETPASSWORDCHAR keeps the ES_PASSWORD style bit in step with
  // it.
  char password = 0;
  std::vector<int> tabs;  // dialog units; empty: every 32
  codepage::CharAssembler typed;  // a character arriving byte by byte
  // WM_SETREDRAW(FALSE) holds back measuring, scrolling and painting until redraw is back on,
  // so a run of typed characters is measured once.
  bool redraw_off = false;
  // Set by refresh() while redraw is off; scroll_due records whether at least one of the held
  // calls wanted the caret scrolled into view.
  bool refresh_due = false;
  bool scroll_due = false;
};

StateTable<Edit> g_edits;
// Window named in the last WM_KILLFOCUS handled by an edit. It is shared by all edits and stored
// before EN_KILLFOCUS goes out, so a parent handling that notification can already ask where the
// focus is going.
HWND g_focus_successor = nullptr;

// The combo box this edit is the field of, or null.
HWND owning_combo(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  // GetParent returns the owner for a popup window, so the WS_CHILD test makes sure the window is
  // really a child.
  if (!parent || !(style_of(hwnd) & WS_CHILD)) return nullptr;
  char cls[16] = {0};
  GetClassNameA(parent, cls, sizeof cls);
  return strcasecmp(cls, "ComboBox") == 0 ? parent : nullptr;
}

bool has(HWND hwnd, LONG bit) { return (style_of(hwnd) & bit) != 0; }

// A DC with the edit's font selected, for measuring.
class MeasureDc {
 public:
  MeasureDc(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    if (dc_) old_ = SelectObject(dc_, font_or_system(font));
  }
  ~MeasureDc() {
    if (!dc_) return;
    // The old font must be selected back before the DC is released, so the control's font is not
    // left in a DC that is handed back.
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  // A copy would release the same DC twice.
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

int text_width(HDC hdc, std::string_view s) {
  if (s.empty() || !hdc) return 0;
  SIZE sz{0, 0};
  GetTextExtentPoint32A(hdc, s.data(), static_cast<int>(s.size()), &sz);
  return sz.cx;
}

int line_height(HDC hdc, const Edit* e) {
  // A height of 16 stands in when there is no DC or no usable metric, which also keeps the
  // divisions by line height away from zero.
  if (!hdc) return 16;
  const TEXTMETRICA& tm = e->m.metrics(hdc);
  return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

int tab_pixels(HDC hdc, const Edit* e, int x) {
  // Without a DC or a positive average width, 4 pixels are assumed, so tab stops still advance.
  const int avg = hdc ? e->m.metrics(hdc).tmAveCharWidth : 0;
  return tab_stop(e->tabs, avg > 0 ? avg : 4, x);
}

EditLook look_of(const Edit* e) { return EditLook{e->password, &e->tabs}; }

// Byte offset in the text of a line view taken from it, -1 for any other view.
int offset_in_text(const Edit* e, std::string_view line) {
  // The addresses are compared as integers because ordering pointers into unrelated buffers is not
  // defined for the pointers themselves.
  const auto base = reinterpret_cast<uintptr_t>(e->t.text().data());
  const auto at = reinterpret_cast<uintptr_t>(line.data());
  // An offset equal to the text size is accepted: an empty last line is a view that starts exactly
  // at the end of the text.
  if (at < base || at - base > e->t.text().size()) return -1;
  return static_cast<int>(at - base);
}

// What the edit shows for `line`: the text, or the password character for each character.
std::string shown(const Edit* e, std::string_view line) {
  if (!e->password) return std::string(line);
  size_t n = 0;
  // Steps by whole characters, so a character stored in three bytes shows as one password
  // character, not three.
  for (size_t i = 0; i < line.size(); i += codepage::char_size(line, i, e->t.utf8())) ++n;
  return std::string(n, e->password);
}

// X offset of character boundary `col` from the start of the shown line (tabs expanded in
// multi-line edits), measured from scratch.
int measure_col(HDC hdc, const Edit* e, std::string_view line, int col) {
  const codepage::ShownAs as(e->t.utf8());
  const std::string s = shown(e, line.substr(0, static_cast<size_t>(col)));
  if (!e->t.multiline()) return text_width(hdc, s);
  int x = 0;
  size_t start = 0;
  // Runs one step past the end so that the final run is measured too. For "ab\tc" the width of
  // "ab" is added at the tab, x then jumps to the next tab stop, and "c" is added when i reaches
  // the size.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\t') {
      x += text_width(hdc, std::string_view(s).substr(start, i - start));
      if (i < s.size()) x = tab_pixels(hdc, e, x);
      start = i + 1;
    }
  }
  return x;
}

// The same from what the edit keeps measured of its text (`line` is a view into the text).
int col_x(HDC hdc, const Edit* e, std::string_view line, int col) {
  // The kept widths are used only with a DC and when full measuring is off; otherwise, and for a
  // view that does not point into the text, start is -1 and the line is measured from scratch.
  const int start = hdc && !edit_full_measure() ? offset_in_text(e, line) : -1;
  if (start >= 0) {
    // A column past the line's end (or negative) stands for the whole line, as substr cuts it.
    if (col < 0 || col > static_cast<int>(line.size())) col = static_cast<int>(line.size());
    // The kept widths are addressed by offset in the whole text, hence start + col. A negative
    // answer falls through to the full measurement.
    const int x = e->m.x_at(hdc, e->t, look_of(e), start + col);
    if (x >= 0) return x;
  }
  return measure_col(hdc, e, line, col);
}

int visible_lines(HWND hwnd, HDC hdc, const Edit* e) {
  const RECT rc = client_rect(hwnd);
  // Counts whole lines only: a client height of 50 with 16-pixel lines gives 49 / 16 = 3. The
  // minimum of 1 keeps paging moving in a window lower than one line.
  return std::max(1, static_cast<int>((rc.bottom - kTop) / line_height(hdc, e)));
}

int avail_width(HWND hwnd) {
  const RECT rc = client_rect(hwnd);
  return std::max(0, static_cast<int>(rc.right) - 2 * kMargin);
}

int align_shift(HWND hwnd, int width) {
  const int avail = avail_width(hwnd);
  // A line that fills or exceeds the width starts at the left whatever its alignment, so that
  // x_offset alone decides which part shows. Otherwise, with 100 pixels available and a 40-pixel
  // line, centring shifts by 30 and right alignment by 60.
  if (width >= avail) return 0;
  const LONG align = style_of(hwnd) & (ES_CENTER | ES_RIGHT);
  if (align == ES_CENTER) return (avail - width) / 2;
  if (align == ES_RIGHT) return avail - width;
  return 0;
}

// Pixel position of character `pos` in client coordinates (the top of its line).
POINT pos_to_point(HWND hwnd, HDC hdc, const Edit* e, int pos) {
  const int line = e->t.line_from_char(pos);
  const std::string_view text = e->t.line(line);
  const int col = pos - e->t.line_index(line);
  // The alignment shift depends on the width of the complete line, so that is measured as well as
  // the part before the position.
  const int lw = col_x(hdc, e, text, static_cast<int>(text.size()));
  // For a left-aligned line with the character 30 pixels in and x_offset 10, x is 1 + 0 + 30 - 10
  // = 21. Positions scrolled out of view give coordinates outside the client area, which callers
  // must expect.
  const int x = kMargin + align_shift(hwnd, lw) + col_x(hdc, e, text, col) - e->x_offset;
  const int y = kTop + (line - e->first_line) * line_height(hdc, e);
  return POINT{x, y};
}

// The character boundary nearest to a client point.
int point_to_pos(HWND hwnd, HDC hdc, const Edit* e, int x, int y) {
  int line = 0;
  if (e->t.multiline()) {
    const int lh = line_height(hdc, e);
    const int rel = y - kTop;
    // Integer division rounds towards zero, so a point 5 pixels above the text would count as the
    // top line. The explicit -1 picks the line before it, which lets a drag above the edge scroll
    // the view back.
    line = e->first_line + (rel < 0 ? -1 : rel / lh);
    line = std::clamp(line, 0, e->t.line_count() - 1);
  }
  const std::string_view text = e->t.line(line);
  const int lw = col_x(hdc, e, text, static_cast<int>(text.size()));
  // Reverses the sum in pos_to_point, giving x relative to the line's own start.
  const int tx = x - kMargin - align_shift(hwnd, lw) + e->x_offset;
  // Character boundaries grow left to right: find the first at or right of tx, then the nearer
  // of it and the one before.
  std::vector<int> bounds;
  // Candidates are the starts of characters plus the line's end, so the result can't fall inside a
  // multi-byte character.
  for (size_t i = 0; i < text.size(); i += codepage::char_size(text, i, e->t.utf8()))
    bounds.push_back(static_cast<int>(i));
  bounds.push_back(static_cast<int>(text.size()));
  int lo = 0;
  int hi = static_cast<int>(bounds.size()) - 1;
  // Halving the range needs only a few measurements even on a long line. If tx lies beyond the
  // end, the search stops at the last boundary, which is the line's end.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (col_x(hdc, e, text, bounds[static_cast<size_t>(mid)]) < tx)
      lo = mid + 1;
    else
      hi = mid;
  }
  int best = bounds[static_cast<size_t>(lo)];
  if (lo > 0) {
    const int before = bounds[static_cast<size_t>(lo) - 1];
    // A tie goes to the left boundary: with boundaries at 10 and 20, tx 15 picks 10 and tx 16
    // picks 20. For tx 30 past the end, 20 <= -10 fails and the end is kept.
    if (tx - col_x(hdc, e, text, before) <= col_x(hdc, e, text, best) - tx) best = before;
  }
  return e->t.line_index(line) + best;
}

int widest_line(HDC hdc, const Edit* e) {
  int w = 0;
  // Looks at each line of the text, not just the visible ones, so the horizontal range does not
  // change while scrolling vertically.
  for (int i = 0; i < e->t.line_count(); ++i) {
    const std::string_view l = e->t.line(i);
    w = std::max(w, col_x(hdc, e, l, static_cast<int>(l.size())));
  }
  return w;
}

void update_bars(HWND hwnd, HDC hdc, const Edit* e) {
  if (!e->t.multiline()) return;
  if (has(hwnd, WS_VSCROLL)) {
    // SIF_DISABLENOSCROLL greys the bar instead of hiding it when everything fits, so the client
    // area keeps its size while the text grows and shrinks.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    // The range is inclusive and the bar stops at nMax - nPage + 1: ten lines with four visible
    // give 9 - 4 + 1 = 6, the same limit as max_first_line.
    si.nMax = e->t.line_count() - 1;
    si.nPage = static_cast<UINT>(visible_lines(hwnd, hdc, e));
    si.nPos = e->first_line;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (has(hwnd, WS_HSCROLL)) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    // With a widest line of 200 and a client width of 100, nMax is 201 and the last position 102,
    // which matches the clamp in scroll_to. Change both together.
    si.nMax = widest_line(hdc, e) + 2 * kMargin - 1;
    si.nPage = static_cast<UINT>(client_rect(hwnd).right);
    si.nPos = e->x_offset;
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
}

void place_caret(HWND hwnd, HDC hdc, const Edit* e) {
  // The caret is shared between windows, so an edit without the focus must not move it.
  if (!e->focused) return;
  const POINT p = pos_to_point(hwnd, hdc, e, e->t.caret());
  SetCaretPos(p.x, p.y);
}

int max_first_line(HWND hwnd, HDC hdc, const Edit* e) {
  // The last page ends with the last line; a text that fits in the window gives 0.
  return std::max(0, e->t.line_count() - visible_lines(hwnd, hdc, e));
}

// Scrolls so that the caret is visible, then updates bars and the caret position.
void scroll_caret(HWND hwnd, Edit* e, HDC hdc) {
  const int avail = avail_width(hwnd);
  const int line = e->t.line_from_char(e->t.caret());
  if (e->t.multiline()) {
    const int vis = visible_lines(hwnd, hdc, e);
    if (line < e->first_line) e->first_line = line;
    if (line >= e->first_line + vis) e->first_line = line - vis + 1;
    // After a deletion the old top line may lie beyond the new last page, so this pulls the view
    // back.
    e->first_line = std::clamp(e->first_line, 0, max_first_line(hwnd, hdc, e));
  }
  const std::string_view text = e->t.line(line);
  const int cx = col_x(hdc, e, text, e->t.caret() - e->t.line_index(line));
  const int lw = col_x(hdc, e, text, static_cast<int>(text.size()));
  // A single line that fits is shown from its start. In a multi-line edit other lines may be wider
  // than the caret's, so the offset is only adjusted to reach the caret.
  if (lw <= avail && !e->t.multiline()) {
    e->x_offset = 0;
  } else {
    if (cx < e->x_offset) e->x_offset = cx;
    // With 100 pixels available and the caret at 130, an offset of 0 becomes 30, which puts the
    // caret at the right edge.
    if (cx > e->x_offset + avail) e->x_offset = cx - avail;
  }
  if (e->x_offset < 0) e->x_offset = 0;
  update_bars(hwnd, hdc, e);
  place_caret(hwnd, hdc, e);
}

void refresh(HWND hwnd, Edit* e, bool scroll) {
  // Held calls are merged into one. A request to scroll sticks even if later calls don't ask for
  // it, and WM_SETREDRAW replays the result.
  if (e->redraw_off) {
    e->refresh_due = true;
    e->scroll_due = e->scroll_due || scroll;
    return;
  }
  MeasureDc dc(hwnd, e->font);
  if (scroll)
    scroll_caret(hwnd, e, dc.get());
  else {
    update_bars(hwnd, dc.get(), e);
    place_caret(hwnd, dc.get(), e);
  }
  // No background erase is requested because paint() fills the whole client area itself.
  InvalidateRect(hwnd, nullptr, FALSE);
}

void changed(HWND hwnd, Edit* e) {
  e->modified = true;
  // Refreshing comes before the notifications because the parent's handlers run inside them and
  // may query the scroll position or the caret. Nothing here uses e after they have been sent.
  refresh(hwnd, e, true);
  notify_parent(hwnd, EN_UPDATE);
  notify_parent(hwnd, EN_CHANGE);
}

// A single-line edit without ES_AUTOHSCROLL takes only what fits in its width.
bool fits(HWND hwnd, const Edit* e) {
  if (e->t.multiline() || has(hwnd, ES_AUTOHSCROLL)) return true;
  MeasureDc dc(hwnd, e->font);
  // Without a DC the width measures as 0, so the text counts as fitting and input is not refused.
  return col_x(dc.get(), e, e->t.text(), e->t.length()) <= avail_width(hwnd);
}

// Inserts user input at the selection; false when nothing went in. Only an edit that must fit
// its width keeps a copy to go back to: copying the text for every typed character would make
// typing a long text quadratic.
bool user_insert(HWND hwnd, Edit* e, std::string_view s) {
  std::optional<EditText> before;
  if (!e->t.multiline() && !has(hwnd, ES_AUTOHSCROLL)) before = e->t;
  // Both values must be taken before replace_sel: afterwards the selection is gone, and replacing
  // one character by another leaves the length equal although the text changed.
  const bool replaced = e->t.has_selection();
  const int length = e->t.length();
  const bool all = e->t.replace_sel(s);
  // Putting the whole EditText back also restores its caret and selection. It happens before
  // changed(), so the parent gets no EN_UPDATE or EN_CHANGE for text that was refused.
  if (before && !fits(hwnd, e)) {
    e->t = *before;
    MessageBeep(0);
    return false;
  }
  // An unchanged length without a selection means that nothing was accepted: typing "a" into 10
  // characters with a limit of 10 still leaves 10. The parent gets EN_MAXTEXT but no EN_CHANGE.
  if (!replaced && e->t.length() == length && !s.empty()) {
    notify_parent(hwnd, EN_MAXTEXT);
    MessageBeep(0);
    return false;
  }
  // Part of the input went in, so the parent hears about both the limit and the change.
  if (!all) notify_parent(hwnd, EN_MAXTEXT);
  changed(hwnd, e);
  return true;
}

bool read_only(HWND hwnd) { return has(hwnd, ES_READONLY); }

void on_char(HWND hwnd, Edit* e, WPARAM wp) {
  const unsigned char c = static_cast<unsigned char>(wp & 0xFF);
  switch (c) {
    // These are the characters that Ctrl+V, Ctrl+X, Ctrl+C and Ctrl+Z produce. They go out as
    // messages so that a subclass procedure sees them, and they come before the read-only test so
    // that copying still works there.
    case 0x16: SendMessageA(hwnd, WM_PASTE, 0, 0); return;
    case 0x18: SendMessageA(hwnd, WM_CUT, 0, 0); return;
    case 0x03: SendMessageA(hwnd, WM_COPY, 0, 0); return;
    case 0x1A: SendMessageA(hwnd, WM_UNDO, 0, 0); return;
    default: break;
  }
  if (read_only(hwnd)) {
    // Beeps for Backspace and for text characters; other control characters are ignored silently.
    if (c >= 0x20 || c == 8) MessageBeep(0);
    return;
  }
  if (c == 8) {
    if (e->t.delete_back()) changed(hwnd, e);
    return;
  }
  if (c == '\r' || c == '\n') {
    // Either character is stored as the pair CR LF, so typed line breaks have one form. A
    // single-line edit ignores Enter.
    if (e->t.multiline()) user_insert(hwnd, e, "\r\n");
    return;
  }
  if (c == '\t') {
    if (e->t.multiline()) user_insert(hwnd, e, "\t");
    return;
  }
  // Remaining control characters and DEL are dropped here, before they can reach the assembler as
  // part of a character.
  if (c < 0x20 || c == 0x7F) return;
  std::string ch;
  // Each WM_CHAR brings one byte. For a two-byte character the first call stores its byte and
  // returns, and the second delivers both in ch, so the text never holds half a character.
  if (!e->typed.feed(c, &ch)) return;  // more bytes of the character to come
  if (has(hwnd, ES_NUMBER) && !std::isdigit(c)) {
    MessageBeep(0);
    return;
  }
  // toupper and tolower work on one byte, so a character of several bytes keeps its case.
  if (ch.size() == 1 && has(hwnd, ES_UPPERCASE)) ch[0] = static_cast<char>(std::toupper(c));
  if (ch.size() == 1 && has(hwnd, ES_LOWERCASE)) ch[0] = static_cast<char>(std::tolower(c));
  user_insert(hwnd, e, ch);
}

void move_to(HWND hwnd, Edit* e, int pos, bool extend) {
  e->t.move_caret(pos, extend);
  refresh(hwnd, e, true);
}

// Up/Down/PgUp/PgDn in a multi-line edit: the same x on another line.
int vertical_target(HWND hwnd, Edit* e, int lines) {
  MeasureDc dc(hwnd, e->font);
  const POINT p = pos_to_point(hwnd, dc.get(), e, e->t.caret());
  // Clamping to the existing lines means that Down on the last line finds that same line again.
  const int line = std::clamp(e->t.line_from_char(e->t.caret()) + lines, 0, e->t.line_count() - 1);
  const int lh = line_height(dc.get(), e);
  return point_to_pos(hwnd, dc.get(), e, p.x, kTop + (line - e->first_line) * lh);
}

bool on_keydown(HWND hwnd, Edit* e, WPARAM vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool multi = e->t.multiline();
  const int caret = e->t.caret();
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      // In a single-line edit Up acts like Left, and Down below acts like Right.
      if (vk == VK_UP && multi) {
        move_to(hwnd, e, vertical_target(hwnd, e, -1), shift);
      } else if (!shift && e->t.has_selection() && !ctrl) {
        move_to(hwnd, e, e->t.sel_start(), false);
      } else {
        move_to(hwnd, e, ctrl ? e->t.word_left(caret) : e->t.prev_pos(caret), shift);
      }
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      if (vk == VK_DOWN && multi) {
        move_to(hwnd, e, vertical_target(hwnd, e, 1), shift);
      } else if (!shift && e->t.has_selection() && !ctrl) {
        move_to(hwnd, e, e->t.sel_end(), false);
      } else {
        move_to(hwnd, e, ctrl ? e->t.word_right(caret) : e->t.next_pos(caret), shift);
      }
      return true;
    case VK_HOME:
      // Home goes to the start of the caret's line in a multi-line edit; with Ctrl, or in a
      // single-line edit, to the start of the text.
      move_to(hwnd, e, (multi && !ctrl) ? e->t.line_index(e->t.line_from_char(caret)) : 0, shift);
      return true;
    case VK_END: {
      int pos = e->t.length();
      if (multi && !ctrl) {
        const int line = e->t.line_from_char(caret);
        pos = e->t.line_index(line) + static_cast<int>(e->t.line(line).size());
      }
      move_to(hwnd, e, pos, shift);
      return true;
    }
    case VK_PRIOR:
    case VK_NEXT:
      // The key still counts as handled, so it does not reach DefWindowProc.
      if (!multi) return true;
      {
        MeasureDc dc(hwnd, e->font);
        const int vis = visible_lines(hwnd, dc.get(), e);
        const int target = vertical_target(hwnd, e, vk == VK_PRIOR ? -vis : vis);
        e->first_line = std::clamp(e->first_line + (vk == VK_PRIOR ? -vis : vis), 0,
                                   max_first_line(hwnd, dc.get(), e));
        move_to(hwnd, e, target, shift);
      }
      return true;
    case VK_DELETE:
      if (shift) {
        // Sent before the read-only test because WM_CUT makes its own checks.
        SendMessageA(hwnd, WM_CUT, 0, 0);
      } else if (!read_only(hwnd)) {
        if (e->t.delete_forward()) changed(hwnd, e);
      } else {
        MessageBeep(0);
      }
      return true;
    case VK_INSERT:
      if (shift)
        SendMessageA(hwnd, WM_PASTE, 0, 0);
      else if (ctrl)
        SendMessageA(hwnd, WM_COPY, 0, 0);
      // Insert on its own is consumed without effect; there is no overwrite mode.
      return true;
    default:
      return false;
  }
}

void paint_run(HDC hdc, const Edit* e, int x0, int y, std::string_view line, int from, int to) {
  // Draws columns [from, to) of the line, tab-expanded, starting at the line origin x0.
  const codepage::ShownAs as(e->t.utf8());
  int start = from;
  for (int i = from; i <= to; ++i) {
    // The step at i == to flushes the last run. Tabs are not drawn: they end a run, and the next
    // one starts at the x that col_x gives after the tab.
    if (i == to || (e->t.multiline() && line[static_cast<size_t>(i)] == '\t')) {
      if (i > start) {
        // Measured from the start of the line rather than from the first drawn column, so a partly
        // drawn line puts its characters on the same pixels as a complete one.
        const int x = x0 + col_x(hdc, e, line, start);
        const std::string s = shown(e, line.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        TextOutA(hdc, x, y, s.data(), static_cast<int>(s.size()));
      }
      start = i + 1;
    }
  }
}

void paint(HWND hwnd, Edit* e, HDC hdc) {
  const RECT rc = client_rect(hwnd);
  const bool greyed = read_only(hwnd) || !IsWindowEnabled(hwnd);
  // A read-only or disabled edit asks with WM_CTLCOLORSTATIC, so a parent that colours only
  // WM_CTLCOLOREDIT does not affect it.
  HBRUSH br = request_colors(hwnd, hdc, greyed ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(hdc, &rc, br);
  HGDIOBJ old_font = SelectObject(hdc, font_or_system(e->font));
  // Comes after the parent has set its colours, so a disabled edit is grey whatever the parent
  // chose.
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  // Kept because drawing a selection switches the DC to the highlight colour; each line starts by
  // setting this one again.
  const COLORREF text_color = GetTextColor(hdc);
  // Glyphs are drawn over backgrounds that are already filled; opaque text would paint its own box
  // over the highlight.
  SetBkMode(hdc, TRANSPARENT);
  const int lh = line_height(hdc, e);
  // Without the focus a selection is hidden unless ES_NOHIDESEL is set, which is why focus changes
  // invalidate the window.
  const bool show_sel = e->t.has_selection() && (e->focused || has(hwnd, ES_NOHIDESEL));
  const int sel_s = e->t.sel_start();
  const int sel_e = e->t.sel_end();
  const int last = e->t.multiline() ? e->t.line_count() : 1;
  // Only the characters whose glyphs may reach into the client area are drawn: those within
  // `reach` of it (a glyph's ink lies within the font's widest box of its pen position). A
  // rotated font draws whole lines.
  LOGFONTA lf{};
  const bool whole = edit_full_measure() ||
                     (GetObjectA(font_or_system(e->font), sizeof lf, &lf) && lf.lfEscapement != 0);
  const TEXTMETRICA& tm = e->m.metrics(hdc);
  // With a widest character of 20 and a line height of 16, the margin is 2 * 20 + 16 = 56 pixels
  // on both sides.
  const int reach = 2 * std::max(0, static_cast<int>(tm.tmMaxCharWidth)) + std::max(lh, 0);
  for (int line = e->first_line; line < last; ++line) {
    const int y = kTop + (line - e->first_line) * lh;
    // Stops at the first line that starts below the client area, so a line cut by the bottom edge
    // is still drawn.
    if (y >= rc.bottom) break;
    const std::string_view text = e->t.line(line);
    const int n = static_cast<int>(text.size());
    const int x0 = kMargin + align_shift(hwnd, col_x(hdc, e, text, n)) - e->x_offset;
    int from = 0;
    int to = n;
    if (const int base = offset_in_text(e, text); !whole && base >= 0) {
      const EditLook look = look_of(e);
      // The limits are converted from client pixels to the line's own by subtracting x0. For the
      // right side, with rc.right 100, reach 56 and a line scrolled to x0 -300, the limit is 100 +
      // 56 + 300 - 1 = 455.
      const int lo = e->m.first_above(hdc, e->t, look, base, base + n, rc.left - reach - x0) - base;
      if (lo > 0) from = static_cast<int>(codepage::char_before(text, static_cast<size_t>(lo), e->t.utf8()));
      const int hi = e->m.first_above(hdc, e->t, look, base, base + n, rc.right + reach - x0 - 1) - base;
      // Keeps the range from turning negative when the line lies wholly outside the drawn area.
      to = std::max(from, hi);
    }
    SetTextColor(hdc, text_color);
    // The line is drawn in the normal colour first; the highlight then covers the selected part,
    // and those characters are drawn again on top.
    paint_run(hdc, e, x0, y, text, from, to);
    if (!show_sel) continue;
    const int base = e->t.line_index(line);
    // Cuts the selection to this line: for a line starting at 20 with 10 characters, a selection
    // from 15 to 25 gives 0 to 5. A line outside the selection gives an empty range and is
    // skipped.
    const int a = std::clamp(sel_s - base, 0, n);
    const int b = std::clamp(sel_e - base, 0, n);
    if (a >= b) continue;
    // The rectangle spans the complete selected range of the line, while the text below is limited
    // to the columns near the client area.
    RECT hi{x0 + col_x(hdc, e, text, a), y, x0 + col_x(hdc, e, text, b), y + lh};
    FillRect(hdc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    const int sa = std::max(a, from);
    const int sb = std::min(b, to);
    if (sa < sb) paint_run(hdc, e, x0, y, text, sa, sb);
  }
  // The old font is restored before the DC goes back to EndPaint.
  SelectObject(hdc, old_font);
}

// Moves only the view: the caret keeps its place in the text and may end up outside the window
// until scroll_caret runs.
void scroll_to(HWND hwnd, Edit* e, int bar, int code, int thumb) {
  MeasureDc dc(hwnd, e->font);
  if (bar == SB_VERT) {
    if (!e->t.multiline()) return;
    const int vis = visible_lines(hwnd, dc.get(), e);
    int first = e->first_line;
    switch (code) {
      case SB_LINEUP: --first; break;
      case SB_LINEDOWN: ++first; break;
      case SB_PAGEUP: first -= vis; break;
      case SB_PAGEDOWN: first += vis; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: first = thumb; break;
      case SB_TOP: first = 0; break;
      // Deliberately past the last page; the clamp below brings it back to the final valid top
      // line.
      case SB_BOTTOM: first = e->t.line_count(); break;
      // Codes that don't move the view, such as SB_ENDSCROLL, return without a repaint or a
      // notification.
      default: return;
    }
    e->first_line = std::clamp(first, 0, max_first_line(hwnd, dc.get(), e));
  } else {
    const int avail = std::max(1, avail_width(hwnd));
    const int widest = widest_line(dc.get(), e);
    int x = e->x_offset;
    switch (code) {
      case SB_LINELEFT: x -= 8; break;
      case SB_LINERIGHT: x += 8; break;
      case SB_PAGELEFT: x -= avail; break;
      case SB_PAGERIGHT: x += avail; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: x = thumb; break;
      case SB_LEFT: x = 0; break;
      case SB_RIGHT: x = widest; break;
      default: return;
    }
    // The limit equals the last position the bar can reach with the range set in update_bars.
    e->x_offset = std::clamp(x, 0, std::max(0, widest + 2 * kMargin - static_cast<int>(client_rect(hwnd).right)));
  }
  update_bars(hwnd, dc.get(), e);
  place_caret(hwnd, dc.get(), e);
  InvalidateRect(hwnd, nullptr, FALSE);
  notify_parent(hwnd, bar == SB_VERT ? EN_VSCROLL : EN_HSCROLL);
}

// Keeps the low 32 bits as a signed number, so a -1 passed in wParam arrives as -1, the special
// value of several EM_* messages.
int as_int(WPARAM v) { return static_cast<int>(static_cast<INT_PTR>(v)); }

void copy_selection(HWND hwnd, const Edit* e) {
  // Text shown as password characters must not reach the clipboard. The check uses the style bit,
  // which EM_SETPASSWORDCHAR updates.
  if (has(hwnd, ES_PASSWORD) || !e->t.has_selection()) return;
  clipboard_set_text(e->t.text().substr(static_cast<size_t>(e->t.sel_start()),
                                        static_cast<size_t>(e->t.sel_end() - e->t.sel_start())));
}

// The EM_* messages, and WM_UNDO with EM_UNDO; nullopt for any other message.
std::optional<LRESULT> on_interface(HWND hwnd, Edit* e, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_UNDO:
    case EM_UNDO:
      // When nothing was undone the parent gets no notification and the modified flag stays as it
      // was.
      if (read_only(hwnd) || !e->t.undo()) return FALSE;
      changed(hwnd, e);
      return TRUE;
    case EM_CANUNDO:
      return e->t.can_undo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      e->t.clear_undo();
      return 0;
    case EM_GETSEL: {
      const DWORD s = static_cast<DWORD>(e->t.sel_start());
      const DWORD t = static_cast<DWORD>(e->t.sel_end());
      if (wp) *reinterpret_cast<DWORD*>(wp) = s;
      if (lp) *reinterpret_cast<DWORD*>(lp) = t;
      // The packed result has 16 bits for each end, so positions above 65535 come through complete
      // only in the two DWORDs.
      return MAKELRESULT(s, t);
    }
    case EM_SETSEL:
      e->t.set_sel(as_int(wp), static_cast<int>(lp));
      // The caret may end up out of view: scrolling to it is left to a separate EM_SCROLLCARET.
      refresh(hwnd, e, false);
      return 0;
    case EM_SCROLLCARET:
      refresh(hwnd, e, true);
      return TRUE;
    case EM_REPLACESEL: {
      const char* s = reinterpret_cast<const char*>(lp);
      const std::string_view text = s ? s : "";
      // This is the program's own edit, not user input, so it skips the read-only and width checks
      // of user_insert. wParam says whether the change can be undone.
      const bool all = e->t.replace_sel(text, wp != 0);
      if (!all) notify_parent(hwnd, EN_MAXTEXT);
      changed(hwnd, e);
      return 0;
    }
    case EM_LIMITTEXT:
      e->t.set_limit(as_int(wp));
      return 0;
    case EM_GETLIMITTEXT:
      return e->t.limit();
    case EM_SETREADONLY: {
      LONG style = style_of(hwnd);
      // The style bit is the only record of the read-only state; read_only() and edit_model() both
      // read it from the window.
      style = wp ? (style | ES_READONLY) : (style & ~ES_READONLY);
      SetWindowLongA(hwnd, GWL_STYLE, style);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETLINECOUNT:
      return e->t.line_count();
    case EM_LINEINDEX: {
      // -1 asks for the line that holds the caret, whereas EM_LINEFROMCHAR below takes -1 as the
      // start of the selection.
      const int line = as_int(wp) == -1 ? e->t.line_from_char(e->t.caret()) : as_int(wp);
      return e->t.line_index(line);
    }
    case EM_LINEFROMCHAR: {
      const int pos = as_int(wp) == -1 ? e->t.sel_start() : as_int(wp);
      return e->t.line_from_char(pos);
    }
    case EM_LINELENGTH: {
      const int pos = as_int(wp);
      if (pos == -1) return e->t.line_length_at(e->t.caret());
      if (pos < 0 || pos > e->t.length()) return 0;
      return e->t.line_length_at(pos);
    }
    case EM_GETLINE: {
      if (!lp) return 0;
      const int line = as_int(wp);
      if (line < 0 || line >= e->t.line_count()) return 0;
      char* buf = reinterpret_cast<char*>(lp);
      WORD room = 0;
      // The caller puts the buffer's size into its first two bytes, so it must be read before the
      // text overwrites it. memcpy avoids assuming that the buffer is aligned for a WORD.
      std::memcpy(&room, buf, sizeof room);
      const std::string_view text = e->t.line(line);
      const size_t n = std::min<size_t>(room, text.size());
      // No terminator is added; the caller relies on the returned count. With room for 4, the line
      // "hello" gives "hell" and 4.
      std::memcpy(buf, text.data(), n);
      return static_cast<LRESULT>(n);
    }
    case EM_GETFIRSTVISIBLELINE:
      return e->t.multiline() ? e->first_line : 0;
    case EM_LINESCROLL:
      if (!e->t.multiline()) return FALSE;
      {
        MeasureDc dc(hwnd, e->font);
        e->first_line = std::clamp(e->first_line + static_cast<int>(lp), 0,
                                   max_first_line(hwnd, dc.get(), e));
        update_bars(hwnd, dc.get(), e);
        place_caret(hwnd, dc.get(), e);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case EM_SCROLL: {
      if (!e->t.multiline()) return FALSE;
      const int before = e->first_line;
      scroll_to(hwnd, e, SB_VERT, as_int(wp), 0);
      return MAKELRESULT(static_cast<WORD>(e->first_line - before), TRUE);
    }
    case EM_POSFROMCHAR: {
      const int pos = as_int(wp);
      if (pos < 0 || pos > e->t.length()) return -1;
      MeasureDc dc(hwnd, e->font);
      const POINT p = pos_to_point(hwnd, dc.get(), e, pos);
      // Each coordinate is cut to 16 bits, so a caller must read them as signed: a position
      // scrolled 5 pixels off the left edge comes back as 0xFFFB.
      return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
      MeasureDc dc(hwnd, e->font);
      const int pos = point_to_pos(hwnd, dc.get(), e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return MAKELRESULT(static_cast<WORD>(pos), static_cast<WORD>(e->t.line_from_char(pos)));
    }
    case EM_GETRECT:
      if (lp) {
        RECT rc = client_rect(hwnd);
        rc.left += kMargin;
        rc.right -= kMargin;
        rc.top += kTop;
        *reinterpret_cast<RECT*>(lp) = rc;
      }
      return 0;
    case EM_GETMODIFY:
      return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      e->modified = wp != 0;
      return 0;
    case EM_SETPASSWORDCHAR:
      if (e->t.multiline()) return 0;
      e->password = static_cast<char>(wp & 0xFF);
      // The widths kept so far belong to the old look, so they must go before refresh() measures
      // again.
      e->m.reset();
      // Keeping the style in step is what makes WM_COPY and WM_CUT refuse while a password
      // character is set.
      SetWindowLongA(hwnd, GWL_STYLE,
                     e->password ? (style_of(hwnd) | ES_PASSWORD) : (style_of(hwnd) & ~ES_PASSWORD));
      refresh(hwnd, e, true);
      return 0;
    case EM_GETPASSWORDCHAR:
      return static_cast<unsigned char>(e->password);
    case EM_SETTABSTOPS: {
      if (!e->t.multiline()) return FALSE;
      e->tabs.clear();
      e->m.reset();
      const int n = as_int(wp);
      const int* stops = reinterpret_cast<const int*>(lp);
      if (n > 0 && !stops) return FALSE;
      // A count of 0 adds nothing and leaves the list empty, which means the default stops.
      for (int i = 0; i < n; ++i) e->tabs.push_back(stops[i]);
      refresh(hwnd, e, false);
      return TRUE;
    }
    default:
      // Kept apart from a result of 0, so that edit_proc can tell a handled message from one meant
      // for DefWindowProc.
      return std::nullopt;
  }
}

}  // namespace

LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Edit* e = g_edits.get(hwnd);
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no state to work on, so the
  // cases below may use e without a test.
  if (!e && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      e = g_edits.create(hwnd);
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
      const LONG style = cs ? cs->style : style_of(hwnd);
      e->t = EditText((style & ES_MULTILINE) != 0);
      if (style & ES_PASSWORD) e->password = '*';
      // A window name can be a resource number in place of a pointer, and such a value must not be
      // read as a string.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->t.set_text(cs->lpszName);
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_NCDESTROY:
      // e is dangling from here on and must not be used again.
      g_edits.erase(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CREATE:
      refresh(hwnd, e, false);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      // Claims Enter only for a multi-line edit, so it can insert a line break there; in a
      // single-line edit the dialog keeps it for its default button.
      if (e->t.multiline() && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      const char* s = reinterpret_cast<const char*>(lp);
      e->t.set_text(s ? s : "");
      // The old scroll position and modified flag belong to the text that was replaced.
      e->first_line = 0;
      e->x_offset = 0;
      e->modified = false;
      DefWindowProcA(hwnd, msg, wp, lp);
      refresh(hwnd, e, false);
      // Only a single-line edit reports text set by the program; a multi-line one stays silent.
      if (!e->t.multiline()) {
        notify_parent(hwnd, EN_UPDATE);
        notify_parent(hwnd, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      if (wp == 0 || !lp) return 0;
      // wParam counts the terminator: with a buffer of 5 the text "hello" is returned as "hell"
      // plus a zero byte, and the result is 4.
      const size_t n = std::min(static_cast<size_t>(wp) - 1, e->t.text().size());
      std::memcpy(reinterpret_cast<char*>(lp), e->t.text().data(), n);
      reinterpret_cast<char*>(lp)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return e->t.length();
    case WM_SETFONT:
      e->font = reinterpret_cast<HFONT>(wp);
      e->m.reset();
      refresh(hwnd, e, true);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(e->font);
    case WM_SIZE:
      refresh(hwnd, e, true);
      return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased so that it isn't painted twice; paint() fills it.
      return 1;
    case WM_PAINT:
      paint_client(hwnd, [&](HDC hdc) { paint(hwnd, e, hdc); });
      return 0;
    case WM_SETFOCUS: {
      // Must be set before place_caret, which does nothing for an edit without the focus.
      e->focused = true;
      MeasureDc dc(hwnd, e->font);
      // The caret has to exist before it can be positioned and is shown last, so it does not flash
      // at an old place. Its height follows the font in use at this moment.
      CreateCaret(hwnd, nullptr, 1, line_height(dc.get(), e));
      place_caret(hwnd, dc.get(), e);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      notify_parent(hwnd, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      g_focus_successor = reinterpret_cast<HWND>(wp);
      e->focused = false;
      // Losing the focus in the middle of a drag ends it; otherwise later mouse moves would go on
      // changing the selection.
      if (e->mouse_down) {
        e->mouse_down = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, FALSE);
      notify_parent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_SETREDRAW:
      e->redraw_off = !wp;
      // redraw_off is already false here, so this refresh does the work: a hundred characters
      // typed while redraw was off cost one measurement and one repaint.
      if (wp && e->refresh_due) {
        e->refresh_due = false;
        refresh(hwnd, e, std::exchange(e->scroll_due, false));
      }
      return 0;
    case WM_CHAR:
      on_char(hwnd, e, wp);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The combo box gets the key first and may consume it. Its handling can run other code, even
      // code that destroys this edit, so the state is looked up again before on_keydown uses it.
      if (HWND combo = owning_combo(hwnd); combo && combobox_edit_key(combo, msg, wp)) return 0;
      if (msg == WM_KEYDOWN && (e = g_edits.get(hwnd)) != nullptr && on_keydown(hwnd, e, wp))
        return 0;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends messages to both windows and notifies parents, whose handlers may destroy
      // the edit, so the earlier pointer can't be relied on.
      if (!(e = g_edits.get(hwnd))) return 0;
      MeasureDc dc(hwnd, e->font);
      const int pos = point_to_pos(hwnd, dc.get(), e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      if (msg == WM_LBUTTONDBLCLK) {
        int s = 0, t = 0;
        e->t.word_at(pos, &s, &t);
        e->t.set_sel(s, t);
      } else {
        e->t.move_caret(pos, (wp & MK_SHIFT) != 0);
        // With the capture the moves keep arriving after the pointer leaves the client area, so a
        // selection can be dragged past the edge and scroll the view.
        SetCapture(hwnd);
        e->mouse_down = true;
      }
      scroll_caret(hwnd, e, dc.get());
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->mouse_down) {
        MeasureDc dc(hwnd, e->font);
        // Extending keeps the other end of the selection where the button went down.
        e->t.move_caret(point_to_pos(hwnd, dc.get(), e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), true);
        scroll_caret(hwnd, e, dc.get());
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e->mouse_down) {
        e->mouse_down = false;
        // Another window may have taken the capture in the meantime, and that one must not be
        // released.
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      e->mouse_down = false;
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      scroll_to(hwnd, e, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp),
                static_cast<SHORT>(HIWORD(wp)));
      return 0;
    case WM_MOUSEWHEEL:
      if (!e->t.multiline()) return DefWindowProcA(hwnd, msg, wp, lp);
      {
        MeasureDc dc(hwnd, e->font);
        // Turning the wheel away from the user is positive and moves towards the top, hence the
        // subtraction: one notch of 3 lines takes the top line from 10 to 7.
        e->first_line = std::clamp(e->first_line - wheel_lines(wp), 0, max_first_line(hwnd, dc.get(), e));
        update_bars(hwnd, dc.get(), e);
        place_caret(hwnd, dc.get(), e);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_COPY:
      copy_selection(hwnd, e);
      return 0;
    case WM_CUT:
      // A password is refused here too, because copy_selection would copy nothing and the text
      // would then be deleted without reaching the clipboard.
      if (read_only(hwnd) || has(hwnd, ES_PASSWORD) || !e->t.has_selection()) return 0;
      copy_selection(hwnd, e);
      // Replacing the selection with an empty string deletes it.
      e->t.replace_sel({});
      changed(hwnd, e);
      return 0;
    case WM_CLEAR:
      if (read_only(hwnd) || !e->t.has_selection()) return 0;
      e->t.replace_sel({});
      changed(hwnd, e);
      return 0;
    case WM_PASTE: {
      if (read_only(hwnd) || !clipboard_has_text()) return 0;
      std::string s = clipboard_text();
      // A single-line edit takes the text up to the first line break: "ab\r\ncd" pastes as "ab".
      // Without a break the search gives npos and substr keeps the whole string.
      if (!e->t.multiline()) s = s.substr(0, s.find_first_of("\r\n"));
      // An empty string still goes through when there is a selection, which it then deletes.
      if (!s.empty() || e->t.has_selection()) user_insert(hwnd, e, s);
      return 0;
    }
    default:
      if (const std::optional<LRESULT> r = on_interface(hwnd, e, msg, wp, lp)) return *r;
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// Copies the state into `out` instead of exposing the Edit, so the caller's snapshot stays valid
// after the window is gone. For a window without edit state it returns false and leaves `out`
// untouched.
bool edit_model(HWND hwnd, PlatEditState* out) {
  const Edit* e = g_edits.get(hwnd);
  if (!e || !out) return false;
  out->text = e->t.text();
  out->sel_start = e->t.sel_start();
  out->sel_end = e->t.sel_end();
  out->caret = e->t.caret();
  out->limit = e->t.limit();
  out->read_only = (style_of(hwnd) & ES_READONLY) != 0;
  out->multiline = e->t.multiline();
  out->first_line = e->first_line;
  out->x_offset = e->x_offset;
  out->can_undo = e->t.can_undo();
  return true;
}

HWND edit_focus_successor() { return g_focus_successor; }

void edit_reset() {
  // A window that still exists loses its state here, and edit_proc then passes its messages to
  // DefWindowProc.
  g_edits.clear();
  edit_set_full_measure(false);
  g_focus_successor = nullptr;
}

}  // namespace controls
