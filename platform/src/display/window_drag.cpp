// Caption and frame drags (see window_drag.h).
#include "display/window_drag.h"

#include <cstdlib>

#include "display/sdl_x11.h"
#include "user/input.h"
#include "user/window.h"

namespace display {
namespace {

// Turns a press on a window's caption or frame into a move or size that the window manager carries
// out. drag_press asks the window what lies under the pointer and records a candidate in the one
// shared Drag. drag_motion waits until the pointer has gone far enough, then hands the drag over
// and ends the press for the layer. drag_release clears the record and tells whether that
// hand-over happened. A null hwnd in the record means that no drag is pending.
struct Drag {
  SDL_Window* win = nullptr;
  HWND hwnd = nullptr;
  SDL_HitTestResult kind = SDL_HITTEST_NORMAL;
  POINT from{};
  bool started = false;  // the manager has the pointer
};
Drag& drag() {
  static Drag d;
  return d;
}

// _NET_WM_MOVERESIZE's direction for each kind of drag.
int manager_direction(SDL_HitTestResult kind) {
  switch (kind) {
    case SDL_HITTEST_RESIZE_TOPLEFT: return 0;
    case SDL_HITTEST_RESIZE_TOP: return 1;
    case SDL_HITTEST_RESIZE_TOPRIGHT: return 2;
    case SDL_HITTEST_RESIZE_RIGHT: return 3;
    case SDL_HITTEST_RESIZE_BOTTOMRIGHT: return 4;
    case SDL_HITTEST_RESIZE_BOTTOM: return 5;
    case SDL_HITTEST_RESIZE_BOTTOMLEFT: return 6;
    case SDL_HITTEST_RESIZE_LEFT: return 7;
    default: return 8;  // move
  }
}

}  // namespace

SDL_HitTestResult drag_kind(LRESULT hit, DWORD style) {
  if (style & WS_MAXIMIZE) return SDL_HITTEST_NORMAL;
  if (hit == HTCAPTION) return SDL_HITTEST_DRAGGABLE;
  if (!(style & WS_THICKFRAME)) return SDL_HITTEST_NORMAL;
  switch (hit) {
    case HTLEFT: return SDL_HITTEST_RESIZE_LEFT;
    case HTRIGHT: return SDL_HITTEST_RESIZE_RIGHT;
    case HTTOP: return SDL_HITTEST_RESIZE_TOP;
    case HTBOTTOM: return SDL_HITTEST_RESIZE_BOTTOM;
    case HTTOPLEFT: return SDL_HITTEST_RESIZE_TOPLEFT;
    case HTTOPRIGHT: return SDL_HITTEST_RESIZE_TOPRIGHT;
    case HTBOTTOMLEFT: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case HTBOTTOMRIGHT: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    default: return SDL_HITTEST_NORMAL;
  }
}

void drag_press(SDL_Window* win, HWND hwnd, POINT at) {
  Drag& d = drag();
  // Cleared first, so that an early return below leaves nothing behind from an earlier press.
  d = Drag{};
  const user::Window* w = user::get(hwnd);
  if (!w || (w->style & WS_DISABLED)) return;
  // The WORD casts keep the low 16 bits of each coordinate, so -5 travels as 0xFFFB.
  LRESULT hit = user::send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
  // The window's own procedure ran during the send and may have destroyed it, so it is looked up
  // again before its style is read.
  if (!(w = user::get(hwnd))) return;
  SDL_HitTestResult kind = drag_kind(hit, w->style);
  if (kind == SDL_HITTEST_NORMAL) return;
  d = Drag{win, hwnd, kind, at, false};
}

bool drag_motion(POINT at) {
  Drag& d = drag();
  if (!d.hwnd || d.started) return d.started;
  if (!user::get(d.hwnd)) {
    d = Drag{};
    return false;
  }
  // Either axis is enough: with limits of 4, a motion of (5, 0) starts the drag and (3, 3) does
  // not.
  if (std::abs(at.x - d.from.x) < GetSystemMetrics(SM_CXDRAG) && std::abs(at.y - d.from.y) < GetSystemMetrics(SM_CYDRAG))
    return false;
  if (!sdl_x11_moveresize(d.win, manager_direction(d.kind), d.from)) {
    d = Drag{};  // no manager to hand the drag to
    return false;
  }
  // The layer saw a press on its caption or frame: it ends here, where the manager's drag begins.
  d.started = true;
  user::inject_mouse(WM_LBUTTONUP, 0, at, 0);
  return true;
}

bool drag_release() {
  bool started = drag().started;
  drag() = Drag{};
  return started;
}

}  // namespace display
