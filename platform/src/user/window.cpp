// Windows: creation and destruction (with their message sequences), the tree of parents, owners
// and z-order, window longs, text and properties, and the lookup helpers the other USER sources
// share.
#include "user/window.h"

#include <win32/kernel.h>

#include "user/classes.h"
#include "user/metrics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <strings.h>
#include <unordered_map>

namespace user {
namespace {

// The map owns the Window objects and is keyed by handle value. The vectors and the parent and
// owner fields hold bare handles, so they are resolved through get before use. The desktop is
// registered in the map by desktop() without being linked into the top-level order.
struct Windows {
  std::unordered_map<uint32_t, std::unique_ptr<Window>> all;
  std::vector<HWND> top;  // top-level z-order, top first
  HWND desktop = nullptr;
  DWORD created = 0;
  // Counts default-positioned overlapped windows, so that each one is placed a step away from the
  // last.
  int cascade = 0;
};
Windows& windows() {
  static Windows w;
  return w;
}

LRESULT CALLBACK desktop_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Must run while w->parent still names the list the window is in, so before the parent field
// changes or the Window is freed. A handle that is in no list is left alone.
void unlink(Window* w) {
  auto& sib = siblings_of(w);
  sib.erase(std::remove(sib.begin(), sib.end(), w->hwnd), sib.end());
}

// New children go to the bottom of their siblings (so creation order is tab order); new
// top-level windows go to the top, below any topmost window unless they are topmost too.
void link(Window* w) {
  if (w->parent) {
    get(w->parent)->children.push_back(w->hwnd);
    return;
  }
  auto& top = windows().top;
  auto it = top.begin();
  // With two topmost windows in front, [T1, T2, A] becomes [T1, T2, B, A] for an ordinary B. A
  // topmost window skips the loop and goes to the very front.
  if (!(w->exstyle & WS_EX_TOPMOST))
    while (it != top.end() && (get(*it)->exstyle & WS_EX_TOPMOST)) ++it;
  top.insert(it, w->hwnd);
}

// Releases a window without sending messages. A handle that is already gone is ignored, so it may
// follow a WM_NCDESTROY handler that destroyed the window itself.
void free_window(HWND hwnd) {
  Window* w = get(hwnd);
  if (!w) return;
  destroy_window_menus(w);
  if (w->own_dc) gdi::window_dc_destroy(w->own_dc);
  // The pointer is released first, so that the smart pointer does not destroy the surface a second
  // time when the Window is erased.
  if (w->surface) gdi::surface_destroy(w->surface.release());
  w->cls->windows--;
  // Needs a live parent to find the siblings list, which is why a subtree is freed from the leaves
  // up.
  unlink(w);
  uint32_t v = plat::handle_value(hwnd);
  plat::handle_free(v, plat::HandleKind::Window);
  // The erase deletes the Window, so w dangles from here on.
  windows().all.erase(v);
}

// Sends WM_DESTROY from the top down: a window hears it before its children, while the whole
// subtree still exists.
void send_destroy(HWND hwnd) {
  send(hwnd, WM_DESTROY, 0, 0);
  Window* w = get(hwnd);
  if (!w) return;
  // Walks a copy, because a handler may create or destroy children and change the real list. The
  // handle test skips those that went meanwhile.
  for (HWND c : std::vector<HWND>(w->children))
    if (get(c)) send_destroy(c);
}

// Works from the bottom up, in contrast to send_destroy: children are freed before their parent
// gets its WM_NCDESTROY.
void send_ncdestroy(HWND hwnd) {
  Window* w = get(hwnd);
  if (!w) return;
  for (HWND c : std::vector<HWND>(w->children)) send_ncdestroy(c);
  // Timers, posted messages and input state go before the final message, so nothing pending refers
  // to the handle when it is freed.
  kill_window_timers(hwnd);
  drop_posted_for(hwnd);
  window_gone(hwnd);
  send(hwnd, WM_NCDESTROY, 0, 0);
  free_window(hwnd);
}

// Climbs the parent chain with the same message. An ancestor that has WS_EX_NOPARENTNOTIFY or no
// parent still receives it, but the climb ends there.
void parent_notify(Window* w, UINT event) {
  if (!w->parent || (w->exstyle & WS_EX_NOPARENTNOTIFY)) return;
  // The event takes the low word and the low 16 bits of the control id the high word.
  WPARAM wp = MAKEWPARAM(event, w->id);
  LPARAM lp = reinterpret_cast<LPARAM>(w->hwnd);
  HWND p = w->parent;
  while (Window* pw = get(p)) {
    send(p, WM_PARENTNOTIFY, wp, lp);
    // The handler may have destroyed the ancestor, so it is looked up again before its parent is
    // read.
    pw = get(p);
    if (!pw || !pw->parent || (pw->exstyle & WS_EX_NOPARENTNOTIFY)) break;
    p = pw->parent;
  }
}

}  // namespace

Window* get(HWND hwnd) { return plat::handle_get<Window>(hwnd, plat::HandleKind::Window); }

SIZE surface_size(const RECT& window) {
  // The extent is computed in 64 bits so that distant edges cannot overflow. On a screen 1920
  // wide, a window 3000 wide keeps 1920 and an inverted rectangle keeps 0. The inner max stops the
  // upper bound from falling below the lower one, which clamp requires.
  auto keep = [](long long extent, int limit) {
    return static_cast<LONG>(std::clamp<long long>(extent, 0, std::max(limit, 0)));
  };
  return SIZE{keep((long long)window.right - window.left, screen().width),
              keep((long long)window.bottom - window.top, screen().height)};
}

Window* checked(HWND hwnd) {
  Window* w = get(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

namespace {
// A window of "another thread" with a plain default procedure (the desktop, test windows).
HWND make_foreign(WindowClass& cls, const char* name, DWORD style, RECT rc) {
  cls.name = name;
  cls.proc = desktop_proc;
  auto w = std::make_unique<Window>();
  // Only the address is stored, so the class must outlive the window. Both callers pass a
  // function-local static.
  w->cls = &cls;
  cls.windows++;
  w->proc = desktop_proc;
  w->style = style;
  w->foreign = true;
  w->rect = w->client = rc;
  // The handle table gets the raw address. Moving the unique_ptr into the map below transfers
  // ownership but leaves the Window where it is, so that address stays valid.
  uint32_t h = plat::handle_alloc(plat::HandleKind::Window, w.get());
  w->hwnd = plat::handle_cast<HWND>(h);
  HWND hwnd = w->hwnd;
  windows().all[h] = std::move(w);
  return hwnd;
}
}  // namespace

HWND desktop() {
  Windows& ws = windows();
  RECT full{0, 0, screen().width, screen().height};
  // Created on first use, and again if the stored handle no longer resolves.
  if (!get(ws.desktop)) {
    static WindowClass desktop_class;
    ws.desktop = make_foreign(desktop_class, "#32769", WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, full);
  }
  Window* d = get(ws.desktop);
  // Refreshed on each call, so the desktop follows a change of screen size.
  d->rect = d->client = full;
  return ws.desktop;
}

std::vector<HWND>& top_levels() { return windows().top; }

// Returns the live list, not a copy. Code that sends messages or runs callbacks while iterating
// should copy it first. A non-null parent must still resolve.
std::vector<HWND>& siblings_of(const Window* w) {
  if (w->parent) return get(w->parent)->children;
  return windows().top;
}

// Gives null when the handle, or a parent on the way up, does not resolve.
HWND root_of(HWND hwnd) {
  Window* w = get(hwnd);
  while (w && w->parent) {
    hwnd = w->parent;
    w = get(hwnd);
  }
  return w ? hwnd : nullptr;
}

// A window counts as its own descendant here. IsChild rules that case out itself, while SetParent
// relies on it to refuse a window as its own parent.
bool is_descendant(HWND ancestor, HWND hwnd) {
  for (Window* w = get(hwnd); w; w = get(w->parent)) {
    if (w->hwnd == ancestor) return true;
    if (!w->parent) break;
  }
  return false;
}

// A null window or a broken parent chain counts as not visible; only reaching a parentless window
// with each style bit set gives true.
bool visible_chain(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
    w = get(w->parent);
  }
  return false;
}

bool enabled_chain(const Window* w) {
  while (w) {
    if (w->style & WS_DISABLED) return false;
    if (!w->parent) return true;
    w = get(w->parent);
  }
  return false;
}

RECT window_rect(long long x, long long y, long long cx, long long cy) {
  const auto at = [](long long v) { return std::clamp<long long>(v, -kCoordLimit, kCoordLimit); };
  const auto extent = [](long long v) { return std::clamp<long long>(v, 0, kCoordLimit); };
  // Position and size are clamped before they are added, so the far edge is at most 2^27 + 2^27 =
  // 2^28 and fits a LONG. A position of 200,000,000 becomes 134,217,728, and a negative size
  // becomes 0.
  x = at(x), y = at(y), cx = extent(cx), cy = extent(cy);
  return RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + cx), static_cast<LONG>(y + cy)};
}

LONG offset_coord(LONG v, long long by) {
  // The sum is made in 64 bits and then saturated: 2,147,483,647 moved by 10 stays at
  // 2,147,483,647 instead of wrapping to a negative value.
  return static_cast<LONG>(std::clamp<long long>(v + by, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

POINT parent_origin(const Window* w) {
  long long x = 0, y = 0;
  // Each client origin is relative to the next window up, so the origins add. With a top-level
  // client at (100, 130) and a child client at (10, 20) inside it, a grandchild's parent origin is
  // (110, 150).
  for (Window* a = get(w->parent); a; a = get(a->parent)) {
    x = std::clamp<long long>(x + a->client.left, -kCoordLimit, kCoordLimit);
    y = std::clamp<long long>(y + a->client.top, -kCoordLimit, kCoordLimit);
    if (!a->parent) break;
  }
  return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

RECT screen_rect(const Window* w) {
  POINT o = parent_origin(w);
  RECT r = w->rect;
  OffsetRect(&r, o.x, o.y);
  return r;
}

RECT screen_client(const Window* w) {
  POINT o = parent_origin(w);
  RECT r = w->client;
  OffsetRect(&r, o.x, o.y);
  return r;
}

DWORD thread_id() { return GetCurrentThreadId(); }
// An id that differs from the current thread's, which is enough for callers comparing the two.
DWORD foreign_thread_id() { return GetCurrentThreadId() + 1; }

void reset_windows() {
  Windows& ws = windows();
  // Top-level windows first (their owned windows and children go with them).
  for (int guard = 0; guard < 100000 && !ws.top.empty(); ++guard) {
    HWND h = ws.top.front();
    Window* w = get(h);
    // DestroyWindow refuses foreign windows, so they are freed directly. Without this the same
    // window would stay at the front of the list.
    if (w && w->foreign) {
      free_window(h);
      continue;
    }
    // Forces the window out when DestroyWindow fails and leaves it alive. The bound on the loop
    // ends it even if handlers keep creating windows.
    if (!DestroyWindow(h) && get(h)) free_window(h);
  }
  // Whatever is still registered is dropped without messages. The desktop stays, so its handle
  // survives a reset.
  for (auto it = ws.all.begin(); it != ws.all.end();) {
    if (it->second->hwnd == ws.desktop) {
      ++it;
      continue;
    }
    plat::handle_free(it->first, plat::HandleKind::Window);
    it = ws.all.erase(it);
  }
  ws.top.clear();
  ws.cascade = 0;
}

HWND create_foreign_window(RECT rc) {
  static WindowClass foreign_class;
  HWND hwnd = make_foreign(foreign_class, "ForeignWindow", WS_POPUP | WS_VISIBLE, rc);
  // Unlike the desktop, this window joins the top-level order, so enumeration and z-order code see
  // it.
  link(get(hwnd));
  return hwnd;
}

std::vector<HWND> all_windows_in_order() {
  std::vector<HWND> out;
  std::function<void(HWND)> walk = [&](HWND h) {
    out.push_back(h);
    if (Window* w = get(h))
      for (HWND c : w->children) walk(c);
  };
  for (HWND t : windows().top) walk(t);
  return out;
}

// Leaves the desktop out of the count when it exists, since it is registered in the same map.
int live_windows() { return static_cast<int>(windows().all.size()) - (get(windows().desktop) ? 1 : 0); }

}  // namespace user

using user::get;
using user::Window;

HWND CreateWindowExA(DWORD exstyle, LPCSTR cls_name, LPCSTR name, DWORD style, int x, int y,
                     int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
  // Must come before the lookup, so that the predefined classes can be found even by the first
  // window created.
  user::ensure_system_classes();
  user::WindowClass* cls = user::find_class(cls_name);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A message-only parent is treated as no parent, so the window joins the ordinary top-level
  // list.
  if (parent == HWND_MESSAGE) parent = nullptr;
  Window* pw = nullptr;
  if (parent) {
    pw = user::checked(parent);
    if (!pw) return nullptr;
    // The desktop as parent means the same as none: top-level windows are stored with a null
    // parent.
    if (parent == user::desktop()) {
      parent = nullptr;
      pw = nullptr;
    }
  }
  if ((style & WS_CHILD) && !pw) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->instance = inst;
  w->exstyle = exstyle;
  // The menu argument has two meanings: the control id for a child, the menu bar for other
  // windows.
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = reinterpret_cast<UINT_PTR>(menu);
  } else {
    // An owner is always a top-level window, so a child passed here is replaced by its root.
    w->owner = parent ? user::root_of(parent) : nullptr;
    w->menu = menu;
    // Changes the local style as well, so the creation messages report the added bits too.
    if (!(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  }
  if (style & (WS_DLGFRAME | WS_THICKFRAME)) w->exstyle |= WS_EX_WINDOWEDGE;
  bool show = (style & WS_VISIBLE) != 0;
  bool maximize = (style & WS_MAXIMIZE) != 0;
  bool minimize = (style & WS_MINIMIZE) != 0;
  // These bits are held back until ShowWindow at the end, so handlers that run during creation see
  // a hidden, normal window.
  w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  // Zero-filled, and sized from the class at creation. Later index checks compare against this
  // size.
  w->extra.assign(static_cast<size_t>(cls->wnd_extra), 0);
  w->created_order = ++user::windows().created;

  // Default position and size.
  bool overlapped = !(style & (WS_CHILD | WS_POPUP));
  const user::Screen& scr = user::screen();
  // A default x decides y as well, and the y argument is ignored. The cascade moves 26 pixels
  // right and down per window and wraps after eight: the fourth window gets k = 3, an offset of
  // 78.
  if (x == CW_USEDEFAULT) {
    if (overlapped) {
      int k = user::windows().cascade++ % 8;
      x = scr.work.left + 26 * k;
      y = scr.work.top + 26 * k;
    } else {
      x = y = 0;
    }
  }
  // As with x, a default width decides the height too. A work area 1920 wide gives a window 1440
  // wide.
  if (cx == CW_USEDEFAULT) {
    if (overlapped) {
      cx = (scr.work.right - scr.work.left) * 3 / 4;
      cy = (scr.work.bottom - scr.work.top) * 3 / 4;
    } else {
      cx = cy = 0;
    }
  }
  // A default y or height beside an explicit x or width has no partner to follow and becomes 0.
  if (y == CW_USEDEFAULT) y = 0;
  if (cy == CW_USEDEFAULT) cy = 0;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;

  uint32_t h = plat::handle_alloc(plat::HandleKind::Window, w.get());
  // Nothing has been counted or linked yet, so on failure the unique_ptr alone cleans up.
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HWND hwnd = plat::handle_cast<HWND>(h);
  w->hwnd = hwnd;
  Window* raw = w.get();
  user::windows().all[h] = std::move(w);
  cls->windows++;
  user::link(raw);
  raw->rect = user::window_rect(x, y, cx, cy);
  raw->client = raw->rect;

  // Minimum and maximum tracking size, for windows that can be sized by the user.
  if (!(raw->style & WS_CHILD)) {
    // Asks for the limits through the window's own procedure, ahead of WM_NCCREATE. As after each
    // message below, the pointer is fetched again because a handler may have destroyed the window.
    MINMAXINFO mmi = user::query_minmax(hwnd);
    raw = get(hwnd);
    if (!raw) return nullptr;
    // A popup without a sizing frame is asked for its limits but keeps the size it requested.
    if ((raw->style & WS_THICKFRAME) || overlapped) {
      user::clamp_to_track(mmi, &cx, &cy);
      raw->rect = user::window_rect(x, y, cx, cy);
      raw->client = raw->rect;
    }
  }
  raw->normal = raw->rect;

  // The same structure serves WM_NCCREATE and WM_CREATE. It carries the final rectangle after
  // clamping, and the style with the show bits that were removed from the window itself.
  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = raw->rect.left;
  cs.y = raw->rect.top;
  cs.cx = raw->rect.right - raw->rect.left;
  cs.cy = raw->rect.bottom - raw->rect.top;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = name;
  cs.lpszClass = cls_name;
  cs.dwExStyle = exstyle;
  // A refusal here ends creation before WM_CREATE, so the window gets WM_NCDESTROY without a
  // WM_DESTROY.
  if (!user::send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (get(hwnd)) {
      user::send_ncdestroy(hwnd);
    }
    return nullptr;
  }
  raw = get(hwnd);
  if (!raw) return nullptr;
  // The message takes the window rectangle in and hands the client rectangle back in the same
  // variable. A local copy is passed, so a handler that destroys the window does not leave the
  // message pointing into freed memory.
  RECT rc = raw->rect;
  user::send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
  raw = get(hwnd);
  if (!raw) return nullptr;
  raw->client = rc;
  // Only top-level windows have a surface. It is made before WM_CREATE, so it exists by the time
  // that handler runs.
  if (!raw->parent) {
    SIZE sz = user::surface_size(raw->rect);
    raw->surface.reset(gdi::surface_create(sz.cx, sz.cy, GetSysColor(COLOR_WINDOW)));
  }
  // By now WM_NCCREATE has succeeded, so a refusal goes through the full DestroyWindow sequence.
  if (user::send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (get(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  }
  raw = get(hwnd);
  if (!raw) return nullptr;
  raw->created = true;
  user::send(hwnd, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(raw->client.right - raw->client.left, raw->client.bottom - raw->client.top));
  raw = get(hwnd);
  if (!raw) return nullptr;
  user::send(hwnd, WM_MOVE, 0, MAKELPARAM(raw->client.left, raw->client.top));
  raw = get(hwnd);
  if (!raw) return nullptr;
  user::parent_notify(raw, WM_CREATE);
  if (!get(hwnd)) return nullptr;
  if (show) {
    // Minimized is tested last and wins when both bits are given.
    int cmd = SW_SHOW;
    if (maximize) cmd = SW_SHOWMAXIMIZED;
    if (minimize) cmd = SW_SHOWMINIMIZED;
    ShowWindow(hwnd, cmd);
  } else if (maximize || minimize) {
    // Taking the maximized or minimized state can make the window visible, so it is hidden again
    // when the caller did not ask for WS_VISIBLE.
    ShowWindow(hwnd, maximize ? SW_MAXIMIZE : SW_MINIMIZE);
    if (Window* again = get(hwnd)) {
      if (again->style & WS_VISIBLE) ShowWindow(hwnd, SW_HIDE);
    }
  }
  gdi::geometry_changed();
  return get(hwnd) ? hwnd : nullptr;
}

// Hides the window, destroys the windows it owns, tells the parents, gives up focus and
// activation, then sends the two destruction messages through the subtree. The handle is checked
// again between steps, since handlers may finish the job early; that counts as success.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = user::checked(hwnd);
  if (!w) return FALSE;
  if (w->foreign) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A nested call, for instance from a WM_DESTROY handler, reports success and leaves the work to
  // the call already running.
  if (w->destroying) return TRUE;
  w->destroying = true;
  if (w->style & WS_VISIBLE) {
    // A top-level window is hidden with flags that keep its position, size, z-order and the
    // current activation unchanged.
    if (w->parent)
      ShowWindow(hwnd, SW_HIDE);
    else
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
  if (!get(hwnd)) return TRUE;
  // Owned windows go first.
  if (!get(hwnd)->parent) {
    // Iterates over a copy because each recursive call removes entries from the real list. Windows
    // already being destroyed are left to their own call.
    for (HWND t : std::vector<HWND>(user::top_levels())) {
      Window* o = get(t);
      if (o && o->owner == hwnd && !o->destroying) DestroyWindow(t);
    }
  }
  w = get(hwnd);
  if (!w) return TRUE;
  user::parent_notify(w, WM_DESTROY);
  if (!get(hwnd)) return TRUE;
  // Focus, capture and activation move away while the window still exists, before its procedure
  // hears WM_DESTROY.
  user::window_gone(hwnd);
  if (user::active() == hwnd) user::activate_other(hwnd);
  // Two full passes: the whole subtree hears WM_DESTROY before any of it is freed by the second
  // pass.
  user::send_destroy(hwnd);
  user::send_ncdestroy(hwnd);
  // Windows owned by a destroyed window lose their owner.
  for (HWND t : user::top_levels())
    if (Window* o = get(t); o && o->owner == hwnd) o->owner = nullptr;
  gdi::geometry_changed();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return get(hwnd) != nullptr; }

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = get(hwnd);
  if (!w || !get(parent) || parent == hwnd) return FALSE;
  return user::is_descendant(parent, hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
  Window* w = user::checked(hwnd);
  if (!w) return nullptr;
  // The style decides, not the fields alone: a child gives its parent, a popup its owner, and an
  // overlapped window gives null even when it has an owner.
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND parent) {
  Window* w = user::checked(hwnd);
  if (!w) return nullptr;
  if (parent && !user::checked(parent)) return nullptr;
  if (parent == user::desktop()) parent = nullptr;
  // Refuses the window itself or one of its descendants as the new parent, which would close the
  // parent chain into a loop and make the upward walks endless.
  if (parent && user::is_descendant(hwnd, parent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A top-level window reports the desktop as its old parent, so null is left to mean failure.
  HWND old = w->parent ? w->parent : user::desktop();
  bool visible = (w->style & WS_VISIBLE) != 0;
  // Hidden while it changes lists and shown again afterwards without being activated. The style
  // bits, WS_CHILD included, are otherwise left as they were.
  if (visible) ShowWindow(hwnd, SW_HIDE);
  w = get(hwnd);
  if (!w) return nullptr;
  // Removed through the old parent and added through the new one, so the parent field has to
  // change between the two calls.
  user::unlink(w);
  w->parent = parent;
  // A parent and an owner exclude each other, and only top-level windows carry a surface. One is
  // created on becoming top-level and destroyed on becoming a child.
  if (parent) {
    w->owner = nullptr;
  } else if (!w->surface) {
    SIZE sz = user::surface_size(w->rect);
    w->surface.reset(gdi::surface_create(sz.cx, sz.cy, GetSysColor(COLOR_WINDOW)));
  }
  user::link(w);
  if (parent && w->surface) gdi::surface_destroy(w->surface.release());
  if (visible) ShowWindow(hwnd, SW_SHOWNA);
  gdi::geometry_changed();
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = user::checked(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->parent ? w->parent : user::desktop();
    case GA_ROOT:
      return user::root_of(hwnd);
    case GA_ROOTOWNER: {
      HWND r = user::root_of(hwnd);
      // Alternates between climbing to the root and stepping to its owner. For a button in a
      // dialog owned by a main window, it goes from the dialog to the main window and stops there.
      while (Window* rw = get(r)) {
        if (!rw->owner) break;
        r = user::root_of(rw->owner);
      }
      return r;
    }
    default:
      return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = user::checked(hwnd);
  if (!w) return nullptr;
  // These two are answered first because they need no siblings list. Children are kept top first,
  // so the front one is the topmost.
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->parent ? nullptr : w->owner;
  if (hwnd == user::desktop()) return nullptr;
  auto& sib = user::siblings_of(w);
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  // A window missing from its list has no neighbours to report.
  if (it == sib.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return it + 1 == sib.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : *(it - 1);
    case GW_ENABLEDPOPUP:
      // Takes the first match in z-order, so the topmost visible and enabled window owned by this
      // one. It gives null when there is none.
      for (HWND t : user::top_levels())
        if (Window* o = get(t); o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
          return t;
      return nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == user::desktop()) return user::top_levels().empty() ? nullptr : user::top_levels().front();
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow(void) { return user::desktop(); }

HWND GetDlgItem(HWND dlg, int id) {
  Window* w = user::checked(dlg);
  if (!w) return nullptr;
  // Looks at direct children only. When ids repeat, the one highest in z-order wins.
  for (HWND c : w->children)
    if (Window* cw = get(c); cw && static_cast<int>(cw->id) == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = user::checked(hwnd);
  if (!w || !(w->style & WS_CHILD)) return 0;
  return static_cast<int>(w->id);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  std::vector<HWND> list;
  // Collects the whole subtree before any callback runs, each window followed by its descendants.
  // Callbacks may then create or destroy windows freely; those gone by their turn are skipped and
  // new ones are not visited.
  std::function<void(HWND)> walk = [&](HWND h) {
    Window* w = get(h);
    if (!w) return;
    for (HWND c : w->children) {
      list.push_back(c);
      walk(c);
    }
  };
  if (!parent || parent == user::desktop()) {
    for (HWND t : user::top_levels()) {
      list.push_back(t);
      walk(t);
    }
  } else {
    walk(parent);
  }
  for (HWND h : list)
    if (get(h) && !fn(h, lp)) return FALSE;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  // A copy, so a callback may destroy or reorder windows during the enumeration. A callback that
  // returns zero ends it with FALSE.
  for (HWND t : std::vector<HWND>(user::top_levels()))
    if (get(t) && !fn(t, lp)) return FALSE;
  return TRUE;
}

HWND FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR name) {
  const std::vector<HWND>* list = &user::top_levels();
  if (parent && parent != user::desktop()) {
    Window* p = user::checked(parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  // The search begins after the given window, not at it. If that window is not in the list,
  // nothing is ever started and the result is null.
  bool started = after == nullptr;
  for (HWND h : *list) {
    if (!started) {
      started = h == after;
      continue;
    }
    Window* w = get(h);
    if (!w || w->foreign) continue;
    // A class is matched by name without regard to case, or by atom when the pointer is really a
    // small integer. A null class or name matches anything.
    if (cls && !IS_INTRESOURCE(cls) && strcasecmp(w->cls->name.c_str(), cls) != 0) continue;
    if (cls && IS_INTRESOURCE(cls) && w->cls->atom != reinterpret_cast<ULONG_PTR>(cls)) continue;
    // Compares the stored text exactly, case included, without sending WM_GETTEXT.
    if (name && w->text != name) continue;
    return h;
  }
  return nullptr;
}

HWND FindWindowA(LPCSTR cls, LPCSTR name) { return FindWindowExA(nullptr, nullptr, cls, name); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  Window* w = user::checked(hwnd);
  if (!w) return 0;
  if (pid) *pid = GetCurrentProcessId() + (w->foreign ? 1 : 0);
  return w->foreign ? user::foreign_thread_id() : user::thread_id();
}

// ---- window longs ---------------------------------------------------------------------------
namespace {
bool extra_slot(Window* w, int index, size_t size) {
  // The sign is tested before the cast, which would turn a negative index into a huge one. With 8
  // extra bytes, an 8-byte value fits at 0 but not at 4 (4 + 8 = 12), while a 4-byte value fits at
  // 4.
  return index >= 0 && static_cast<size_t>(index) + size <= w->extra.size();
}
// Expects a handle the caller has already checked, as the first lookup is used untested.
void set_style(HWND hwnd, int index, DWORD value) {
  Window* w = get(hwnd);
  STYLESTRUCT ss{index == GWL_STYLE ? w->style : w->exstyle, value};
  user::send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  w = get(hwnd);
  if (!w) return;
  // Stores what the WM_STYLECHANGING handler left in the structure, which may differ from the
  // value requested.
  if (index == GWL_STYLE)
    w->style = ss.styleNew;
  else
    w->exstyle = ss.styleNew;
  user::send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  gdi::geometry_changed();
}
}  // namespace

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = user::checked(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->parent ? w->id : reinterpret_cast<UINT_PTR>(w->menu));
    // The cast to a signed LONG extends the sign, so a style with the top bit set, such as
    // WS_POPUP, comes back negative.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exstyle);
    case GWLP_USERDATA: return w->userdata;
    default:
      if (extra_slot(w, index, sizeof(LONG_PTR))) {
        LONG_PTR v;
        // Copied bytewise because the index may be any offset, aligned or not.
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = user::checked(hwnd);
  if (!w) return 0;
  if (w->foreign) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // Read before the change, since it is the return value. Zero may also be a genuine old value, so
  // it does not prove failure.
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
      // For a child this is a real move in the tree, and SetParent supplies the previous parent.
      // For a top-level window only the owner changes.
      if (w->parent) return reinterpret_cast<LONG_PTR>(SetParent(hwnd, reinterpret_cast<HWND>(value)));
      w->owner = value ? user::root_of(reinterpret_cast<HWND>(value)) : nullptr;
      break;
    case GWLP_ID:
      if (w->parent)
        w->id = static_cast<UINT_PTR>(value);
      else
        w->menu = reinterpret_cast<HMENU>(value);
      break;
    case GWL_STYLE:
    case GWL_EXSTYLE:
      set_style(hwnd, index, static_cast<DWORD>(value));
      break;
    case GWLP_USERDATA: w->userdata = value; break;
    default:
      if (extra_slot(w, index, sizeof(LONG_PTR))) {
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

namespace {
// The 32-bit extra-bytes slot at index, or null (with the last error set).
char* extra_long(HWND hwnd, int index) {
  Window* w = user::checked(hwnd);
  if (!w) return nullptr;
  if (!extra_slot(w, index, sizeof(LONG))) {
    SetLastError(ERROR_INVALID_INDEX);
    return nullptr;
  }
  return w->extra.data() + index;
}
}  // namespace

// The 32-bit forms refuse the pointer-sized slots, as on a 64-bit system.
LONG GetWindowLongA(HWND hwnd, int index) {
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    // An invalid handle keeps the error set by checked; only a valid one reports the bad index.
    if (user::checked(hwnd)) SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // Extra bytes are read as 4 bytes here instead of passing through the pointer-sized form, which
  // would refuse the last 4 bytes of the storage.
  if (index >= 0) {
    char* slot = extra_long(hwnd, index);
    LONG v = 0;
    if (slot) std::memcpy(&v, slot, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    if (user::checked(hwnd)) SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (index >= 0) {
    char* slot = extra_long(hwnd, index);
    LONG old = 0;
    // The error is already set by extra_long, and nothing is written.
    if (!slot) return 0;
    std::memcpy(&old, slot, sizeof old);
    std::memcpy(slot, &value, sizeof value);
    return old;
  }
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

namespace {
std::string prop_key(LPCSTR name) {
  // Integer names are stored as text, so atom 100 shares the key "#100" with that literal string.
  if (!IS_INTRESOURCE(name)) return name;
  char buf[24];
  std::snprintf(buf, sizeof buf, "#%lu", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(name)));
  return buf;
}
}  // namespace

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = user::checked(hwnd);
  if (!w || !name) return FALSE;
  std::string key = prop_key(name);
  // Setting an existing name replaces its value. The old handle is not closed.
  w->props[key] = data;
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  Window* w = get(hwnd);
  if (!w || !name) return nullptr;
  std::string key = prop_key(name);
  auto it = w->props.find(key);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  Window* w = get(hwnd);
  if (!w || !name) return nullptr;
  std::string key = prop_key(name);
  auto it = w->props.find(key);
  if (it == w->props.end()) return nullptr;
  // Copied out before the erase invalidates the iterator. The handle goes back to the caller, who
  // decides what becomes of it.
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

// ---- text -----------------------------------------------------------------------------------
int GetWindowTextA(HWND hwnd, LPSTR buf, int size) {
  Window* w = user::checked(hwnd);
  if (!w || !buf || size <= 0) return 0;
  // Terminated up front, so a procedure that ignores WM_GETTEXT still leaves an empty string.
  buf[0] = 0;
  // Foreign windows are read from the stored text without a message. A size of 5 with the text
  // "Hello" copies 4 characters and the terminator.
  if (w->foreign) {
    size_t n = std::min(w->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, w->text.data(), n);
    buf[n] = 0;
    return static_cast<int>(n);
  }
  LRESULT n = user::send(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buf));
  // A procedure may answer anything; report no more than the buffer holds.
  if (n < 0) n = 0;
  // Limits the count before it is used as an index, so the terminator lands on the last byte at
  // most.
  if (n > size - 1) n = size - 1;
  buf[n] = 0;
  return static_cast<int>(n);
}

int GetWindowTextLengthA(HWND hwnd) {
  Window* w = user::checked(hwnd);
  if (!w) return 0;
  if (w->foreign) return static_cast<int>(w->text.size());
  return static_cast<int>(user::send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  Window* w = user::checked(hwnd);
  if (!w) return FALSE;
  // Writes the stored text directly, with null taken as empty; other windows get the pointer
  // unchanged in WM_SETTEXT.
  if (w->foreign) {
    w->text = text ? text : "";
    return TRUE;
  }
  return user::send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    // With no such control the buffer is still made an empty string, so the caller does not read
    // old contents.
    if (buf && size > 0) buf[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(c, buf, size));
}
