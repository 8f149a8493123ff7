// The window scroll bars in the non-client area: their parts (arrows, trough, thumb), how they
// are drawn, and what a press on each part sends the window.
#include <algorithm>

#include "procs.h"
#include "scrollbar.h"
#include "user/window.h"

namespace controls {
namespace {

// A bar's rectangle in window coordinates (0,0 is the window's top-left corner).
bool bar_rect(HWND hwnd, int bar, RECT* out) {
  // A bar exists only when its style bit is set, and it lies just outside the client area. On
  // failure the function returns false and leaves *out unset, so callers must test the result
  // first.
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
  RECT wr, cr;
  if (!GetWindowRect(hwnd, &wr) || !GetClientRect(hwnd, &cr)) return false;
  // The client origin is measured on screen and taken relative to the window's corner, so caption,
  // borders and anything else above or left of the client area are already counted in cx and cy.
  POINT org{0, 0};
  ClientToScreen(hwnd, &org);
  const int cx = org.x - wr.left;
  const int cy = org.y - wr.top;
  // Each bar runs only as long as the client area. The square where two bars meet therefore
  // belongs to neither, and paint_bars fills it.
  if (bar == SB_VERT)
    *out = RECT{cx + cr.right, cy, cx + cr.right + GetSystemMetrics(SM_CXVSCROLL), cy + cr.bottom};
  else
    *out = RECT{cx, cy + cr.bottom, cx + cr.right, cy + cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return true;
}

// The layout of one bar at one moment, in the same coordinates as the rectangle given to parts_of.
// It is a snapshot: later changes to the model do not move it.
struct Parts {
  RECT back, forward, thumb;  // arrows and thumb; the trough lies between the arrows
  int track_start, track_end;
  bool vertical;
};

// Drawing and hit testing both take their layout from here, so what is pressed is what is seen.
// Example: a vertical bar 16 wide and 200 tall, range 0 to 99, page 10, pos 45. The arrows take 16
// each, the track is 168, the thumb 168 * 10 / 100 = 16 and the travel 152. With max_pos() at 90
// the thumb starts 16 + 152 * 45 / 90 = 92 below the top.
Parts parts_of(const RECT& r, int bar, const ScrollModel& m) {
  Parts p{};
  p.vertical = bar == SB_VERT;
  const int len = p.vertical ? r.bottom - r.top : r.right - r.left;
  // Arrows are square until the bar gets too short. Half the length is the limit, so they never
  // overlap: a bar 20 long and 16 thick gets two arrows of 10 and an empty track.
  const int arrow = std::min(p.vertical ? static_cast<int>(r.right - r.left) : static_cast<int>(r.bottom - r.top), len / 2);
  const int start = (p.vertical ? r.top : r.left) + arrow;
  const int end = (p.vertical ? r.bottom : r.right) - arrow;
  p.track_start = start;
  p.track_end = end;
  const int track = std::max(0, end - start);
  // Both ends of the range count, hence the 1. The std::max in the next statement keeps an empty
  // range from dividing by zero. Without a page size the thumb is as long as an arrow.
  const long span = static_cast<long>(m.max) - m.min + 1;
  int thumb = m.page > 0 ? static_cast<int>(track * static_cast<long>(m.page) / std::max(1L, span)) : arrow;
  // The thumb stays at least 8 pixels long so it can be grabbed. On a track shorter than that the
  // lower limit shrinks too, because std::clamp needs its low bound not to exceed the high one.
  thumb = std::clamp(thumb, std::min(8, track), track);
  const int travel = track - thumb;
  const int range = m.max_pos() - m.min;
  // The thumb follows pos, not track_pos, so during a drag it moves on screen only when pos itself
  // is changed. With nothing to scroll it rests at the start of the track.
  const int at = start + (range > 0 ? static_cast<int>(static_cast<long>(travel) * (m.pos - m.min) / range) : 0);
  if (p.vertical) {
    p.back = RECT{r.left, r.top, r.right, r.top + arrow};
    p.forward = RECT{r.left, r.bottom - arrow, r.right, r.bottom};
    p.thumb = RECT{r.left, at, r.right, at + thumb};
  } else {
    p.back = RECT{r.left, r.top, r.left + arrow, r.bottom};
    p.forward = RECT{r.right - arrow, r.top, r.right, r.bottom};
    p.thumb = RECT{at, r.top, at + thumb, r.bottom};
  }
  return p;
}

void draw_arrow(HDC hdc, RECT r, int bar, bool forward, bool enabled) {
  FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = r;
  DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(hdc, pen);
  const int cx = (r.left + r.right) / 2;
  const int cy = (r.top + r.bottom) / 2;
  // LineTo leaves out its end point, so the four rows are 7, 5, 3 and 1 pixels long. The sign of d
  // turns the triangle: forward puts the long row first along the bar, backward puts it last.
  for (int i = 0; i < 4; ++i) {
    // Rows of a triangle pointing along the bar, widest at the base.
    const int d = forward ? i - 2 : 1 - i;
    if (bar == SB_VERT) {
      MoveToEx(hdc, cx - (3 - i), cy + d, nullptr);
      LineTo(hdc, cx + (4 - i), cy + d);
    } else {
      MoveToEx(hdc, cx + d, cy - (3 - i), nullptr);
      LineTo(hdc, cx + d, cy + (4 - i));
    }
  }
  // The pen must leave the device context before it is deleted.
  SelectObject(hdc, old);
  DeleteObject(pen);
}

// The classic trough: a checkerboard of the scroll-bar colour and the highlight colour.
void fill_trough(HDC hdc, const RECT& r) {
  static const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH br = bits ? CreatePatternBrush(bits) : nullptr;
  if (!br) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
  } else {
    // A monochrome pattern brush takes its two colours from the text and background colours of the
    // device context. Both are put back so later drawing is not tinted.
    const COLORREF text = SetTextColor(hdc, GetSysColor(COLOR_SCROLLBAR));
    const COLORREF back = SetBkColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
    FillRect(hdc, &r, br);
    SetTextColor(hdc, text);
    SetBkColor(hdc, back);
    DeleteObject(br);
  }
  // Deleting a pattern brush does not delete its bitmap, so the bitmap needs its own call, also
  // when making the brush failed.
  if (bits) DeleteObject(bits);
}

void paint_bar(HWND hwnd, HDC hdc, int bar) {
  RECT r;
  const ScrollModel* m = scrollbar_model(hwnd, bar);
  if (!m || !bar_rect(hwnd, bar, &r)) return;
  const Parts p = parts_of(r, bar, *m);
  // The trough covers the whole bar first, and arrows and thumb are painted over it. The order
  // matters.
  fill_trough(hdc, r);
  const bool enabled = !m->disabled;
  draw_arrow(hdc, p.back, bar, false, enabled);
  draw_arrow(hdc, p.forward, bar, true, enabled);
  // A disabled bar shows grey arrows and no thumb. The thumb is also left out when the track has
  // no room for it.
  if (enabled && !IsRectEmpty(&p.thumb)) {
    RECT t = p.thumb;
    FillRect(hdc, &t, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &t, EDGE_RAISED, BF_RECT);
  }
}

void paint_bars(HWND hwnd, HDC window_dc) {
  paint_bar(hwnd, window_dc, SB_VERT);
  paint_bar(hwnd, window_dc, SB_HORZ);
  RECT v, h;
  if (bar_rect(hwnd, SB_VERT, &v) && bar_rect(hwnd, SB_HORZ, &h)) {
    RECT corner{v.left, h.top, v.right, h.bottom};
    FillRect(window_dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

// The position a thumb dragged by `delta` pixels from where it was pressed stands for.
int dragged_pos(const Parts& p, const ScrollModel& m, int pressed_pos, int delta) {
  // The inverse of the thumb placement in parts_of. With travel 152, range 90 and a thumb pressed
  // 76 into the track, a delta of 38 gives 114, and (114 * 90 + 76) / 152 = 68. Adding half the
  // travel rounds to the nearest position, and the clamp holds the thumb at an end when the mouse
  // goes past it.
  const int thumb = p.vertical ? p.thumb.bottom - p.thumb.top : p.thumb.right - p.thumb.left;
  const int travel = (p.track_end - p.track_start) - thumb;
  const int range = m.max_pos() - m.min;
  if (travel <= 0 || range <= 0) return pressed_pos;
  const int from = (p.vertical ? p.thumb.top : p.thumb.left) - p.track_start + delta;
  const long at = m.min + (static_cast<long>(std::clamp(from, 0, travel)) * range + travel / 2) / travel;
  return m.clamp(static_cast<int>(at));
}

// Drags the thumb: a loop of its own takes the mouse until the button comes up, sending
// SB_THUMBTRACK for each new position, then SB_THUMBPOSITION and SB_ENDSCROLL.
void drag_thumb(HWND hwnd, int bar, POINT pressed, const Parts& parts) {
  ScrollModel* m = const_cast<ScrollModel*>(scrollbar_model(hwnd, bar));
  if (!m) return;
  // Positions are worked out from the model and layout as they were at the press. A handler that
  // changes pos or the range during the drag thus cannot shift the point the mouse is measured
  // from.
  const ScrollModel at_press = *m;
  m->tracking = true;
  m->track_pos = m->pos;
  SetCapture(hwnd);
  MSG msg;
  bool quit = false;
  for (;;) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      quit = true;
      break;
    }
    // Everything but moves and the button release is dispatched as usual, so painting and timers
    // go on during the drag.
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      if (!scrollbar_model(hwnd, bar)) return;  // the window went away
      continue;
    }
    POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    // lParam is relative to the window that got the message, while the press was recorded in
    // screen coordinates.
    ClientToScreen(msg.hwnd, &pt);
    const int delta = parts.vertical ? pt.y - pressed.y : pt.x - pressed.x;
    const int next = dragged_pos(parts, at_press, at_press.pos, delta);
    // Handlers run by the dispatches and sends may destroy the window or its bar, so the model is
    // looked up anew instead of keeping the old pointer.
    if (!(m = const_cast<ScrollModel*>(scrollbar_model(hwnd, bar)))) return;
    // Moves that give the same position send nothing. The message has room for 16 bits of the
    // position only; the full value stays in track_pos.
    if (next != m->track_pos) {
      m->track_pos = next;
      SendMessageA(hwnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(next)), 0);
    }
    // The release is tested after its own point has been handled, so the last position is where
    // the button came up.
    if (msg.message == WM_LBUTTONUP) break;
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!(m = const_cast<ScrollModel*>(scrollbar_model(hwnd, bar)))) return;
  // The position is saved and tracking ended before the messages go out, because a handler may
  // alter or remove the model.
  const int final_pos = m->track_pos;
  m->tracking = false;
  const UINT sm = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  SendMessageA(hwnd, sm, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(final_pos)), 0);
  SendMessageA(hwnd, sm, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  // GetMessage took the WM_QUIT out of the queue. It is posted again with its exit code so that
  // the outer message loop ends too.
  if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
}

// A press on a bar: an arrow scrolls a line, the trough a page, the thumb is dragged.
void track(HWND hwnd, int bar, POINT screen) {
  RECT r, wr;
  const ScrollModel* m = scrollbar_model(hwnd, bar);
  if (!m || !bar_rect(hwnd, bar, &r) || !GetWindowRect(hwnd, &wr)) return;
  const POINT pt{screen.x - wr.left, screen.y - wr.top};
  const Parts p = parts_of(r, bar, *m);
  if (PtInRect(&p.back, pt)) {
    scrollbar_arrow(hwnd, bar, false, 1);
  } else if (PtInRect(&p.forward, pt)) {
    scrollbar_arrow(hwnd, bar, true, 1);
  } else if (PtInRect(&p.thumb, pt)) {
    // drag_thumb does not look at the disabled flag itself, so it is checked here.
    if (m->disabled) return;
    drag_thumb(hwnd, bar, screen, p);
  } else {
    // Arrows and thumb are ruled out by now, so a point at or after the thumb's start must lie
    // beyond the thumb and pages forward.
    const int along = p.vertical ? pt.y : pt.x;
    const int thumb_start = p.vertical ? p.thumb.top : p.thumb.left;
    scrollbar_page(hwnd, bar, along >= thumb_start);
  }
}

}  // namespace

void scrollbar_redraw(HWND hwnd, int bar) {
  if (!IsWindowVisible(hwnd)) return;
  // The bars lie outside the client area, so this takes the device context of the whole window,
  // whose origin matches bar_rect.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  if (bar == SB_HORZ || bar == SB_VERT) paint_bar(hwnd, dc, bar);
  else paint_bars(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

// Painting and mouse presses reach this code through these two hooks; the functions themselves are
// private to this file.
void install_scrollbar_frame() { user::set_scrollbar_hooks(user::ScrollBarHooks{paint_bars, track}); }

}  // namespace controls
