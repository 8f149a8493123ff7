// The SDL back end: one borderless SDL window per visible top-level window, showing the
// window's whole surface (caption and frame included), kept in line with the layer on every
// present; the screen's mouse, keyboard, focus, move, resize and close events go into the
// layer's own input path and window calls.
#include "display/sdl_backend.h"

#include <win32/kernel.h>
#include <win32/testing.h>

#include "display/desktop.h"
#include "display/mapping.h"
#include "display/sdl_api.h"
#include "display/sdl_x11.h"
#include "display/window_drag.h"
#include "display/x_clipboard.h"
#include "gdi/bridge.h"
#include "kernel/clock.h"
#include "kernel/codepage.h"
#include "user/input.h"
#include "user/queue.h"
#include "user/window.h"

#include <dlfcn.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>  // program_invocation_short_name
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace display {
namespace {

const SdlApi* sdl = nullptr;  // loaded when the back end starts

// A position or size the back end gave SDL and the window system has not reported back yet:
// reports until then may be stale and are held back. When the request's own report does not
// come within half a second (a window manager placed the window elsewhere), the last report
// held back is what holds.
struct Expected {
  static constexpr DWORD kWait = 500;
  bool pending = false, held = false;
  int a = 0, b = 0, ha = 0, hb = 0;
  DWORD since = 0;
  void set(int x, int y) { pending = true, held = false, a = x, b = y, since = kernel::clock_now(); }
  bool waited() const { return kernel::clock_now() - since > kWait; }
  // True when a report (x, y) is not to be fed back now.
  bool stale(int x, int y) {
    if (!pending) return false;
    if (x == a && y == b) {
      pending = held = false;
      return true;
    }
    if (waited()) {
      pending = held = false;
      return false;
    }
    held = true, ha = x, hb = y;
    return true;
  }
  // The report held back, once the wait is over.
  bool overdue(int* x, int* y) {
    if (!pending || !held || !waited()) return false;
    pending = held = false;
    *x = ha, *y = hb;
    return true;
  }
};

struct Shown {
  HWND hwnd = nullptr;
  SDL_Window* win = nullptr;
  RECT rect{};  // the window rectangle SDL was last given (screen coordinates)
  std::string title;
  HWND owner = nullptr;
  bool full = true;  // present the whole surface next time
  bool minimized = false;
  Expected moved, sized;
};

// The caret as the screen shows it: an inverted box drawn over the presented pixels. The layer
// keeps the caret as a model only, so its surfaces and PNG dumps never hold it.
struct CaretBox {
  HWND root = nullptr;
  RECT rc{};  // on the root's surface
  bool operator==(const CaretBox& o) const { return root == o.root && EqualRect(&rc, &o.rc); }
};

struct State {
  CaretBox caret;
  bool menu_grab = false;   // the screen's pointer is held for an open menu
  bool focus_left = false;  // a window lost the keyboard, and none of the program's has it back yet
  DWORD focus_left_at = 0;
  bool keyboard_moved = false;  // the back end moved the keyboard (SDL ticks when it last did)
  Uint32 keyboard_moved_at = 0;
  std::vector<Shown> shown;
  std::vector<HWND> order;  // shown windows, top first, as last stacked
  HWND active = nullptr;    // the layer's active window when last synchronised
  bool presenting = false;  // a procedure run from a present does not present again
};
State& st() {
  static State s;
  return s;
}

Shown* by_id(Uint32 id) {
  for (Shown& s : st().shown)
    if (sdl->SDL_GetWindowID(s.win) == id) return &s;
  return nullptr;
}
Shown* by_hwnd(HWND h) {
  for (Shown& s : st().shown)
    if (s.hwnd == h) return &s;
  return nullptr;
}

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

bool is_class(const user::Window* w, const char* name) {
  return w->cls && strcasecmp(w->cls->name.c_str(), name) == 0;
}
// Windows that show without taking the activation: tooltips, drop-down lists, menus.
bool is_popup_kind(const user::Window* w) {
  return is_class(w, "tooltips_class32") || is_class(w, "ComboLBox") || is_class(w, "#32768");
}

int x_io_error(void*) { display_gone("the X display went away"); }
// A request on a window that has just gone (a selection reply to a closed popup, say) is a
// race the program cannot lose anything by: Xlib's default would end the process.
int x_error(void*, void*) { return 0; }

// Xlib ends the process on a lost connection with its own text; say it clearly instead, and
// let protocol errors pass.
void watch_x_connection() {
  const char* driver = sdl->SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  using IoHandler = int (*)(void*);
  using Handler = int (*)(void*, void*);
  if (auto set = reinterpret_cast<IoHandler (*)(IoHandler)>(dlsym(x11, "XSetIOErrorHandler"))) set(x_io_error);
  if (auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetErrorHandler"))) set(x_error);
}

void destroy(Shown& s) {
  if (s.win) sdl->SDL_DestroyWindow(s.win);
  s.win = nullptr;
}

bool create(Shown& s, const user::Window* w) {
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
  if (is_class(w, "tooltips_class32"))
    flags |= SDL_WINDOW_TOOLTIP;
  else if (is_popup_kind(w))
    flags |= SDL_WINDOW_POPUP_MENU;
  if ((w->exstyle & WS_EX_TOOLWINDOW) || w->owner) flags |= SDL_WINDOW_SKIP_TASKBAR;
  if (w->exstyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (w->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  s.rect = w->rect;
  s.title = w->text;
  s.win = sdl->SDL_CreateWindow(codepage::to_utf8(w->text).c_str(), w->rect.left, w->rect.top, width(w->rect),
                           height(w->rect), flags);
  if (!s.win) return false;
  if (Shown* o = by_hwnd(w->owner)) sdl->SDL_SetWindowModalFor(s.win, o->win);
  s.owner = w->owner;
  sdl->SDL_ShowWindow(s.win);
  s.full = true;
  return true;
}

// What the window system decided against the back end's last request goes to the layer (whose
// procedures may act on it, the window's end included).
void take_overdue(Shown& s) {
  int x, y;
  if (s.moved.overdue(&x, &y)) {
    const user::Window* w = user::get(s.hwnd);
    if (w && (x != w->rect.left || y != w->rect.top))
      SetWindowPos(s.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.rect.right += x - s.rect.left, s.rect.bottom += y - s.rect.top, s.rect.left = x, s.rect.top = y;
  }
  if (s.sized.overdue(&x, &y)) {
    const user::Window* w = user::get(s.hwnd);
    if (w && (x != width(w->rect) || y != height(w->rect)))
      SetWindowPos(s.hwnd, nullptr, 0, 0, x, y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.rect.right = s.rect.left + x, s.rect.bottom = s.rect.top + y;
    s.full = true;
  }
}

// Loads SDL and starts its video; false, with the reason, when it does not start.
bool start_video(std::string* error) {
  static SdlApi table;
  if (!sdl_load(kSdlLibrary, &table, error)) return false;
  sdl = &table;
  // The program keeps its own signal handling; SDL_QUIT then only means the display is gone.
  sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl->SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  sdl->SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  sdl->SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A dialog program leaves the screen saver alone, and window managers know it by its name.
  sdl->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  sdl->SDL_SetHint(SDL_HINT_APP_NAME, program_invocation_short_name);
  // Only a window system will do (not a console or off-screen driver): X11 where DISPLAY is set,
  // then Wayland where WAYLAND_DISPLAY is, unless the user chose with SDL_VIDEODRIVER.
  if (!std::getenv("SDL_VIDEODRIVER")) {
    std::string drivers;
    if (const char* d = std::getenv("DISPLAY"); d && *d) drivers = "x11";
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers += drivers.empty() ? "wayland" : ",wayland";
    sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = sdl->SDL_GetError();
    sdl = nullptr;
    return false;
  }
  // On X11, present through the server's own images (shared memory), which update only the
  // rectangles given; SDL would otherwise redraw whole windows through an OpenGL texture. SDL
  // decides at the first window surface, so the hint still counts here. Wayland has only the
  // texture path.
  if (const char* driver = sdl->SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
    sdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  sdl->SDL_StopTextInput();  // keys go through the layer's layouts, never an input method
  watch_x_connection();
  desktop_start(sdl);
  return true;
}

// The video of a deferred back end, started on first need (once); false when it did not start,
// the program then running without a display.
bool video_ready() {
  static bool tried = false;
  if (sdl || tried) return sdl != nullptr;
  tried = true;
  std::string error;
  if (start_video(&error)) return true;
  if (x_server_gone()) display_gone("the X display went away");
  std::fflush(stdout);
  std::fprintf(stderr, "display: cannot open the screen (%s); running without a display\n", error.c_str());
  std::fflush(stderr);
  lose_backend();
  return false;
}

// Brings one SDL window in line with its layer window.
void sync(Shown& s, const user::Window* w) {
  if (w->text != s.title) {
    s.title = w->text;
    sdl->SDL_SetWindowTitle(s.win, codepage::to_utf8(s.title).c_str());
  }
  if (w->owner != s.owner) {
    s.owner = w->owner;
    if (Shown* o = by_hwnd(w->owner)) sdl->SDL_SetWindowModalFor(s.win, o->win);
  }
  bool iconic = (w->style & WS_MINIMIZE) != 0;
  if (iconic != s.minimized) {
    s.minimized = iconic;
    if (iconic)
      sdl->SDL_MinimizeWindow(s.win);
    else
      sdl->SDL_RestoreWindow(s.win);
  }
  if (iconic) return;
  const RECT& r = w->rect;
  if (width(r) != width(s.rect) || height(r) != height(s.rect)) {
    sdl->SDL_SetWindowSize(s.win, width(r), height(r));
    s.sized.set(width(r), height(r));
    s.full = true;
  }
  if (r.left != s.rect.left || r.top != s.rect.top) {
    sdl->SDL_SetWindowPosition(s.win, r.left, r.top);
    s.moved.set(r.left, r.top);
  }
  s.rect = r;
}

void blit(SDL_Surface* to, const gdi::Surface* from, const SDL_Rect& r) {
  const int sw = gdi::surface_width(from);
  const uint32_t* src = gdi::surface_pixels(from) + static_cast<size_t>(r.y) * sw + r.x;
  auto* dst = static_cast<Uint8*>(to->pixels) + static_cast<size_t>(r.y) * to->pitch +
              static_cast<size_t>(r.x) * to->format->BytesPerPixel;
  if (to->format->format == SDL_PIXELFORMAT_RGB888 || to->format->format == SDL_PIXELFORMAT_ARGB8888) {
    for (int y = 0; y < r.h; ++y)
      std::memcpy(dst + static_cast<size_t>(y) * to->pitch, src + static_cast<size_t>(y) * sw,
                  static_cast<size_t>(r.w) * 4);
    return;
  }
  sdl->SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, src, sw * 4, to->format->format, dst, to->pitch);
}

// ZOP_DISPLAY_DUMP names a PNG file that gets the layer's own picture of the top window after
// each present that changed it, so that a test can hold the screen against it.
void dump_top(HWND top) {
  static const char* path = std::getenv("ZOP_DISPLAY_DUMP");
  if (!path || !*path || !top) return;
  std::string tmp = std::string(path) + ".tmp";
  if (plat_test_write_png(plat_test_window_pixels(top, true), tmp.c_str())) std::rename(tmp.c_str(), path);
}

CaretBox caret_now() {
  HWND owner = nullptr;
  POINT pos{};
  SIZE size{};
  bool visible = false;
  if (!plat_test_caret(&owner, &pos, &size, &visible) || !visible) return {};
  const user::Window* o = user::get(owner);
  if (!o || !user::visible_chain(o)) return {};
  HWND root = user::root_of(owner);
  const user::Window* r = user::get(root);
  if (!r) return {};
  RECT c = user::screen_client(o);
  RECT box{c.left + pos.x, c.top + pos.y, c.left + pos.x + std::max(LONG{1}, size.cx),
           c.top + pos.y + std::max(LONG{1}, size.cy)};
  if (!IntersectRect(&box, &box, &c)) return {};
  OffsetRect(&box, -r->rect.left, -r->rect.top);
  return CaretBox{root, box};
}

// A moved, shown or hidden caret has its old and new places presented again.
void track_caret() {
  CaretBox now = caret_now();
  CaretBox& was = st().caret;
  if (now == was) return;
  for (const CaretBox* c : {&was, &now})
    if (const user::Window* w = user::get(c->root); w && w->surface) gdi::surface_mark_dirty(w->surface.get(), c->rc);
  was = now;
}

void draw_caret(SDL_Surface* ws, HWND hwnd, const std::vector<SDL_Rect>& rects) {
  const CaretBox& c = st().caret;
  if (c.root != hwnd || ws->format->BytesPerPixel != 4) return;
  for (const SDL_Rect& r : rects) {
    RECT area{r.x, r.y, r.x + r.w, r.y + r.h}, part;
    if (!IntersectRect(&part, &area, &c.rc)) continue;
    for (LONG y = part.top; y < part.bottom && y < ws->h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(ws->pixels) + static_cast<size_t>(y) * ws->pitch);
      for (LONG x = part.left; x < part.right && x < ws->w; ++x) row[x] ^= 0x00FFFFFF;
    }
  }
}

bool show_pixels(Shown& s, const user::Window* w) {
  std::vector<RECT> dirty = gdi::surface_take_dirty(w->surface.get());
  const int sw = gdi::surface_width(w->surface.get()), sh = gdi::surface_height(w->surface.get());
  if (s.full) dirty.assign(1, RECT{0, 0, sw, sh});
  if (dirty.empty() || s.minimized) return false;
  SDL_Surface* ws = sdl->SDL_GetWindowSurface(s.win);
  if (!ws) return false;
  std::vector<SDL_Rect> rects = present_rects(dirty, sw, sh, ws->w, ws->h);
  if (rects.empty()) return false;
  s.full = false;
  if (SDL_MUSTLOCK(ws)) sdl->SDL_LockSurface(ws);
  for (const SDL_Rect& r : rects) blit(ws, w->surface.get(), r);
  draw_caret(ws, s.hwnd, rects);
  if (SDL_MUSTLOCK(ws)) sdl->SDL_UnlockSurface(ws);
  sdl->SDL_UpdateWindowSurfaceRects(s.win, rects.data(), static_cast<int>(rects.size()));
  return true;
}

// A window the layer shows on screen: visible, top-level, of this thread, with a surface and
// some area.
const user::Window* showable(HWND h) {
  const user::Window* w = user::get(h);
  if (!w || w->foreign || w->parent || !(w->style & WS_VISIBLE) || !w->surface) return nullptr;
  if (!(w->style & WS_MINIMIZE) && (width(w->rect) <= 0 || height(w->rect) <= 0)) return nullptr;
  return w;
}

// The keyboard follows the layer's activation. Without a window manager SDL hands the X input
// focus to every window it maps (popups too) and the server drops it to None when that window
// goes; so the window the layer activates takes it explicitly, and so does the active window
// whenever the screen's windows change while the program had the keyboard.
struct KeyboardSync {
  bool had = false;      // one of the program's windows held the keyboard before the changes
  bool changed = false;  // a window appeared or went
};

// The enabled window that takes the keyboard for `s`: itself, or the dialog it owns while that
// keeps it disabled; null for popups.
Shown* keyboard_target(Shown& s) {
  user::Window* w = user::get(s.hwnd);
  if (!w || is_popup_kind(w)) return nullptr;
  if (!(w->style & WS_DISABLED)) return &s;
  for (HWND h : user::top_levels()) {
    user::Window* o = user::get(h);
    if (o && o->owner == s.hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !is_popup_kind(o))
      return by_hwnd(h);
  }
  return nullptr;
}

void keyboard_moves() {
  st().keyboard_moved = true;
  st().keyboard_moved_at = sdl->SDL_GetTicks();
}

void give_keyboard(Shown* s) {
  if (!s || !s->win || s->minimized) return;
  sdl->SDL_SetWindowInputFocus(s->win);
  keyboard_moves();
}

void sync_keyboard(const KeyboardSync& k, bool active_changed) {
  if (k.changed) keyboard_moves();  // a window shown takes it, one gone drops it
  Shown* a = by_hwnd(st().active);
  if (!a) return;
  if (active_changed) sdl->SDL_RaiseWindow(a->win);
  if (active_changed || (k.changed && k.had)) give_keyboard(keyboard_target(*a));
}

// An open menu (its window holds the layer's capture) takes every press on the screen, as a
// menu does, so that one outside the program closes it too.
bool menu_open() {
  const user::Window* c = user::get(GetCapture());
  return c && is_class(c, "#32768");
}

// SDL drops the capture whenever the keyboard moves between windows, so it is asked again
// while the menu stays open.
void sync_menu_grab() {
  bool want = menu_open();
  if (want) {
    SDL_Window* k = sdl->SDL_GetKeyboardFocus();
    if (k && !(sdl->SDL_GetWindowFlags(k) & SDL_WINDOW_MOUSE_CAPTURE)) sdl->SDL_CaptureMouse(SDL_TRUE);
  } else if (st().menu_grab) {
    sdl->SDL_CaptureMouse(SDL_FALSE);
  }
  st().menu_grab = want;
}

// The keyboard went to another program: an open menu closes. SDL reports focus changes late
// and one at a time (a menu shown on a screen without a window manager takes the keyboard for
// a moment), so the loss counts once no window of the program has had the keyboard for a while.
constexpr DWORD kFocusSettle = 300;

void after_focus_loss() {
  State& S = st();
  if (!S.focus_left) return;
  if (sdl->SDL_GetKeyboardFocus()) {
    S.focus_left = false;
    return;
  }
  if (kernel::clock_now() - S.focus_left_at < kFocusSettle) return;
  S.focus_left = false;
  if (menu_open()) PostMessageA(GetCapture(), WM_CANCELMODE, 0, 0);
}

void present() {
  State& S = st();
  if (S.presenting) return;
  if (!sdl && !(anything_shown() && video_ready())) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(S.presenting);
  KeyboardSync keys;
  keys.had = sdl->SDL_GetKeyboardFocus() != nullptr;
  // Windows gone, hidden or empty leave the screen.
  for (size_t i = 0; i < S.shown.size();) {
    if (showable(S.shown[i].hwnd)) {
      ++i;
      continue;
    }
    keys.changed = true;
    destroy(S.shown[i]);
    S.shown.erase(S.shown.begin() + static_cast<long>(i));
  }
  // New ones appear, bottom of the z-order first, so that owners exist before what they own.
  const std::vector<HWND> tops = user::top_levels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    const user::Window* w = showable(*it);
    if (!w || by_hwnd(*it)) continue;
    Shown s;
    s.hwnd = *it;
    if (create(s, w)) S.shown.push_back(std::move(s)), keys.changed = true;
  }
  for (Shown& s : S.shown) take_overdue(s);
  std::vector<HWND> order;
  for (HWND h : user::top_levels()) {
    Shown* s = by_hwnd(h);
    const user::Window* w = showable(h);
    if (!s || !w) continue;
    sync(*s, w);
    order.push_back(h);
  }
  if (order != S.order) {
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if (Shown* s = by_hwnd(*it); s && !s->minimized && !sdl_x11_restack(s->win)) sdl->SDL_RaiseWindow(s->win);
    S.order = order;
  }
  HWND a = user::active();
  bool active_changed = a != S.active;
  S.active = a;
  sync_keyboard(keys, active_changed);
  sync_menu_grab();
  track_caret();
  bool changed = false;
  for (Shown& s : S.shown)
    if (const user::Window* w = showable(s.hwnd)) changed |= show_pixels(s, w);
  if (changed && !order.empty()) dump_top(order.front());
  desktop_present();
}

// SDL reports a press without a window when it lost track of the pointer (as it does when a
// capture of the pointer ends): the shown window under the pointer is the one, (x, y) set to
// the point within it.
Shown* under_pointer(int* x, int* y) {
  int gx = 0, gy = 0;
  sdl->SDL_GetGlobalMouseState(&gx, &gy);
  for (HWND h : st().order) {
    Shown* s = by_hwnd(h);
    POINT p{gx, gy};
    if (!s || s->minimized || !PtInRect(&s->rect, p)) continue;
    *x = gx - s->rect.left, *y = gy - s->rect.top;
    return s;
  }
  return nullptr;
}

POINT screen_point(const Shown& s, int x, int y) { return POINT{s.rect.left + x, s.rect.top + y}; }

// The pointer on the screen, wherever the window under it has gone meanwhile.
POINT global_pointer() {
  int x = 0, y = 0;
  sdl->SDL_GetGlobalMouseState(&x, &y);
  return POINT{x, y};
}

// The point a mouse event happened at, with a move first when the layer's pointer is elsewhere
// (the screen may report a press without the motion to it).
POINT mouse_at(const Shown& s, int x, int y) {
  POINT p = screen_point(s, x, y);
  POINT now = user::cursor_pos();
  if (now.x != p.x || now.y != p.y) user::inject_mouse(WM_MOUSEMOVE, -1, p, 0);
  return p;
}

bool has_altgr() { return (reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) >> 16) == 0x0416; }

bool is_modifier(SDL_Scancode c) { return c >= SDL_SCANCODE_LCTRL && c <= SDL_SCANCODE_RGUI; }

// When the keyboard moves between the program's windows, SDL reports the keys held as released
// and, if still held, pressed again; a held Alt seen pressed anew closes an open menu, a lone
// Alt tap opens the menu bar. A modifier pressed again right after its release, just after the
// back end moved the keyboard, is taken as still held: the press and its release are dropped.
// (SDL reports the two together; a person's release and press are farther apart.)
bool stale_modifier(const SDL_KeyboardEvent& k) {
  static constexpr Uint32 kSettle = 250, kBounce = 20;
  static bool dropped[SDL_NUM_SCANCODES] = {};
  static Uint32 released_at[SDL_NUM_SCANCODES] = {};
  SDL_Scancode c = k.keysym.scancode;
  if (!is_modifier(c)) return false;
  if (k.type == SDL_KEYUP) {
    released_at[c] = k.timestamp;
    bool was = dropped[c];
    dropped[c] = false;
    return was;
  }
  const State& S = st();
  bool bounce = S.keyboard_moved && k.timestamp - S.keyboard_moved_at <= kSettle && released_at[c] &&
                k.timestamp - released_at[c] <= kBounce;
  if (k.repeat || !bounce) return false;
  dropped[c] = true;
  return true;
}

void key_event(const SDL_KeyboardEvent& k) {
  bool down = k.type == SDL_KEYDOWN;
  UINT vk = vk_of_scancode(k.keysym.scancode, (sdl->SDL_GetModState() & KMOD_NUM) != 0);
  if (!vk) return;
  if (stale_modifier(k)) return;
  // AltGr is Ctrl+Alt in layouts that have it.
  if (k.keysym.scancode == SDL_SCANCODE_RALT && has_altgr()) {
    if (down) user::inject_key(VK_CONTROL, true);
    user::inject_key(VK_MENU, down);
    if (!down) user::inject_key(VK_CONTROL, false);
    return;
  }
  user::inject_key(vk, down);
}

// The screen gave `s` the keyboard: the layer activates it, or the enabled window it owns
// (its modal dialog) when it is disabled. Popups never take the activation.
void focus_gained(Shown& s) {
  Shown* t = keyboard_target(s);
  if (!t) return;
  if (t != &s) sdl->SDL_RaiseWindow(t->win), give_keyboard(t);
  if (t->hwnd != user::active()) SetActiveWindow(t->hwnd);
}

// A press in a window that does not hold the keyboard gives it the keyboard, as a click to focus
// does (there may be no window manager to do it).
void pressed_in(Shown& s) {
  if (sdl->SDL_GetKeyboardFocus() == s.win) return;
  Shown* t = keyboard_target(s);
  if (!t) return;
  if (t != &s) sdl->SDL_RaiseWindow(t->win);
  give_keyboard(t);
}

void window_event(const SDL_WindowEvent& e) {
  Shown* s = by_id(e.windowID);
  if (!s) return;
  HWND hwnd = s->hwnd;
  user::Window* w = user::get(hwnd);
  if (!w) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      // As the caption's close box: nothing while a modal dialog keeps the window disabled.
      if (!(w->style & WS_DISABLED)) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focus_gained(*s);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      st().focus_left = true;
      st().focus_left_at = kernel::clock_now();
      break;
    case SDL_WINDOWEVENT_MOVED:
      if (s->moved.stale(e.data1, e.data2) || s->minimized) break;
      if (e.data1 != w->rect.left || e.data2 != w->rect.top) {
        SetWindowPos(hwnd, nullptr, e.data1, e.data2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if ((s = by_id(e.windowID)) && (w = user::get(hwnd))) s->rect = w->rect;
      }
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (s->sized.stale(e.data1, e.data2) || s->minimized) break;
      if (e.data1 != width(w->rect) || e.data2 != height(w->rect)) {
        SetWindowPos(hwnd, nullptr, 0, 0, e.data1, e.data2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if ((s = by_id(e.windowID))) {
          s->rect.right = s->rect.left + e.data1;  // what SDL has; the next present corrects it
          s->rect.bottom = s->rect.top + e.data2;
          s->full = true;
        }
      }
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      s->full = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!(w->style & WS_MINIMIZE)) {
        s->minimized = true;
        ShowWindow(hwnd, SW_MINIMIZE);
      }
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (w->style & WS_MINIMIZE) {
        s->minimized = false;
        ShowWindow(hwnd, SW_RESTORE);
      }
      break;
    case SDL_WINDOWEVENT_LEAVE: {
      // The pointer left for a place the layer does not know: just outside the window.
      POINT p{w->rect.left - 1, w->rect.top - 1};
      user::inject_mouse(WM_MOUSEMOVE, -1, p, 0);
      break;
    }
    default:
      break;
  }
}

void handle(const SDL_Event& ev) {
  if (desktop_event(ev)) return;
  switch (ev.type) {
    case SDL_MOUSEMOTION:
      if ((ev.motion.state & SDL_BUTTON_LMASK) && drag_motion(global_pointer())) break;
      if (Shown* s = by_id(ev.motion.windowID))
        user::inject_mouse(WM_MOUSEMOVE, -1, screen_point(*s, ev.motion.x, ev.motion.y), 0);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
      static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
      int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
              : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      int x = ev.button.x, y = ev.button.y;
      Shown* s = by_id(ev.button.windowID);
      if (!s) s = under_pointer(&x, &y);
      if (b < 0 || !s) break;
      if (b == 0 && ev.type == SDL_MOUSEBUTTONUP && drag_release()) break;
      POINT p = mouse_at(*s, x, y);
      if (ev.type == SDL_MOUSEBUTTONDOWN) pressed_in(*s);
      if (b == 0 && ev.type == SDL_MOUSEBUTTONDOWN) drag_press(s->win, s->hwnd, p);
      user::inject_mouse(ev.type == SDL_MOUSEBUTTONDOWN ? kDown[b] : kUp[b], b, p, 0);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.y == 0) break;
      int steps = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
      POINT p;
      GetCursorPos(&p);
      user::inject_mouse(WM_MOUSEWHEEL, -1, p, steps * WHEEL_DELTA);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key_event(ev.key);
      break;
    case SDL_WINDOWEVENT:
      window_event(ev.window);
      break;
    case SDL_QUIT:  // with the hints set at start, only a lost display sends it
      display_gone("the display went away");
    default:
      break;
  }
}

bool pump() {
  if (!sdl) return false;
  SDL_Event ev;
  bool any = false;
  for (int n = 0; n < 4096 && sdl->SDL_PollEvent(&ev); ++n) {
    handle(ev);
    any = true;
  }
  after_focus_loss();
  sync_menu_grab();
  return any;
}

// SDL's X connection, to wait on beside the layer's own.
int sdl_x_fd() {
  for (const Shown& s : st().shown)
    if (int fd = sdl_x11_fd(s.win); fd >= 0) return fd;
  return -1;
}

// Waits as SDL would while the clipboard selection is ours, serving its requests meanwhile; before
// SDL's video starts, nothing else can come. 1 when `ev` holds an event.
int wait_serving(SDL_Event* ev, int timeout_ms) {
  const DWORD until = kernel::clock_now() + static_cast<DWORD>(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    x_clipboard_serve();
    if (sdl && sdl->SDL_PollEvent(ev)) return 1;
    int left = -1;
    if (timeout_ms >= 0) {
      left = static_cast<int32_t>(until - kernel::clock_now());
      if (left <= 0) return 0;
    }
    pollfd fds[2] = {{x_clipboard_fd(), POLLIN, 0}, {sdl ? sdl_x_fd() : -1, POLLIN, 0}};
    if (fds[0].fd < 0 && sdl) return timeout_ms < 0 ? sdl->SDL_WaitEvent(ev) : sdl->SDL_WaitEventTimeout(ev, left);
    if (fds[0].fd < 0 && left < 0) return 0;  // nothing could end the wait
    poll(fds[0].fd < 0 ? nullptr : fds, fds[0].fd < 0 ? 0 : fds[1].fd < 0 ? 1 : 2, left);
  }
}

void wait(int timeout_ms) {
  if (st().focus_left && (timeout_ms < 0 || timeout_ms > 50)) timeout_ms = 50;  // to see it settle
  SDL_Event ev;
  int got = !sdl || x_clipboard_fd() >= 0 ? wait_serving(&ev, timeout_ms)
            : timeout_ms < 0              ? sdl->SDL_WaitEvent(&ev)
                                          : sdl->SDL_WaitEventTimeout(&ev, timeout_ms);
  if (got) handle(ev);
  pump();
}

bool clipboard_get(std::string* text) {
  if (x_clipboard_owned(text)) return true;
  if (!video_ready()) return false;
  if (!sdl->SDL_HasClipboardText()) return false;
  char* t = sdl->SDL_GetClipboardText();
  if (!t) return false;
  *text = codepage::from_utf8(t);
  sdl->SDL_free(t);
  return true;
}

void clipboard_set(const std::string& text) {
  if (!x_clipboard_own(text) && video_ready()) sdl->SDL_SetClipboardText(codepage::to_utf8(text).c_str());
}

constexpr Backend kSdl = {"sdl", present, pump, wait, clipboard_get, clipboard_set};

}  // namespace

const Backend* sdl_start(ScreenInfo* screen, std::string* error) {
  if (!start_video(error)) return nullptr;
  SDL_Rect bounds, usable;
  if (sdl->SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
    *error = sdl->SDL_GetError();
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdl = nullptr;
    return nullptr;
  }
  if (sdl->SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = bounds;
  screen->width = bounds.w;
  screen->height = bounds.h;
  screen->work = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
  return &kSdl;
}

const Backend* sdl_deferred() { return &kSdl; }

bool sdl_video_ready() { return video_ready(); }

}  // namespace display
