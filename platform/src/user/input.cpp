// Input: the device queue, routing at retrieval (capture, hit-testing with WM_NCHITTEST,
// WM_MOUSEACTIVATE, WM_SETCURSOR, double clicks), keyboard routing to the focus, synchronous and
// asynchronous key state, mouse leave and hover tracking, the keyboard layouts (US and ABNT) and
// the cursor position.
#include "user/input.h"

#include <win32/kernel.h>

#include "display/pointer.h"
#include "kernel/clock.h"
#include "user/metrics.h"
#include "user/queue.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>

namespace user {

HWND window_at(POINT pt, bool skip_disabled_children);  // geometry.cpp

namespace {

// A device event before it has a target window. The key flag decides which fields mean anything;
// button and modifier state is captured at injection, because routing may happen much later.
struct RawEvent {
  bool key;
  UINT kind;  // mouse: WM_MOUSEMOVE, WM_xBUTTONDOWN/UP, WM_MOUSEWHEEL; key: WM_KEYDOWN/UP
  int button;
  POINT pt;
  UINT vk;
  int wheel;
  WPARAM mk;
  bool alt, ctrl, was_down;
  DWORD time;
};

// Events wait in raw until a reader asks, then move to ready once routed to a window. The async
// table changes at injection, the sync table only when a message is removed, so a program sees key
// state in step with its messages.
struct Input {
  std::deque<RawEvent> raw;
  std::deque<MSG> ready;
  // Runs parallel to ready: each push or erase on one must be matched on the other. Mouse messages
  // push a pair with key 0.
  std::deque<std::pair<UINT, bool>> ready_keys;  // (vk, down) per ready key message, for state
  BYTE sync[256]{};
  BYTE async[256]{};
  POINT cursor{512, 384};
  HKL layout = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));
  // double click
  bool last_valid = false;
  int last_button = 0;
  HWND last_hwnd = nullptr;
  DWORD last_time = 0;
  POINT last_pt{};
  UINT last_hit = 0;
  // tracking
  HWND leave_hwnd = nullptr;
  HWND hover_hwnd = nullptr;
  DWORD hover_time = 400;
  DWORD hover_deadline = 0;
};
Input& in() {
  static Input s;
  return s;
}

// The high bit means held down; the low bit is the toggle state.
bool down(const BYTE* state, int vk) { return (state[vk] & 0x80) != 0; }

WPARAM mk_flags(const BYTE* s) {
  WPARAM mk = 0;
  if (down(s, VK_LBUTTON)) mk |= MK_LBUTTON;
  if (down(s, VK_RBUTTON)) mk |= MK_RBUTTON;
  if (down(s, VK_MBUTTON)) mk |= MK_MBUTTON;
  if (down(s, VK_SHIFT)) mk |= MK_SHIFT;
  if (down(s, VK_CONTROL)) mk |= MK_CONTROL;
  return mk;
}

constexpr int kButtonVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

// Each coordinate keeps its low 16 bits, so -5 travels as 0xFFFB and the receiver must sign-extend
// it.
LPARAM pack(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

UINT scan_code(UINT vk, bool* extended) {
  // The ext field separates keys that share a scan code: VK_HOME and VK_NUMPAD7 are both 71, and
  // only the former is extended.
  static constexpr struct {
    BYTE vk, scan, ext;
  } kScan[] = {
      {VK_ESCAPE, 1, 0}, {VK_BACK, 14, 0}, {VK_TAB, 15, 0}, {VK_RETURN, 28, 0}, {VK_CONTROL, 29, 0},
      {VK_SHIFT, 42, 0}, {VK_MENU, 56, 0}, {VK_SPACE, 57, 0}, {VK_CAPITAL, 58, 0},
      {VK_OEM_MINUS, 12, 0}, {VK_OEM_PLUS, 13, 0}, {VK_OEM_4, 26, 0}, {VK_OEM_6, 27, 0},
      {VK_OEM_1, 39, 0}, {VK_OEM_7, 40, 0}, {VK_OEM_3, 41, 0}, {VK_OEM_5, 43, 0},
      {VK_OEM_COMMA, 51, 0}, {VK_OEM_PERIOD, 52, 0}, {VK_OEM_2, 53, 0}, {VK_MULTIPLY, 55, 0},
      {VK_NUMLOCK, 69, 0}, {VK_SCROLL, 70, 0}, {VK_HOME, 71, 1}, {VK_UP, 72, 1}, {VK_PRIOR, 73, 1},
      {VK_SUBTRACT, 74, 0}, {VK_LEFT, 75, 1}, {VK_RIGHT, 77, 1}, {VK_ADD, 78, 0}, {VK_END, 79, 1},
      {VK_DOWN, 80, 1}, {VK_NEXT, 81, 1}, {VK_INSERT, 82, 1}, {VK_DELETE, 83, 1},
      {VK_OEM_102, 86, 0}, {VK_F11, 87, 0}, {VK_F12, 88, 0}, {VK_DIVIDE, 53, 1}, {VK_ABNT_C1, 115, 0},
      {VK_NUMPAD7, 71, 0}, {VK_NUMPAD8, 72, 0}, {VK_NUMPAD9, 73, 0}, {VK_NUMPAD4, 75, 0},
      {VK_NUMPAD5, 76, 0}, {VK_NUMPAD6, 77, 0}, {VK_NUMPAD1, 79, 0}, {VK_NUMPAD2, 80, 0},
      {VK_NUMPAD3, 81, 0}, {VK_NUMPAD0, 82, 0}, {VK_DECIMAL, 83, 0},
  };
  *extended = false;
  // The digit row runs 1 to 9 and then 0, so '5' gives 2 + 4 = 6 and '0' follows '9' as 11.
  if (vk >= '1' && vk <= '9') return 2 + (vk - '1');
  if (vk == '0') return 11;
  if (vk >= VK_F1 && vk <= VK_F10) return 59 + (vk - VK_F1);
  // The embedded zeros separate the keyboard rows, and each zero moves on to the next start value.
  // 'S' is in row 1 at column 1, giving 30 + 1 = 31.
  static const char kRows[] = "QWERTYUIOP\0ASDFGHJKL\0ZXCVBNM";
  static constexpr int kRowStart[] = {16, 30, 44};
  if (vk >= 'A' && vk <= 'Z') {
    int row = 0, col = 0;
    for (size_t i = 0; i < sizeof kRows; ++i) {
      if (kRows[i] == 0) {
        ++row;
        col = 0;
        continue;
      }
      if (static_cast<UINT>(kRows[i]) == vk) return static_cast<UINT>(kRowStart[row] + col);
      ++col;
    }
  }
  for (const auto& s : kScan)
    if (s.vk == vk) {
      *extended = s.ext != 0;
      return s.scan;
    }
  return 0;
}

// Leave tracking: the window left when the mouse goes elsewhere or off its client area.
void check_leave(HWND target, LRESULT hit) {
  Input& s = in();
  if (!s.leave_hwnd) return;
  // Still over the client area of the tracked window, so nothing has been left. The same window's
  // frame counts as leaving.
  if (target == s.leave_hwnd && hit == HTCLIENT) return;
  HWND left = s.leave_hwnd;
  // Tracking is one-shot: it is cleared before the post, and a program must ask again. Pending
  // hover for the same window ends with it.
  s.leave_hwnd = nullptr;
  if (s.hover_hwnd == left) s.hover_hwnd = nullptr;
  if (get(left)) post(left, WM_MOUSELEAVE, 0, 0);
}

// Finds the window and hit code for a screen point (no capture).
HWND hit_window(POINT pt, LRESULT* hit) {
  HWND target = window_at(pt, true);
  // Each transparent answer moves the search on by one window; the cap ends it after 64 answers.
  for (int guard = 0; target && guard < 64; ++guard) {
    *hit = send(target, WM_NCHITTEST, 0, pack(pt.x, pt.y));
    // The handler of WM_NCHITTEST may have destroyed the window, so the handle is tested before it
    // is returned.
    if (*hit != HTTRANSPARENT) return get(target) ? target : nullptr;
    Window* w = get(target);
    if (!w) return nullptr;
    // Look below it: later siblings under the point, else the parent.
    HWND next = nullptr;
    auto& sib = siblings_of(w);
    bool after = false;
    for (HWND s : sib) {
      if (s == target) {
        after = true;
        continue;
      }
      // Siblings listed before the target lie above it and were passed over already, so only the
      // later ones are candidates.
      if (!after) continue;
      Window* sw = get(s);
      if (!(sw->style & WS_VISIBLE) || (sw->style & WS_DISABLED) || sw->foreign) continue;
      RECT r = screen_rect(sw);
      if (PtInRect(&r, pt)) {
        next = s;
        break;
      }
    }
    // For a top-level window the parent is null, which ends the loop with no window found.
    target = next ? next : w->parent;
  }
  return nullptr;
}

// Turns the device event at the front into a routed message (or nothing). Returns false when
// the event must wait because a WM_MOUSELEAVE was posted ahead of it.
bool route_front() {
  Input& s = in();
  // Copied, because the entry is popped from the queue while its values are still in use.
  RawEvent ev = s.raw.front();
  if (ev.key) {
    s.raw.pop_front();
    HWND target = focus();
    // Alt without Ctrl makes a system key; Alt with Ctrl acts as AltGr and stays ordinary. Alt
    // itself is tested by key as well, because on its release the alt flag is already off.
    bool sys = (ev.alt && !ev.ctrl) || ev.vk == VK_F10 || (ev.vk == VK_MENU && !ev.ctrl);
    if (!target) {
      // With no focus window the active window receives the key, in the system form.
      target = active();
      sys = true;
    }
    if (!target) return true;
    Window* w = get(target);
    if (!w || !enabled_chain(w)) return true;
    bool ext = false;
    UINT scan = scan_code(ev.vk, &ext);
    bool is_down = ev.kind == WM_KEYDOWN;
    // The repeat count is 1, the scan code starts at bit 16, and bits 24, 29, 30 and 31 are
    // extended, Alt, previously down and release. Pressing 'A', scan 30, gives 0x001E0001;
    // releasing it gives 0xC01E0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | (ext ? (1L << 24) : 0) |
                (ev.alt ? (1L << 29) : 0) | (ev.was_down || !is_down ? (1L << 30) : 0) |
                (!is_down ? (1L << 31) : 0);
    UINT msg = is_down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    s.ready.push_back(MSG{target, msg, ev.vk, static_cast<LPARAM>(static_cast<DWORD>(lp)), ev.time, s.cursor});
    s.ready_keys.emplace_back(ev.vk, is_down);
    return true;
  }
  POINT pt = ev.pt;
  if (ev.kind == WM_MOUSEWHEEL) {
    s.raw.pop_front();
    // The wheel follows the keyboard focus, not the pointer, so no hit test is made; the position
    // stays in screen coordinates.
    HWND target = focus() ? focus() : active();
    if (!target) return true;
    s.ready.push_back(MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(ev.mk, static_cast<WORD>(ev.wheel)),
                          pack(pt.x, pt.y), ev.time, pt});
    s.ready_keys.emplace_back(0, false);
    return true;
  }
  HWND capture = GetCapture();
  HWND target = capture;
  // A capturing window gets every mouse event as a client event, even outside its bounds; neither
  // hit testing, activation nor WM_SETCURSOR applies.
  LRESULT hit = HTCLIENT;
  if (!capture) target = hit_window(pt, &hit);
  if (ev.kind == WM_MOUSEMOVE || target != s.leave_hwnd || hit != HTCLIENT) {
    HWND before = s.leave_hwnd;
    check_leave(target, hit);
    // The event has not been popped, so it is routed afresh on the next call. By then leave_hwnd
    // is null, so it cannot be held back twice.
    if (before && !s.leave_hwnd) return false;  // the posted WM_MOUSELEAVE goes first
  }
  s.raw.pop_front();
  if (!target) return true;
  Window* w = get(target);
  if (!w) return true;
  if (!capture) {
    Window* root = get(root_of(target));
    // Clicks on a disabled top-level window and on no-hit areas vanish, and they break a double
    // click in progress.
    if (!root || (root->style & WS_DISABLED) || hit == HTERROR || hit == HTNOWHERE) {
      s.last_valid = false;
      return true;
    }
  }
  bool is_down = ev.kind == WM_LBUTTONDOWN || ev.kind == WM_RBUTTONDOWN || ev.kind == WM_MBUTTONDOWN;
  UINT kind = ev.kind;
  if (is_down) {
    // Outside the client area double clicks are always recognised; inside, the class must ask for
    // them with CS_DBLCLKS.
    bool dbl_class = hit != HTCLIENT || (w->cls && (w->cls->style & CS_DBLCLKS));
    int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // The second press must match the first in button, window and hit code, and be near it in time
    // and place. The unsigned time difference stays right when the clock wraps.
    if (s.last_valid && s.last_button == ev.button && s.last_hwnd == target &&
        s.last_hit == static_cast<UINT>(hit) && ev.time - s.last_time <= GetDoubleClickTime() &&
        std::abs(pt.x - s.last_pt.x) <= cx && std::abs(pt.y - s.last_pt.y) <= cy && dbl_class) {
      kind += 2;  // WM_xBUTTONDBLCLK
      // Consuming the pair makes a third quick press start a new sequence instead of a second
      // double click.
      s.last_valid = false;
    } else {
      s.last_valid = true;
      s.last_button = ev.button;
      s.last_hwnd = target;
      s.last_time = ev.time;
      s.last_pt = pt;
      s.last_hit = static_cast<UINT>(hit);
    }
  }
  if (!capture) {
    if (is_down) {
      HWND root = root_of(target);
      if (root != active()) {
        // Only a press in an inactive top-level window asks this question. An answer of 0 is
        // treated as MA_ACTIVATE.
        LRESULT ma = send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(hit, kind));
        if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && get(root)) {
          // Raised without activation, so that set_active can report the activation as caused by
          // the mouse.
          SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
          set_active(root, true);
        }
        // The eating answers discard the press itself, after any activation has been done.
        if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return true;
      }
    }
    if (!get(target)) return true;
    send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, kind));
    if (!get(target)) return true;
  }
  w = get(target);
  MSG m{target, kind, ev.mk, 0, ev.time, pt};
  if (hit == HTCLIENT) {
    RECT c = screen_client(w);
    // With capture the pointer may lie left of or above the client area, so these coordinates can
    // be negative.
    m.lParam = pack(pt.x - c.left, pt.y - c.top);
    // Each move restarts the hover period, so hover fires only after the pointer has rested.
    if (kind == WM_MOUSEMOVE && s.hover_hwnd == target)
      s.hover_deadline = ev.time + s.hover_time;
  } else {
    // The non-client messages stand in the same order as the client ones: WM_LBUTTONDOWN, one past
    // WM_MOUSEMOVE, becomes WM_NCLBUTTONDOWN. They carry the hit code in wParam and screen
    // coordinates in lParam.
    m.message = kind - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = static_cast<WPARAM>(hit);
    m.lParam = pack(pt.x, pt.y);
  }
  s.ready.push_back(m);
  s.ready_keys.emplace_back(0, false);
  return true;
}

void apply_sync(const MSG& m, std::pair<UINT, bool> key) {
  Input& s = in();
  if (m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP && key.first) {
    UINT vk = key.first;
    if (key.second) {
      // Caps Lock flips only on the transition from up to down; auto-repeat while it is held must
      // not flip it again.
      if (vk == VK_CAPITAL && !(s.sync[vk] & 0x80)) s.sync[vk] ^= 1;
      s.sync[vk] |= 0x80;
    } else {
      s.sync[vk] &= static_cast<BYTE>(~0x80);
    }
    return;
  }
  // Mouse messages carry the button state in wParam (MK_*); mirror it.
  if ((m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) || m.message == WM_MOUSEWHEEL) {
    WPARAM mk = m.message == WM_MOUSEWHEEL ? LOWORD(m.wParam) : m.wParam;
    // The low bit is kept, so only the held state follows the message.
    auto set = [&](int vk, bool on) { s.sync[vk] = static_cast<BYTE>((s.sync[vk] & 1) | (on ? 0x80 : 0)); };
    set(VK_LBUTTON, mk & MK_LBUTTON);
    set(VK_RBUTTON, mk & MK_RBUTTON);
    set(VK_MBUTTON, mk & MK_MBUTTON);
  }
}

// The high word of the layout handle selects the table; any other value there means the US one.
bool is_abnt() { return (reinterpret_cast<uintptr_t>(in().layout) >> 16) == 0x0416; }

}  // namespace

POINT cursor_pos() { return in().cursor; }

bool input_take(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  Input& s = in();
  // Events are routed only while nothing is ready, since routing sends messages and depends on the
  // focus and capture of the moment. A false from route_front ends the call so that the posted
  // WM_MOUSELEAVE can be read first.
  for (int guard = 0; s.ready.empty() && !s.raw.empty() && guard < 4096; ++guard)
    if (!route_front()) return false;
  for (size_t i = 0; i < s.ready.size(); ++i) {
    const MSG& m = s.ready[i];
    if (!get(m.hwnd)) continue;
    // A message that does not match the filter stays queued, and the search goes on past it.
    if (!filter_match(m.hwnd, m.message, filter, min, max)) continue;
    *out = m;
    if (remove) {
      // Done before the erase, because m refers into the queue. A peek without removal leaves the
      // key state untouched.
      apply_sync(m, s.ready_keys[i]);
      s.ready.erase(s.ready.begin() + static_cast<long>(i));
      s.ready_keys.erase(s.ready_keys.begin() + static_cast<long>(i));
    }
    return true;
  }
  // Messages for windows that have gone are dropped.
  for (size_t i = 0; i < s.ready.size();) {
    if (get(s.ready[i].hwnd)) {
      ++i;
      continue;
    }
    s.ready.erase(s.ready.begin() + static_cast<long>(i));
    s.ready_keys.erase(s.ready_keys.begin() + static_cast<long>(i));
  }
  return false;
}

bool input_pending() { return !in().raw.empty() || !in().ready.empty(); }

bool hover_due(DWORD* when) {
  Input& s = in();
  if (!s.hover_hwnd || !get(s.hover_hwnd)) return false;
  *when = s.hover_deadline;
  return true;
}

void hover_check(DWORD now) {
  Input& s = in();
  if (!s.hover_hwnd) return;
  if (!get(s.hover_hwnd)) {
    s.hover_hwnd = nullptr;
    return;
  }
  // The signed difference survives clock wrap: with now at 0xFFFFFFF0 and the deadline at 0x10 it
  // is -32, so the hover is not yet due.
  if (static_cast<int32_t>(now - s.hover_deadline) < 0) return;
  HWND h = s.hover_hwnd;
  // Hover is one-shot as well; the next one needs a new TrackMouseEvent call.
  s.hover_hwnd = nullptr;
  POINT p = s.cursor;
  ScreenToClient(h, &p);
  post(h, WM_MOUSEHOVER, mk_flags(s.sync), pack(p.x, p.y));
}

// Drops tracking for the window and its descendants without posting anything, and voids a double
// click begun in them.
void tracking_window_gone(HWND hwnd) {
  Input& s = in();
  if (s.leave_hwnd && is_descendant(hwnd, s.leave_hwnd)) s.leave_hwnd = nullptr;
  if (s.hover_hwnd && is_descendant(hwnd, s.hover_hwnd)) s.hover_hwnd = nullptr;
  if (s.last_hwnd && is_descendant(hwnd, s.last_hwnd)) s.last_valid = false;
}

void inject_mouse(UINT kind, int button, POINT screen, int wheel) {
  Input& s = in();
  s.cursor = screen;
  if (button >= 0 && button < 3) {
    int vk = kButtonVk[button];
    if (kind == WM_LBUTTONDOWN || kind == WM_RBUTTONDOWN || kind == WM_MBUTTONDOWN) s.async[vk] |= 0x80;
    if (kind == WM_LBUTTONUP || kind == WM_RBUTTONUP || kind == WM_MBUTTONUP) s.async[vk] &= static_cast<BYTE>(~0x80);
  }
  RawEvent ev{};
  ev.key = false;
  ev.kind = kind;
  ev.button = button;
  ev.pt = screen;
  ev.wheel = wheel;
  // Taken after the async table was updated, so a press includes its own button in the flags and a
  // release does not.
  ev.mk = mk_flags(s.async);
  ev.time = kernel::clock_now();
  s.raw.push_back(ev);
}

void inject_key(UINT vk, bool is_down) {
  Input& s = in();
  // Left and right variants are folded into the generic key, so the state tables hold one entry
  // per modifier.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
  if (vk == 0 || vk > 255) return;
  RawEvent ev{};
  ev.key = true;
  ev.kind = is_down ? WM_KEYDOWN : WM_KEYUP;
  ev.vk = vk;
  // Read before the table changes; it becomes the previously-down bit in lParam and marks
  // auto-repeat.
  ev.was_down = down(s.async, static_cast<int>(vk));
  if (is_down) {
    if (vk == VK_CAPITAL && !ev.was_down) s.async[vk] ^= 1;
    s.async[vk] |= 0x80;
  } else {
    s.async[vk] &= static_cast<BYTE>(~0x80);
  }
  // Read after the update, so pressing Alt counts as Alt held and releasing it does not.
  ev.alt = down(s.async, VK_MENU);
  ev.ctrl = down(s.async, VK_CONTROL);
  ev.time = kernel::clock_now();
  s.raw.push_back(ev);
}

void set_layout(HKL hkl) { in().layout = hkl; }

// Returns the character for a key under the present sync state, or 0 for none. The dead flag means
// the result is an accent meant to combine with the next character.
int layout_char(UINT vk, bool* dead) {
  const BYTE* st = in().sync;
  bool shift = down(st, VK_SHIFT), ctrl = down(st, VK_CONTROL), alt = down(st, VK_MENU);
  bool caps = (st[VK_CAPITAL] & 1) != 0;
  bool altgr = ctrl && alt;
  bool abnt = is_abnt();
  *dead = false;
  if (vk >= 'A' && vk <= 'Z') {
    if (altgr) {
      if (abnt && vk == 'Q') return '/';
      if (abnt && vk == 'W') return '?';
      return 0;
    }
    // Ctrl with a letter gives the control codes 1 to 26, so Ctrl+C is 3.
    if (ctrl) return static_cast<int>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other out: either alone gives a capital, both together a
    // small letter.
    return (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  }
  if (vk >= '0' && vk <= '9') {
    if (altgr && abnt) {
      static constexpr int kAltGr[10] = {0, 0xB9, 0xB2, 0xB3, 0xA3, 0xA2, 0xAC, 0, 0, 0};
      return kAltGr[vk - '0'];
    }
    if (ctrl) return 0;
    if (!shift) return static_cast<int>(vk);
    if (abnt && vk == '6') {
      *dead = true;
      return 0xA8;
    }
    // Indexed by digit with '0' first, so Shift+2 picks '@'.
    return ")!@#$%^&*("[vk - '0'];
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return ctrl ? 10 : 13;
    case VK_ESCAPE: return 27;
    case VK_BACK: return ctrl ? 127 : 8;
    case VK_TAB: return ctrl ? 0 : 9;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return abnt ? ',' : '.';
    case VK_DIVIDE: return '/';
    default: break;
  }
  struct Oem {
    BYTE vk;
    int plain, shifted, control;
    bool dead_plain, dead_shifted;
  };
  static constexpr Oem kUs[] = {
      {VK_OEM_1, ';', ':', 0, false, false},   {VK_OEM_PLUS, '=', '+', 0, false, false},
      {VK_OEM_COMMA, ',', '<', 0, false, false}, {VK_OEM_MINUS, '-', '_', 31, false, false},
      {VK_OEM_PERIOD, '.', '>', 0, false, false}, {VK_OEM_2, '/', '?', 0, false, false},
      {VK_OEM_3, '`', '~', 0, false, false},   {VK_OEM_4, '[', '{', 27, false, false},
      {VK_OEM_5, '\\', '|', 28, false, false}, {VK_OEM_6, ']', '}', 29, false, false},
      {VK_OEM_7, '\'', '"', 0, false, false},  {VK_OEM_102, '\\', '|', 28, false, false},
  };
  static constexpr Oem kAbnt[] = {
      {VK_OEM_1, 0xE7, 0xC7, 0, false, false},    {VK_OEM_PLUS, '=', '+', 0, false, false},
      {VK_OEM_COMMA, ',', '<', 0, false, false},  {VK_OEM_MINUS, '-', '_', 31, false, false},
      {VK_OEM_PERIOD, '.', '>', 0, false, false}, {VK_OEM_2, ';', ':', 0, false, false},
      {VK_OEM_3, '\'', '"', 0, false, false},     {VK_OEM_4, 0xB4, '`', 0, true, true},
      {VK_OEM_5, ']', '}', 29, false, false},     {VK_OEM_6, '[', '{', 27, false, false},
      {VK_OEM_7, '~', '^', 0, true, true},        {VK_OEM_102, '\\', '|', 28, false, false},
      {VK_ABNT_C1, '/', '?', 0, false, false},    {VK_ABNT_C2, '.', '.', 0, false, false},
  };
  if (altgr && abnt) {
    if (vk == VK_OEM_PLUS) return 0xA7;
    if (vk == VK_OEM_5) return 0xBA;
    if (vk == VK_OEM_6) return 0xAA;
    return 0;
  }
  // The spans give both tables one type, since arrays of different lengths cannot be the two
  // results of a conditional.
  for (const Oem& o : abnt ? std::span<const Oem>(kAbnt) : std::span<const Oem>(kUs)) {
    if (o.vk != vk) continue;
    // Ctrl is answered before the dead flag is set, so a control code is never reported as an
    // accent.
    if (ctrl) return o.control;
    *dead = shift ? o.dead_shifted : o.dead_plain;
    return shift ? o.shifted : o.plain;
  }
  return 0;
}

void reset_input() { in() = Input{}; }

}  // namespace user

using user::get;

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE b = user::in().sync[vk];
  // A held key makes the SHORT negative, which is what callers test; the low bit carries the
  // toggle. A held key that is toggled on reads 0xFF81.
  return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 1));
}

// Reads the table updated at injection, so it can run ahead of the messages the program has taken,
// unlike GetKeyState.
SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
  return static_cast<SHORT>((user::in().async[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(PBYTE state) {
  if (!state) return FALSE;
  std::memcpy(state, user::in().sync, 256);
  return TRUE;
}

HKL GetKeyboardLayout(DWORD /*thread*/) { return user::in().layout; }

UINT MapVirtualKeyA(UINT code, UINT type) {
  bool ext;
  switch (type) {
    case 0:
      return user::scan_code(code, &ext);
    case 1:
      // Searches the forward mapping in reverse and skips extended keys, so scan 71 finds
      // VK_NUMPAD7 and not VK_HOME.
      for (UINT vk = 1; vk < 256; ++vk)
        if (user::scan_code(vk, &ext) == code && !ext) return vk;
      return 0;
    case 2: {
      if (code >= 'A' && code <= 'Z') return code;
      if (code >= '0' && code <= '9') return code;
      return 0;
    }
    default:
      return 0;
  }
}

// On a screen the pointer is the screen's; the layer's own follows it through the input.
BOOL GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  if (!display::pointer_get(pt)) *pt = user::in().cursor;
  return TRUE;
}

// Moves the stored position and the screen's pointer, but queues no mouse event itself.
BOOL SetCursorPos(int x, int y) {
  user::in().cursor = POINT{x, y};
  display::pointer_warp(x, y);
  return TRUE;
}

BOOL SwapMouseButton(BOOL /*swap*/) { return FALSE; }

void keybd_event(BYTE vk, BYTE /*scan*/, DWORD flags, ULONG_PTR /*extra*/) {
  user::inject_key(vk, !(flags & KEYEVENTF_KEYUP));
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  user::Input& s = user::in();
  // A query overwrites the caller's structure with the tracking in force and changes nothing. If
  // both kinds are active, the window reported is the hover one.
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = 0;
    tme->hwndTrack = nullptr;
    if (s.leave_hwnd) {
      tme->dwFlags |= TME_LEAVE;
      tme->hwndTrack = s.leave_hwnd;
    }
    if (s.hover_hwnd) {
      tme->dwFlags |= TME_HOVER;
      tme->hwndTrack = s.hover_hwnd;
      tme->dwHoverTime = s.hover_time;
    }
    return TRUE;
  }
  if (!user::checked(tme->hwndTrack)) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    // Cancelling works only for the window that holds the tracking; naming another one has no
    // effect and still succeeds.
    if ((tme->dwFlags & TME_LEAVE) && s.leave_hwnd == tme->hwndTrack) s.leave_hwnd = nullptr;
    if ((tme->dwFlags & TME_HOVER) && s.hover_hwnd == tme->hwndTrack) s.hover_hwnd = nullptr;
    return TRUE;
  }
  // Where the pointer is now decides whether it is inside the window's client area.
  LRESULT hit = HTNOWHERE;
  // With the capture the window counts as under the pointer whatever lies above it, so its client
  // rectangle alone decides the hit code.
  HWND under = GetCapture() == tme->hwndTrack ? tme->hwndTrack : user::hit_window(s.cursor, &hit);
  if (GetCapture() == tme->hwndTrack) {
    user::Window* w = get(tme->hwndTrack);
    RECT c = user::screen_client(w);
    hit = PtInRect(&c, s.cursor) ? HTCLIENT : HTNOWHERE;
  }
  bool inside = under == tme->hwndTrack && hit == HTCLIENT;
  // If the pointer is already outside, the leave message is posted at once, since no later move
  // would trigger it.
  if (tme->dwFlags & TME_LEAVE) {
    if (inside)
      s.leave_hwnd = tme->hwndTrack;
    else
      user::post(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
  }
  // Hover starts only from inside the client area; otherwise the request is dropped and the call
  // still succeeds.
  if ((tme->dwFlags & TME_HOVER) && inside) {
    s.hover_hwnd = tme->hwndTrack;
    s.hover_time = tme->dwHoverTime == HOVER_DEFAULT ? user::hover_time() : tme->dwHoverTime;
    s.hover_deadline = kernel::clock_now() + s.hover_time;
  }
  return TRUE;
}
