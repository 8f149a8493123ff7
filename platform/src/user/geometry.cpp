// Window geometry: the non-client model, rectangles and coordinate mapping, SetWindowPos with its
// message sequence, the show state machine (normal, minimised, maximised), visibility and
// enabling, and point-to-window lookup.
#include "user/window.h"

#include <win32/kernel.h>

#include "user/metrics.h"

#include <algorithm>

namespace user {

// Works from the outside in: frame, caption, menu, edges, scroll bars. Pure arithmetic on styles
// and metrics, so AdjustWindowRectEx can run it on a made-up rectangle.
RECT nc_client_rect(const RECT& wr, DWORD style, DWORD exstyle, bool has_menu, bool minimized) {
  RECT r = wr;
  // A minimised window has an empty client area at its top left corner.
  if (minimized) return RECT{r.left, r.top, r.left, r.top};
  int fx = 0, fy = 0;
  // The frames exclude one another and the first match wins: a sizing frame hides a dialog frame,
  // which hides a plain border.
  if (style & WS_THICKFRAME) {
    fx = GetSystemMetrics(SM_CXFRAME);
    fy = GetSystemMetrics(SM_CYFRAME);
  } else if ((style & WS_DLGFRAME) || (exstyle & WS_EX_DLGMODALFRAME)) {
    fx = GetSystemMetrics(SM_CXDLGFRAME);
    fy = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    fx = GetSystemMetrics(SM_CXBORDER);
    fy = GetSystemMetrics(SM_CYBORDER);
  }
  InflateRect(&r, -fx, -fy);
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be present; a plain mask
  // test would give a caption to a window with only a border.
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += GetSystemMetrics((exstyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (has_menu && !(style & WS_CHILD)) r.top += GetSystemMetrics(SM_CYMENU);
  if (exstyle & WS_EX_CLIENTEDGE) InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  if (exstyle & WS_EX_STATICEDGE) InflateRect(&r, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
  if (style & WS_VSCROLL) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // Frames larger than the window would turn the rectangle inside out; it collapses to empty
  // instead.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Fills in defaults and lets the window edit them through WM_GETMINMAXINFO. The handler may
// destroy the window, so callers must look up their Window pointer again afterwards.
MINMAXINFO query_minmax(HWND hwnd) {
  const Screen& s = screen();
  MINMAXINFO mmi{};
  mmi.ptMaxSize = {s.work.right - s.work.left, s.work.bottom - s.work.top};
  mmi.ptMaxPosition = {s.work.left, s.work.top};
  mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  Window* w = get(hwnd);
  // A child is maximised to its parent's client area, in the parent's client coordinates, rather
  // than to the work area.
  if (w && w->parent) {
    Window* p = get(w->parent);
    mmi.ptMaxSize = {p->client.right - p->client.left, p->client.bottom - p->client.top};
    mmi.ptMaxPosition = {0, 0};
  }
  send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

// The upper bound is raised to at least the lower one, because std::clamp is undefined when they
// cross. A minimum of 100 with a maximum of 50 therefore gives 100.
void clamp_to_track(const MINMAXINFO& mmi, int* cx, int* cy) {
  *cx = std::clamp<int>(*cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
  *cy = std::clamp<int>(*cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
}

namespace {

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

void place_in_zorder(Window* w, HWND after) {
  auto& sib = siblings_of(w);
  // The window leaves the list before any position is searched, so it cannot appear twice or shift
  // the place found for it.
  sib.erase(std::remove(sib.begin(), sib.end(), w->hwnd), sib.end());
  // The two topmost values change the style bit first and then act as HWND_TOP, so first_plain
  // sees the new bit.
  if (after == HWND_TOPMOST) {
    w->exstyle |= WS_EX_TOPMOST;
    after = HWND_TOP;
  } else if (after == HWND_NOTOPMOST) {
    w->exstyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    after = HWND_TOP;
  }
  bool top_level = !w->parent;
  // The highest place this window may take: ordinary top-level windows go below the topmost ones.
  // With T1 and T2 topmost in T1, T2, A, B, bringing B to the top gives T1, T2, B, A.
  auto first_plain = [&]() {
    auto it = sib.begin();
    if (top_level && !(w->exstyle & WS_EX_TOPMOST))
      while (it != sib.end() && (get(*it)->exstyle & WS_EX_TOPMOST)) ++it;
    return it;
  };
  if (after == HWND_TOP) {
    sib.insert(first_plain(), w->hwnd);
  } else if (after == HWND_BOTTOM) {
    sib.push_back(w->hwnd);
  } else {
    // The handle may have been replaced by a WM_WINDOWPOSCHANGING handler after it was checked, so
    // one that is not a sibling falls back to the top.
    auto it = std::find(sib.begin(), sib.end(), after);
    if (it == sib.end())
      sib.insert(first_plain(), w->hwnd);
    else
      sib.insert(it + 1, w->hwnd);
  }
}

// Invalidates what a change of a window's rectangle or visibility exposes or covers.
void repaint_after_change(Window* w, const RECT& old_rect, bool was_visible, bool sized) {
  HWND hwnd = w->hwnd;
  bool now_visible = (w->style & WS_VISIBLE) != 0;
  if (w->parent && was_visible) {
    // The parent's area the window left (or still covers, when hidden).
    RECT r = old_rect;
    invalidate(w->parent, &r, true, Children::Default);
  }
  if (!now_visible) return;
  // A visible top-level window that only moved needs no painting, while a child is redrawn in full
  // after any change that gets here.
  if (!was_visible || w->parent || sized) {
    bool redraw_all = !was_visible || w->parent;
    UINT cs = w->cls ? w->cls->style : 0;
    // Class styles that tie the drawing to the width or height turn a partial repaint into a full
    // one.
    if ((cs & CS_HREDRAW) && width(old_rect) != width(w->rect)) redraw_all = true;
    if ((cs & CS_VREDRAW) && height(old_rect) != height(w->rect)) redraw_all = true;
    if (redraw_all) {
      invalidate_all(hwnd, true, Children::All, true);
    } else {
      // A resized top-level keeps its pixels: only what grew needs painting.
      Window* ww = get(hwnd);
      ww->ncpaint = true;
      RECT c{0, 0, width(ww->client), height(ww->client)};
      // Growth is measured on the window rectangle and painted as strips at the client's right and
      // bottom. From 200 to 230 wide with a client now 222 wide, dw is 30 and the strip covers x
      // 192 to 222.
      int ow = width(old_rect), oh = height(old_rect);
      int dw = width(ww->rect) - ow, dh = height(ww->rect) - oh;
      if (dw > 0) {
        RECT r{std::max<LONG>(0, c.right - dw), 0, c.right, c.bottom};
        invalidate(hwnd, &r, true, Children::All);
      }
      if (dh > 0) {
        RECT r{0, std::max<LONG>(0, c.bottom - dh), c.right, c.bottom};
        invalidate(hwnd, &r, true, Children::All);
      }
    }
  }
}

}  // namespace

// The core of SetWindowPos; `state_changed` forces WM_SIZE for show-state changes.
BOOL set_window_pos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags,
                    bool state_changed) {
  // Every send below can destroy the window, so w is fetched again after each one and a null ends
  // the work.
  Window* w = checked(hwnd);
  if (!w) return FALSE;
  if (hwnd == desktop()) return FALSE;
  // Checked before any message goes out, so a refused call leaves the window untouched. With
  // SWP_NOZORDER the handle is ignored and may be anything.
  if (!(flags & SWP_NOZORDER) && after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST &&
      after != HWND_NOTOPMOST) {
    // Insert-after must name a sibling.
    Window* a = checked(after);
    if (!a) return FALSE;
    auto& sib = siblings_of(w);
    if (a == w || std::find(sib.begin(), sib.end(), after) == sib.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // The WM_WINDOWPOSCHANGING handler edits this copy. Ignored coordinates are filled from the
  // current rectangle, so it sees real values and the later steps need no special case.
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  if (flags & SWP_NOMOVE) {
    wp.x = w->rect.left;
    wp.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = width(w->rect);
    wp.cy = height(w->rect);
  }
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  bool show = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
  bool hide = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
  if (!(flags & SWP_NOSENDCHANGING)) {
    send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    w = get(hwnd);
    if (!w) return FALSE;
  }
  // The old geometry is taken after WM_WINDOWPOSCHANGING, because a handler may itself have moved
  // the window.
  RECT old_rect = w->rect;
  RECT old_client = w->client;
  bool was_visible = (w->style & WS_VISIBLE) != 0;
  RECT new_rect = window_rect(wp.x, wp.y, wp.cx, wp.cy);
  bool moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
  bool sized = width(new_rect) != width(old_rect) || height(new_rect) != height(old_rect);
  w->rect = new_rect;
  // On entry the first rectangle is the proposed window rectangle; on return it holds the client
  // rectangle that the window chose. The others carry the old window and old client for the
  // handler's use.
  if (sized || moved || (flags & SWP_FRAMECHANGED) || state_changed) {
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = new_rect;
    p.rgrc[1] = old_rect;
    p.rgrc[2] = old_client;
    p.lppos = &wp;
    send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    w = get(hwnd);
    if (!w) return FALSE;
    w->client = p.rgrc[0];
    if (flags & SWP_FRAMECHANGED) w->ncpaint = true;
  }
  // Uses the insert-after handle from the edited structure, so the window's own handler has the
  // last word on its place.
  if (!(flags & SWP_NOZORDER)) place_in_zorder(w, wp.hwndInsertAfter);
  if (show) w->style |= WS_VISIBLE;
  if (hide) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  // The backing surface follows the window's size, so a pure move leaves it alone.
  if (w->surface && sized) {
    SIZE sz = surface_size(w->rect);
    gdi::surface_resize(w->surface.get(), sz.cx, sz.cy, GetSysColor(COLOR_WINDOW));
  }
  gdi::geometry_changed();
  if (!(flags & SWP_NOREDRAW) && (moved || sized || show || hide || (flags & SWP_FRAMECHANGED)))
    repaint_after_change(w, old_rect, was_visible, sized);
  w = get(hwnd);
  if (!w) return FALSE;
  if (hide) {
    // The visible bit is already off here, so the handlers run by these focus changes see the
    // window as hidden.
    if (is_descendant(hwnd, focus())) {
      // Hiding the window that holds the focus moves it away.
      HWND root = root_of(hwnd);
      if (w->parent && root != hwnd) SetFocus(w->parent);
      if (is_descendant(hwnd, focus())) SetFocus(nullptr);  // the parent could not take it
    }
    w = get(hwnd);
    if (!w) return FALSE;
    // Only hiding the active top-level window passes the activation on.
    if (!w->parent && active() == hwnd) activate_other(hwnd);
  }
  w = get(hwnd);
  if (!w) return FALSE;
  UINT changed = wp.flags;
  // These flags describe what happened to the client area, not what was asked for. A show-state
  // change withholds the size flag even at equal size.
  if (width(w->client) == width(old_client) && height(w->client) == height(old_client) && !state_changed)
    changed |= kSwpNoClientSize;
  if (w->client.left == old_client.left && w->client.top == old_client.top) changed |= kSwpNoClientMove;
  // Reports the final rectangle read back from the window, not the requested one.
  WINDOWPOS done{hwnd, wp.hwndInsertAfter, w->rect.left, w->rect.top, width(w->rect), height(w->rect), changed};
  send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  w = get(hwnd);
  // The change had been carried out before the window went, so this counts as success, unlike the
  // earlier exits.
  if (!w) return TRUE;
  // Activation comes last, when position, visibility and painting are settled. Children, hidden
  // windows and disabled windows are not activated.
  if (!w->parent && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !hide &&
      !(w->style & WS_DISABLED) && active() != hwnd)
    set_active(hwnd, false);
  return TRUE;
}

namespace {

// Sends WM_GETMINMAXINFO through query_minmax, so the window may be gone on return; callers fetch
// it again.
RECT maximized_rect(Window* w) {
  MINMAXINFO mmi = query_minmax(w->hwnd);
  return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
              mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

// A minimised child sits at the bottom left of its parent's client area; a top-level window is
// parked far off the screen.
RECT minimized_rect(Window* w) {
  int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
  if (w->parent) {
    Window* p = get(w->parent);
    return RECT{0, height(p->client) - cy, cx, height(p->client)};
  }
  return RECT{-32000, -32000, -32000 + cx, -32000 + cy};
}

}  // namespace

}  // namespace user

using user::get;
using user::Window;

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  return user::set_window_pos(hwnd, after, x, y, cx, cy, flags, false);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, w, h,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is not passed, so a visible, enabled top-level window also becomes active.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Turns the command into a target state and an activate flag, computes the rectangle for that
// state, and leaves the rest to set_window_pos. The result is the earlier visibility, not success.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = user::checked(hwnd);
  if (!w) return FALSE;
  if (w->foreign) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool was_visible = (w->style & WS_VISIBLE) != 0;
  bool top = !w->parent;
  // Starts from changing neither place, size nor order; the steps below lift a restriction only
  // where the command needs it.
  UINT swp = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  bool activate = false;
  enum { kKeep, kMin, kMax, kRestore } target = kKeep;
  switch (cmd) {
    case SW_HIDE:
      if (!was_visible) return FALSE;
      user::send(hwnd, WM_SHOWWINDOW, FALSE, 0);
      user::set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE, false);
      return TRUE;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      target = kMin;
      break;
    case SW_SHOWMINIMIZED:
      target = kMin;
      activate = true;
      break;
    case SW_SHOWMAXIMIZED:
      target = kMax;
      activate = true;
      break;
    // Shows the window as it stands: no state change and no activation, unlike SW_SHOWNOACTIVATE,
    // which also restores.
    case SW_SHOWNA:
      break;
    case SW_SHOW:
      activate = true;
      break;
    case SW_SHOWNOACTIVATE:
      target = kRestore;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      target = kRestore;
      activate = true;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  bool state_changed = false;
  RECT r = w->rect;
  bool minimized = (w->style & WS_MINIMIZE) != 0, maximized = (w->style & WS_MAXIMIZE) != 0;
  if (target == kMin && !minimized) {
    // Only a window in its normal state may write the normal rectangle. A maximised one keeps the
    // value saved earlier, otherwise restoring would return to the maximised size.
    if (!maximized) w->normal = w->rect;
    // Remembers what lies beneath the minimised state, so that a later restore can go back to
    // maximised.
    w->restore_maximized = maximized;
    w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
    r = user::minimized_rect(w);
    state_changed = true;
  } else if (target == kMax && !maximized) {
    if (!minimized) w->normal = w->rect;
    w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
    r = user::maximized_rect(w);
    w = get(hwnd);
    if (!w) return FALSE;
    state_changed = true;
  } else if (target == kRestore && (minimized || maximized)) {
    // Restoring a window that was minimised from maximised returns to maximised first; a second
    // restore then reaches the normal rectangle.
    if (minimized && w->restore_maximized) {
      w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
      r = user::maximized_rect(w);
      w = get(hwnd);
      if (!w) return FALSE;
    } else {
      w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
      w->restore_maximized = false;
      r = w->normal;
    }
    state_changed = true;
  }
  if (!was_visible) {
    // WM_SHOWWINDOW marks a change of visibility, so a window that is already visible does not get
    // it.
    user::send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    w = get(hwnd);
    if (!w) return FALSE;
  }
  if (state_changed) swp &= ~static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE);
  // The frame must be recalculated for the new state, and the rectangle is already decided, so the
  // window is not asked through WM_WINDOWPOSCHANGING.
  if (state_changed) swp |= SWP_FRAMECHANGED | SWP_NOSENDCHANGING;
  swp |= SWP_SHOWWINDOW;
  if (!activate || !top) swp |= SWP_NOACTIVATE;
  // Dropping SWP_NOZORDER is what raises the window, since HWND_TOP is passed below.
  if (activate && top) swp &= ~static_cast<UINT>(SWP_NOZORDER);
  user::set_window_pos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, swp, state_changed);
  w = get(hwnd);
  // set_window_pos normally activates already; this covers the case where the window is still not
  // active after its handlers ran.
  if (w && top && activate && !(w->style & WS_DISABLED) && user::active() != hwnd) user::set_active(hwnd, false);
  // Minimising without activation must not leave the minimised window active.
  if (w && top && target == kMin && !activate && user::active() == hwnd) user::activate_other(hwnd);
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = get(hwnd);
  return w && user::visible_chain(w) ? TRUE : FALSE;
}
BOOL IsIconic(HWND hwnd) {
  Window* w = get(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) {
  Window* w = get(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}
// ShowWindow returns the earlier visibility, which says nothing about success, so the result is
// whether the window still exists.
BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE), IsWindow(hwnd); }
BOOL OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_RESTORE), IsWindow(hwnd); }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  Window* w = user::checked(hwnd);
  if (!w || !wp) return FALSE;
  wp->flags = w->restore_maximized ? WPF_RESTORETOMAXIMIZED : 0;
  wp->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  wp->ptMinPosition = {-1, -1};
  wp->ptMaxPosition = {-1, -1};
  // A minimised or maximised window reports its saved rectangle; a normal one reports its present
  // rectangle, since the saved one may be out of date.
  wp->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  Window* w = user::checked(hwnd);
  if (!w || !wp) return FALSE;
  const RECT& n = wp->rcNormalPosition;
  // Widened before subtracting, because a right edge near the largest LONG and a negative left
  // edge would overflow 32 bits.
  w->normal = user::window_rect(n.left, n.top, (long long)n.right - n.left, (long long)n.bottom - n.top);
  // A minimised or maximised window is not moved now; the stored rectangle takes effect when it is
  // restored.
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
    MoveWindow(hwnd, w->normal.left, w->normal.top, w->normal.right - w->normal.left,
               w->normal.bottom - w->normal.top, TRUE);
  if (!IsWindow(hwnd)) return FALSE;
  ShowWindow(hwnd, static_cast<int>(wp->showCmd));
  return TRUE;
}

// Returns whether the window was disabled before the call, so FALSE does not by itself mean
// failure. WM_ENABLE is sent only when the state changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = user::checked(hwnd);
  if (!w) return FALSE;
  bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable && was_disabled) {
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
    user::send(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !was_disabled) {
    w->style |= WS_DISABLED;
    // The style bit is already set, so SetFocus would refuse to hand the focus back. Focus and
    // capture are given up before WM_ENABLE, and only if this very window holds them.
    if (user::focus() == hwnd) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (get(hwnd)) user::send(hwnd, WM_ENABLE, FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = get(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rc) {
  Window* w = user::checked(hwnd);
  if (!w || !rc) return FALSE;
  *rc = user::screen_rect(w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rc) {
  Window* w = user::checked(hwnd);
  if (!w || !rc) return FALSE;
  *rc = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  Window* w = user::checked(hwnd);
  if (!w || !pt) return FALSE;
  RECT c = user::screen_client(w);
  pt->x = user::offset_coord(pt->x, c.left);
  pt->y = user::offset_coord(pt->y, c.top);
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  Window* w = user::checked(hwnd);
  if (!w || !pt) return FALSE;
  RECT c = user::screen_client(w);
  // Widened before negating, since the smallest LONG has no positive counterpart in 32 bits.
  pt->x = user::offset_coord(pt->x, -(long long)c.left);
  pt->y = user::offset_coord(pt->y, -(long long)c.top);
  return TRUE;
}

// A null handle or the desktop stands for screen coordinates, with the origin at 0, 0.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  POINT o1{0, 0}, o2{0, 0};
  if (from && from != user::desktop()) {
    Window* w = user::checked(from);
    if (!w) return 0;
    RECT c = user::screen_client(w);
    o1 = {c.left, c.top};
  }
  if (to && to != user::desktop()) {
    Window* w = user::checked(to);
    if (!w) return 0;
    RECT c = user::screen_client(w);
    o2 = {c.left, c.top};
  }
  // One offset serves all the points. From a client origin of 100, 50 to one of 30, 20, dx is 70
  // and dy is 30, so the point 0, 0 becomes 70, 30.
  LONG dx = o1.x - o2.x, dy = o1.y - o2.y;
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].x = user::offset_coord(pts[i].x, dx);
    pts[i].y = user::offset_coord(pts[i].y, dy);
  }
  // Zero is also the proper result for two equal origins, so the last error is cleared to let
  // callers tell that from a failure.
  SetLastError(0);
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL AdjustWindowRectEx(LPRECT rc, DWORD style, BOOL menu, DWORD exstyle) {
  if (!rc) return FALSE;
  // Measures the borders on a sample rectangle large enough not to collapse. If the client came
  // out as 4, 24, 996, 996, the result grows by 4 left, 24 up, 4 right and 4 down. Scroll bars are
  // masked out and do not count.
  RECT probe{0, 0, 1000, 1000};
  RECT c = user::nc_client_rect(probe, style & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL), exstyle,
                                menu != FALSE, false);
  rc->left -= c.left;
  rc->top -= c.top;
  rc->right += probe.right - c.right;
  rc->bottom += probe.bottom - c.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rc, DWORD style, BOOL menu) { return AdjustWindowRectEx(rc, style, menu, 0); }

namespace user {
// The deepest visible, enabled window under a screen point, searching below `start` (the list of
// top-level windows when null). Disabled children are skipped, so their parent gets the point.
HWND window_at(POINT pt, bool skip_disabled_children) {
  for (HWND t : top_levels()) {
    Window* w = get(t);
    if (!w || !(w->style & WS_VISIBLE) || w->foreign) continue;
    // The list is in z-order, so the first visible window containing the point hides those below
    // it, and the search never falls through to the next.
    if (!PtInRect(&w->rect, pt)) continue;
    HWND found = t;
    for (;;) {
      Window* f = get(found);
      RECT c = screen_client(f);
      // A point on the frame belongs to the window itself; children are considered only inside the
      // client area that clips them.
      if (!PtInRect(&c, pt)) break;
      HWND next = nullptr;
      for (HWND ch : f->children) {
        Window* cw = get(ch);
        if (!(cw->style & WS_VISIBLE)) continue;
        if (skip_disabled_children && (cw->style & WS_DISABLED)) continue;
        RECT r = screen_rect(cw);
        if (PtInRect(&r, pt)) {
          next = ch;
          break;
        }
      }
      if (!next) break;
      found = next;
    }
    return found;
  }
  return nullptr;
}
}  // namespace user

HWND WindowFromPoint(POINT pt) {
  HWND h = user::window_at(pt, true);
  // A point over no window belongs to the desktop, so callers do not get null from a miss.
  return h ? h : user::desktop();
}

// The point is in the parent's client coordinates. Only direct children are tried, and hidden or
// disabled ones count, unlike in window_at.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* w = user::checked(parent);
  if (!w) return nullptr;
  RECT c{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (!PtInRect(&c, pt)) return nullptr;
  for (HWND ch : w->children) {
    Window* cw = get(ch);
    if (PtInRect(&cw->rect, pt)) return ch;
  }
  return parent;
}
