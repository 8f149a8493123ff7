// The test surface of USER and KERNEL: reset, configuration, the clock, scripted actions,
// injected input and observation of windows.
#include <win32/testing.h>

#include <win32/kernel.h>
#include <win32/user.h>

#include "display/display.h"
#include "gdi/bridge.h"
#include "kernel/clock.h"
#include "kernel/kernel.h"
#include "reset.h"
#include "user/classes.h"
#include "user/input.h"
#include "user/metrics.h"
#include "user/queue.h"

namespace shell {
// Lets a test drive the library without a user: it resets the state, sets up the system it should
// see, supplies input and scripted actions, and reads windows back. A test calls plat_test_reset
// first, since that discards scripts, handlers and poll settings. Scripted actions wait in the
// shared WaitConfig until a loop runs out of messages and takes a wait step. Pending messages are
// delivered by the program's own loop or by plat_test_pump.
void reset();
void reset_tray();
}

namespace user {
void reset_trace();
void reset_messageboxes();
}  // namespace user

void plat_test_reset() {
  display::force_headless();
  // Windows go first, while everything they may call on the way out still works.
  user::reset_queue();
  user::reset_windows();
  plat::run_resets();
  user::reset_timers();
  user::reset_focus();
  user::reset_input();
  user::reset_caret_cursor();
  user::reset_menus();
  shell::reset();
  shell::reset_tray();
  // Classes go after the windows, because a window refers to its class through cls.
  user::reset_classes();
  user::reset_metrics();
  user::reset_messageboxes();
  user::reset_trace();
  // The second reset discards whatever the teardown above posted, including a quit flag raised by
  // a closing window.
  user::reset_queue();
  gdi::reset();
  gdi::set_screen_size(1024, 768);
  kernel::reset();
  kernel::reset_registry();
  kernel::clock_take_over(1000);
  gdi::geometry_changed();
}

void plat_test_set_screen_size(int width, int height) {
  user::Screen& s = user::screen();
  s.width = width;
  s.height = height;
  // The bottom 30 pixels are kept out of the work area, so a height of 768 gives 738. A height of
  // 30 or less is used whole to avoid an empty area. This overwrites an area set by
  // plat_test_set_work_area, so call that one afterwards.
  s.work = RECT{0, 0, width, height > 30 ? height - 30 : height};
  gdi::set_screen_size(width, height);
}
void plat_test_set_work_area(RECT rc) { user::screen().work = rc; }
void plat_test_set_metric(int index, int value) { user::set_metric(index, value); }
void plat_test_set_sys_color(int index, COLORREF color) { user::set_sys_color(index, color); }
void plat_test_set_keyboard_layout(HKL hkl) { user::set_layout(hkl); }
void plat_test_set_comctl_version(DWORD major, DWORD minor) {
  kernel::config().comctl_major = major;
  kernel::config().comctl_minor = minor;
}
void plat_test_set_version(DWORD major, DWORD minor, DWORD build, DWORD platform, const char* csd) {
  kernel::SystemConfig& c = kernel::config();
  c.os_major = major;
  c.os_minor = minor;
  c.os_build = build;
  c.os_platform = platform;
  c.csd = csd ? csd : "";
}
void plat_test_set_computer_name(const char* name) {
  // Null removes the override altogether, which is different from setting an empty name.
  if (name) kernel::config().computer = name;
  else kernel::config().computer.reset();
}
void plat_test_set_user_name(const char* name) {
  if (name) kernel::config().user = name;
  else kernel::config().user.reset();
}
void plat_test_set_ole_init_fails(bool fails) { kernel::config().ole_fails = fails; }
void plat_test_set_registry_string(const char* key, const char* name, const char* value) {
  kernel::set_registry_string(key, name, value);
}

void plat_test_advance_clock(DWORD ms) { kernel::clock_advance(ms); }
DWORD plat_test_clock() { return kernel::clock_now(); }

// Actions run in the order added, one for each wait step.
void plat_test_script(std::function<void()> action) { user::wait_config().script.push_back(std::move(action)); }
size_t plat_test_pending_actions() {
  const user::WaitConfig& c = user::wait_config();
  // Actions already taken stay in the vector until the last one is taken, so they are subtracted:
  // three added and one run leaves two.
  return c.script.size() - c.next;
}
// If the handler returns, the waiting loop receives WM_QUIT. With no handler, the diagnostic is
// printed and the program aborts.
void plat_test_set_failure_handler(std::function<void(const std::string&)> handler) {
  user::wait_config().on_failure = std::move(handler);
}
// At least 1: with that value, every second empty poll in a row takes a wait step.
void plat_test_set_poll_budget(int polls) { user::wait_config().poll_budget = polls < 1 ? 1 : polls; }
int plat_test_loop_depth() { return user::dispatch_depth() + 1; }

void plat_test_mouse_move(int x, int y) { user::inject_mouse(WM_MOUSEMOVE, -1, POINT{x, y}, 0); }
void plat_test_mouse_down(int button, int x, int y) {
  // Indexed by button: 0 left, 1 right, 2 middle. Other numbers are ignored.
  static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  if (button < 0 || button > 2) return;
  user::inject_mouse(kDown[button], button, POINT{x, y}, 0);
}
void plat_test_mouse_up(int button, int x, int y) {
  static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  if (button < 0 || button > 2) return;
  user::inject_mouse(kUp[button], button, POINT{x, y}, 0);
}
void plat_test_click(int x, int y) {
  plat_test_mouse_down(0, x, y);
  plat_test_mouse_up(0, x, y);
}
// Sends two clicks without moving the clock between them; whether the second counts as a double
// click is left to the input code.
void plat_test_double_click(int x, int y) {
  plat_test_click(x, y);
  plat_test_click(x, y);
}
void plat_test_wheel(int delta, int x, int y) { user::inject_mouse(WM_MOUSEWHEEL, -1, POINT{x, y}, delta); }
POINT plat_test_client_to_screen(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}
void plat_test_click_client(HWND hwnd, int x, int y) {
  POINT p = plat_test_client_to_screen(hwnd, x, y);
  plat_test_click(p.x, p.y);
}
void plat_test_key_down(int vk) { user::inject_key(static_cast<UINT>(vk), true); }
void plat_test_key_up(int vk) { user::inject_key(static_cast<UINT>(vk), false); }
void plat_test_key(int vk) {
  plat_test_key_down(vk);
  plat_test_key_up(vk);
}

// Produces key presses and not characters, so the text a window receives also depends on the
// keyboard layout in force. The tables below assume US key positions.
void plat_test_type(const char* text) {
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  static constexpr struct {
    char plain, shifted;
    int vk;
  } kOem[] = {{';', ':', VK_OEM_1}, {'=', '+', VK_OEM_PLUS}, {',', '<', VK_OEM_COMMA},
              {'-', '_', VK_OEM_MINUS}, {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2},
              {'`', '~', VK_OEM_3}, {'[', '{', VK_OEM_4}, {'\\', '|', VK_OEM_5},
              {']', '}', VK_OEM_6}, {'\'', '"', VK_OEM_7}};
  for (const char* p = text; p && *p; ++p) {
    char c = *p;
    int vk = 0;
    bool shift = false;
    if (c >= 'a' && c <= 'z') {
      // Letter keys are numbered by their capitals, so 'c' and 'C' press the same key and differ
      // only in Shift.
      vk = c - 'a' + 'A';
    } else if (c >= 'A' && c <= 'Z') {
      vk = c;
      shift = true;
    } else if (c >= '0' && c <= '9') {
      vk = c;
    } else if (c == ' ') {
      vk = VK_SPACE;
    } else if (c == '\n') {
      vk = VK_RETURN;
    } else if (c == '\t') {
      vk = VK_TAB;
    } else {
      for (int d = 0; d < 10; ++d)
        if (kShiftedDigits[d] == c) {
          vk = '0' + d;
          shift = true;
        }
      for (const auto& o : kOem) {
        if (o.plain == c) vk = o.vk;
        if (o.shifted == c) {
          vk = o.vk;
          shift = true;
        }
      }
    }
    // Characters that none of the tables know are skipped without an error.
    if (!vk) continue;
    // Shift is pressed and released around each character that needs it: "Hi" gives Shift down, H,
    // Shift up, I.
    if (shift) plat_test_key_down(VK_SHIFT);
    plat_test_key(vk);
    if (shift) plat_test_key_up(VK_SHIFT);
  }
}

void plat_test_pump() {
  MSG msg;
  // The limit ends the pump even if handling a message keeps posting another.
  for (int guard = 0; guard < 100000; ++guard) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    if (msg.message == WM_QUIT) {
      // The quit was removed by the peek, so it is raised again for the loop that should see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // Gives dialog-like windows their keyboard navigation. A message handled there must not be
    // dispatched a second time.
    if (root && (GetWindowLongA(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && IsDialogMessageA(root, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The empty peek that ended the pump must not count against the program's poll budget.
  user::wait_config().empty_polls = 0;
}

std::vector<HWND> plat_test_windows() {
  std::vector<HWND> out;
  for (HWND h : user::all_windows_in_order())
    if (user::Window* w = user::get(h); w && !w->foreign) out.push_back(h);
  return out;
}

PlatWindowInfo plat_test_window_info(HWND hwnd) {
  PlatWindowInfo info{};
  user::Window* w = user::get(hwnd);
  // An unknown window gives a zeroed record, so a null hwnd in the result tells the test that it
  // was not found.
  if (!w) return info;
  info.hwnd = hwnd;
  info.class_name = w->cls ? w->cls->name : "";
  info.text = w->text;
  info.style = w->style;
  info.exstyle = w->exstyle;
  info.window = user::screen_rect(w);
  info.client = user::screen_client(w);
  info.visible = user::visible_chain(w);
  // Looks at the window's own style only; a disabled parent does not show here.
  info.enabled = !(w->style & WS_DISABLED);
  info.parent = w->parent;
  info.owner = w->owner;
  return info;
}

int plat_test_live_windows() { return user::live_windows(); }

namespace user {
bool caret_state(HWND* owner, POINT* pos, SIZE* size, bool* visible);  // caret.cpp
}
bool plat_test_caret(HWND* owner, POINT* pos, SIZE* size, bool* visible) {
  return user::caret_state(owner, pos, size, visible);
}
HWND plat_test_create_foreign_window(RECT rc) { return user::create_foreign_window(rc); }
