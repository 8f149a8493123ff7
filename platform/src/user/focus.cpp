// Activation of top-level windows, the keyboard focus and the mouse capture, with their message
// sequences; the choice of the next active window when the active one hides or goes.
#include "user/window.h"

#include <win32/kernel.h>

#include <functional>

namespace user {
namespace {
// The one activation state behind all the functions here. The handles can outlive their windows,
// so readers test them with get() before use.
struct FocusState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  int activation_depth = 0;
};
FocusState& fs() {
  static FocusState s;
  return s;
}
}  // namespace

// A handle whose window has gone is cleared on reading, so callers get a live window or null.
HWND focus() {
  if (fs().focus && !get(fs().focus)) fs().focus = nullptr;
  return fs().focus;
}
HWND active() {
  if (fs().active && !get(fs().active)) fs().active = nullptr;
  return fs().active;
}

void caret_window_gone(HWND hwnd);       // caret.cpp
void tracking_window_gone(HWND hwnd);    // input.cpp

void window_gone(HWND hwnd) {
  FocusState& s = fs();
  // The focus is dropped without WM_KILLFOCUS, whereas the loss of capture is announced.
  if (s.focus && is_descendant(hwnd, s.focus)) s.focus = nullptr;
  if (s.capture && is_descendant(hwnd, s.capture)) {
    HWND old = s.capture;
    // Cleared before the send, so a handler that asks for the capture already sees none.
    s.capture = nullptr;
    send(old, WM_CAPTURECHANGED, 0, 0);
  }
  caret_window_gone(hwnd);
  tracking_window_gone(hwnd);
}

void set_active(HWND hwnd, bool by_mouse) {
  FocusState& s = fs();
  HWND old = active();
  if (old == hwnd) return;
  // The messages below can run handlers that activate again and nest this call. Sixteen levels are
  // let through; a seventeenth returns without changing anything, which stops two windows from
  // activating each other forever.
  if (++s.activation_depth > 16) {
    --s.activation_depth;
    return;
  }
  if (old) {
    send(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
    // Each send can destroy either window, hence the get() before each further message.
    if (get(old)) send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(hwnd));
  }
  // Set before the new window hears of it, so a SetFocus from its WM_ACTIVATE handler finds its
  // root already active and does not come back here.
  s.active = get(hwnd) ? hwnd : nullptr;
  if (s.active) {
    // The new window must not be handed the handle of a window that died during its own
    // deactivation.
    if (old && !get(old)) old = nullptr;
    send(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    if (get(hwnd))
      send(hwnd, WM_ACTIVATE, MAKEWPARAM(by_mouse ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(hwnd)),
           reinterpret_cast<LPARAM>(old));
    // Keyboard input belongs to the active window: if its procedure left the focus elsewhere,
    // the window itself takes it (a minimised one takes none).
    if (get(hwnd) && s.active == hwnd) {
      HWND f = focus();
      if (IsIconic(hwnd)) {
        if (f) SetFocus(nullptr);
      } else if (!f || root_of(f) != hwnd) {
        SetFocus(hwnd);
      }
    }
  } else if (focus()) {
    // With no active window left, no window keeps the keyboard focus either.
    SetFocus(nullptr);
  }
  --s.activation_depth;
}

// The owner first, then the topmost visible, enabled top-level window of this thread.
void activate_other(HWND leaving) {
  Window* w = get(leaving);
  HWND next = nullptr;
  if (w && w->owner) {
    Window* o = get(w->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying) next = w->owner;
  }
  if (!next) {
    for (HWND t : top_levels()) {
      Window* c = get(t);
      if (t == leaving || !c || c->foreign || c->destroying) continue;
      if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && !(c->exstyle & WS_EX_NOACTIVATE)) {
        next = t;
        break;
      }
    }
  }
  if (next) {
    set_active(next, false);
  } else {
    // Nothing can take over: the active handle is cleared first, then the old window, if it still
    // exists, is told with a null counterpart.
    FocusState& s = fs();
    HWND old = active();
    s.active = nullptr;
    if (old && get(old)) {
      send(old, WM_NCACTIVATE, FALSE, 0);
      if (get(old)) send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), 0);
    }
    if (focus()) SetFocus(nullptr);
  }
}

// Forgets everything silently; no window is sent a message.
void reset_focus() { fs() = FocusState{}; }

}  // namespace user

using user::get;
using user::Window;

HWND SetFocus(HWND hwnd) {
  user::FocusState& s = user::fs();
  HWND old = user::focus();
  if (!hwnd) {
    if (old) {
      // The focus is cleared before WM_KILLFOCUS, so GetFocus inside the handler returns null.
      s.focus = nullptr;
      user::send(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  Window* w = user::checked(hwnd);
  if (!w || w->foreign) return nullptr;
  if (hwnd == old) return old;
  // A disabled or minimised window anywhere from the target up to its root refuses the focus.
  for (Window* a = w; a; a = get(a->parent)) {
    if (a->style & (WS_DISABLED | WS_MINIMIZE)) return nullptr;
    if (!a->parent) break;
  }
  HWND root = user::root_of(hwnd);
  if (root != user::active()) {
    // Focus may only lie inside the active window, so the root is activated first. Its handlers
    // may destroy hwnd or activate something else, and then the request fails.
    user::set_active(root, false);
    if (!get(hwnd) || user::active() != root) return nullptr;
    // Activation may itself have moved the focus, even to hwnd. Reading it again avoids a second
    // WM_SETFOCUS and a WM_KILLFOCUS to the wrong window.
    old = user::focus();
    if (old == hwnd) return old;
  }
  s.focus = hwnd;
  if (old) user::send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus or destroyed hwnd; WM_SETFOCUS would then be
  // false news.
  if (user::focus() != hwnd || !get(hwnd)) return old;
  user::send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus(void) { return user::focus(); }

// Only an enabled window without a parent is accepted. The result is the window that was active
// before, so null can also mean that there was none.
HWND SetActiveWindow(HWND hwnd) {
  HWND old = user::active();
  Window* w = user::checked(hwnd);
  if (!w || w->foreign) return nullptr;
  if (w->parent || (w->style & WS_DISABLED)) return nullptr;
  user::set_active(hwnd, false);
  return old;
}

HWND GetActiveWindow(void) { return user::active(); }

BOOL SetForegroundWindow(HWND hwnd) {
  Window* w = user::checked(hwnd);
  if (!w || w->foreign) return FALSE;
  HWND root = user::root_of(hwnd);
  Window* r = get(root);
  if (r->style & WS_DISABLED) return FALSE;
  // Raising is kept apart from activating: SetWindowPos runs with SWP_NOACTIVATE and set_active
  // follows. The result tells whether the activation held after the handlers ran.
  if ((r->style & WS_VISIBLE) && user::top_levels().front() != root)
    SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  user::set_active(root, false);
  return user::active() == root ? TRUE : FALSE;
}

HWND GetForegroundWindow(void) { return user::active(); }

HWND SetCapture(HWND hwnd) {
  user::FocusState& s = user::fs();
  HWND old = s.capture && get(s.capture) ? s.capture : nullptr;
  Window* w = user::checked(hwnd);
  if (!w || w->foreign) return nullptr;
  // Stored before the old holder is told, so its handler already sees the new capture. Capturing
  // again with the same window sends nothing.
  s.capture = hwnd;
  if (old && old != hwnd) user::send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture(void) {
  user::FocusState& s = user::fs();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old && get(old)) user::send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture(void) {
  user::FocusState& s = user::fs();
  if (s.capture && !get(s.capture)) s.capture = nullptr;
  return s.capture;
}
