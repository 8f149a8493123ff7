// Window scroll bars: range, page and position per bar with Windows' clamping, and the message
// sequences of arrow, trough and thumb actions. A bar that cannot scroll stays visible and is
// greyed (as with SIF_DISABLENOSCROLL); it is never hidden behind the caller's back.
#include "scrollbar.h"

#include <unordered_map>

#include "procs.h"

namespace controls {
namespace {

// Stores two scroll models per window and implements the scroll bar API on them. The setters
// change a model, clamp it and redraw if something visible changed; the getters read it through
// scrollbar_model. The arrow, page and drag functions check that the bar is usable and send scroll
// messages, leaving it to the window's handler to set the new position. Entries are created on
// demand by bars_of and looked up again after a message, since a handler may destroy the window.
struct Bars {
  ScrollModel bar[2];
  // Set by the first SetScrollInfo, SetScrollPos or SetScrollRange on the bar; from then on the
  // model is readable even if the window lacks the scroll style.
  bool touched[2] = {false, false};
  UINT arrows[2] = {ESB_ENABLE_BOTH, ESB_ENABLE_BOTH};
};

std::unordered_map<HWND, Bars> g_bars;

bool valid_bar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

LONG bar_style(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

bool has_bar(HWND hwnd, int bar) {
  return (GetWindowLongA(hwnd, GWL_STYLE) & bar_style(bar)) != 0;
}

// Creates a default entry for a live window and drops the entry of a dead one, so a stale handle
// yields null.
Bars* bars_of(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    g_bars.erase(hwnd);
    return nullptr;
  }
  return &g_bars[hwnd];
}

void redraw_frame(HWND hwnd) { scrollbar_redraw(hwnd); }

// Redraws after a change of the bar's range, page or position only: a call that changes
// nothing costs nothing on screen, and a change of a bar already set redraws that bar alone.
void redraw_if_changed(HWND hwnd, int bar, const ScrollModel& before, const ScrollModel& now, bool was_touched,
                       BOOL redraw) {
  if (!redraw) return;
  if (was_touched && before.min == now.min && before.max == now.max && before.page == now.page &&
      before.pos == now.pos && before.disabled == now.disabled)
    return;
  // The first change to a bar redraws both bars; later changes redraw the one concerned.
  scrollbar_redraw(hwnd, was_touched && (bar == SB_HORZ || bar == SB_VERT) ? bar : SB_BOTH);
}

UINT scroll_message(int bar) { return bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL; }

void send_scroll(HWND hwnd, int bar, int code, int pos) {
  // The message carries just the low 16 bits of the position. During a drag a handler can read the
  // full value with SIF_TRACKPOS.
  SendMessageA(hwnd, scroll_message(bar), MAKEWPARAM(code, static_cast<WORD>(pos & 0xFFFF)), 0);
}

// Returns the model only if the user could operate the bar: it is shown, not greyed, has an arrow
// enabled and has room to move.
ScrollModel* usable(HWND hwnd, int bar) {
  if (!valid_bar(bar) || !IsWindow(hwnd) || !has_bar(hwnd, bar)) return nullptr;
  Bars* b = bars_of(hwnd);
  if (!b) return nullptr;
  ScrollModel& m = b->bar[bar];
  if (m.disabled || b->arrows[bar] == ESB_DISABLE_BOTH || !m.can_scroll()) return nullptr;
  return &m;
}

}  // namespace

// A bar that has the style but was never set reports the defaults, range 0 to 100. One with
// neither the style nor a setting gives null.
const ScrollModel* scrollbar_model(HWND hwnd, int bar) {
  if (!valid_bar(bar) || !IsWindow(hwnd)) return nullptr;
  auto it = g_bars.find(hwnd);
  const bool touched = it != g_bars.end() && it->second.touched[bar];
  if (!touched && !has_bar(hwnd, bar)) return nullptr;
  return &bars_of(hwnd)->bar[bar];
}

bool scrollbar_arrow(HWND hwnd, int bar, bool forward, int repeats) {
  if (!usable(hwnd, bar)) return false;
  // A repeat count below 1 still sends one line step, and SB_ENDSCROLL follows once after the
  // last.
  for (int i = 0; i < (repeats < 1 ? 1 : repeats); ++i)
    send_scroll(hwnd, bar, forward ? SB_LINEDOWN : SB_LINEUP, 0);
  send_scroll(hwnd, bar, SB_ENDSCROLL, 0);
  return true;
}

bool scrollbar_page(HWND hwnd, int bar, bool forward) {
  if (!usable(hwnd, bar)) return false;
  send_scroll(hwnd, bar, forward ? SB_PAGEDOWN : SB_PAGEUP, 0);
  send_scroll(hwnd, bar, SB_ENDSCROLL, 0);
  return true;
}

bool scrollbar_drag(HWND hwnd, int bar, const int* positions, int count) {
  ScrollModel* m = usable(hwnd, bar);
  if (!m || count <= 0 || !positions) return false;
  m->tracking = true;
  int last = m->pos;
  for (int i = 0; i < count; ++i) {
    // The previous message may have destroyed the window, so m is fetched again before each step,
    // and the drag stops if it is gone.
    if (!(m = const_cast<ScrollModel*>(scrollbar_model(hwnd, bar)))) return false;
    last = m->clamp(positions[i]);
    // Stored before sending, so that a handler calling GetScrollInfo sees the position of this
    // step.
    m->track_pos = last;
    send_scroll(hwnd, bar, SB_THUMBTRACK, last);
  }
  if ((m = const_cast<ScrollModel*>(scrollbar_model(hwnd, bar))) != nullptr) m->tracking = false;
  send_scroll(hwnd, bar, SB_THUMBPOSITION, last);
  send_scroll(hwnd, bar, SB_ENDSCROLL, 0);
  return true;
}

void scrollbar_reset() { g_bars.clear(); }

}  // namespace controls


int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw) {
  using namespace controls;
  if (!si || !valid_bar(bar)) return 0;
  Bars* b = bars_of(hwnd);
  if (!b) return 0;
  ScrollModel& m = b->bar[bar];
  const ScrollModel before = m;
  const bool was_touched = b->touched[bar];
  b->touched[bar] = true;
  if (si->fMask & SIF_RANGE) {
    m.min = si->nMin;
    m.max = si->nMax < si->nMin ? si->nMin : si->nMax;
  }
  // A page above the int limit is capped, as the cast could otherwise turn it negative.
  if (si->fMask & SIF_PAGE) m.page = static_cast<int>(si->nPage > 0x7FFFFFFFu ? 0x7FFFFFFF : si->nPage);
  if (si->fMask & SIF_POS) m.pos = si->nPos;
  // Clamping waits until range, page and position are all in, so the position is judged by the new
  // limits. Range 0 to 19, page 6 and position 18 give 19 - 5 = 14, which is also the return
  // value.
  m.fix();
  m.disabled = !m.can_scroll();
  redraw_if_changed(hwnd, bar, before, m, was_touched, redraw);
  return m.pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si) {
  using namespace controls;
  if (!si) return FALSE;
  const ScrollModel* m = scrollbar_model(hwnd, bar);
  if (!m) return FALSE;
  if (si->fMask & SIF_RANGE) {
    si->nMin = m->min;
    si->nMax = m->max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(m->page);
  if (si->fMask & SIF_POS) si->nPos = m->pos;
  // Outside a drag the tracking position is simply the current one.
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = m->tracking ? m->track_pos : m->pos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  using namespace controls;
  if (!valid_bar(bar)) return 0;
  Bars* b = bars_of(hwnd);
  if (!b) return 0;
  ScrollModel& m = b->bar[bar];
  const ScrollModel before = m;
  const bool was_touched = b->touched[bar];
  b->touched[bar] = true;
  m.set_pos(pos);
  redraw_if_changed(hwnd, bar, before, m, was_touched, redraw);
  // Returns the position before the call, unlike SetScrollInfo, which returns the new one.
  return before.pos;
}

int GetScrollPos(HWND hwnd, int bar) {
  const controls::ScrollModel* m = controls::scrollbar_model(hwnd, bar);
  return m ? m->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  using namespace controls;
  if (!valid_bar(bar)) return FALSE;
  Bars* b = bars_of(hwnd);
  if (!b) return FALSE;
  ScrollModel& m = b->bar[bar];
  const ScrollModel before = m;
  const bool was_touched = b->touched[bar];
  b->touched[bar] = true;
  m.set_range(min, max);
  // Greying depends on range and page together: with a page of 6, a range of 0 to 5 fits entirely
  // and disables the bar, while 0 to 6 enables it.
  m.disabled = !m.can_scroll();
  redraw_if_changed(hwnd, bar, before, m, was_touched, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT min, LPINT max) {
  const controls::ScrollModel* m = controls::scrollbar_model(hwnd, bar);
  // Either pointer may be null, and a missing bar yields 0 for both ends along with FALSE.
  if (min) *min = m ? m->min : 0;
  if (max) *max = m ? m->max : 0;
  return m ? TRUE : FALSE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  using namespace controls;
  if (!IsWindow(hwnd)) return FALSE;
  LONG bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  if (!bits) return FALSE;
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  const LONG next = show ? (style | bits) : (style & ~bits);
  // Skips the frame update when the style already matches. Otherwise SWP_FRAMECHANGED is needed,
  // because changing the style bits alone does not recompute the client area.
  if (next != style) {
    SetWindowLongA(hwnd, GWL_STYLE, next);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  using namespace controls;
  Bars* b = bars_of(hwnd);
  if (!b) return FALSE;
  // The arrow state is kept apart from the model's disabled flag, so a later range change does not
  // undo it.
  if (bar == SB_HORZ || bar == SB_BOTH) b->arrows[SB_HORZ] = arrows;
  if (bar == SB_VERT || bar == SB_BOTH) b->arrows[SB_VERT] = arrows;
  redraw_frame(hwnd);
  return TRUE;
}
