// The thread's message queue and loop: PostMessage, the retrieval order (posted messages, input,
// the quit flag, WM_PAINT, timers), WH_GETMESSAGE hooks on every retrieval, PeekMessage/
// GetMessage/WaitMessage, DispatchMessage, TranslateMessage, and what a wait does when nothing
// is due (sleep until a timer in the program; under test the next scripted action, or a failure
// with a diagnostic instead of a hang).
#include "user/queue.h"

#include <win32/headless.h>
#include <win32/kernel.h>

#include "display/display.h"
#include "gdi/font.h"
#include "kernel/clock.h"
#include "kernel/codepage.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace user {
namespace {

// Keeps a single message queue and builds the Win32 loop calls on it. Retrieval goes through
// retrieve, which gets one message from peek_core, lets a hook change it, and records its time and
// position. When nothing matches, GetMessageA calls wait_step, which sleeps, runs a scripted
// action, moves the virtual clock or raises the quit flag, and then looks again. DispatchMessageA
// passes the result to a window procedure and counts the nesting. The state is a plain static
// without locks, so the calls belong on one thread.
struct Hook {
  HHOOK handle;
  int id;
  HOOKPROC proc;
};

struct Queue {
  std::deque<MSG> posted;
  // A flag and not a queued message, so WM_QUIT comes out only after matching posted messages and
  // input are gone.
  bool quit = false;
  int quit_code = 0;
  std::vector<Hook> hooks;  // most recently installed first
  // Zero outside any window procedure; reports add one, so the outermost loop has depth 1.
  int dispatch_depth = 0;
  LONG last_time = 0;
  DWORD last_pos = 0;
  bool failed = false;
  int failed_waits = 0;  // waits that found nothing at all to do
  // Receives the diagnostic text in place of stderr when the clock is real.
  PLATWAITPROC wait_proc = nullptr;
};
Queue& q() {
  static Queue s;
  return s;
}

// WM_PAINT is never stored: it is made up from the window's state at the moment of asking. Taking
// it clears nothing here, so the same window is reported again for as long as needs_paint holds.
bool paint_take(MSG* out, HWND filter, UINT min, UINT max) {
  for (HWND h : all_windows_in_order()) {
    Window* w = get(h);
    if (!w || w->foreign || !needs_paint(w) || !visible_chain(w)) continue;
    if (!filter_match(h, WM_PAINT, filter, min, max)) continue;
    *out = MSG{h, WM_PAINT, 0, 0, kernel::clock_now(), cursor_pos()};
    return true;
  }
  return false;
}

void run_hooks(bool remove, MSG* msg) {
  for (const Hook& h : q().hooks) {
    if (h.id != WH_GETMESSAGE) continue;
    HOOKPROC proc = h.proc;  // the hook may unhook itself while it runs
    proc(HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
    // Leaving at once also avoids stepping an iterator that the hook may have invalidated by
    // adding or removing hooks.
    return;  // the rest of the chain runs through CallNextHookEx
  }
}

// One retrieval without waiting; false when nothing matching is pending.
bool peek_core(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  // Runs before the posted list is searched, so a hover message that has just fallen due can be
  // found in this same call.
  hover_check(kernel::clock_now());
  Queue& s = q();
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    // Messages that fail the filter keep their place for a later call with a wider filter.
    if (!filter_match(it->hwnd, it->message, filter, min, max)) continue;
    *out = *it;
    if (remove) s.posted.erase(it);
    return true;
  }
  // input_take can return false and still have posted something. A changed size reveals that, and
  // the search starts again from the posted list.
  size_t posted_before = s.posted.size();
  if (input_take(out, filter, min, max, remove)) return true;
  // Routing may post a WM_MOUSELEAVE that must come out ahead of the input.
  if (s.posted.size() != posted_before) return peek_core(out, filter, min, max, remove);
  // The filter is not consulted here, so a loop that asks for one window or a narrow range still
  // learns that it must quit.
  if (s.quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quit_code), 0, kernel::clock_now(), cursor_pos()};
    if (remove) s.quit = false;
    return true;
  }
  if (paint_take(out, filter, min, max)) return true;
  return timer_take(out, filter, min, max, remove);
}

bool retrieve(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  // A local copy lets out be null and gives the hook a message it can edit before the caller sees
  // it. The recorded time and position are therefore those left by the hook.
  MSG m{};
  if (!peek_core(&m, filter, min, max, remove)) return false;
  run_hooks(remove, &m);
  q().last_time = static_cast<LONG>(m.time);
  // x goes in the low word and y in the high word: (10, 20) becomes 0x0014000A.
  q().last_pos = static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
  // Only empty polls in a row count against the budget, so any retrieved message starts the count
  // afresh.
  wait_config().empty_polls = 0;
  if (out) *out = m;
  return true;
}

// A loop that keeps waiting after being told to quit would spin for ever: stop the program.
void give_up_if_ignored(Queue& s) {
  // The first 100 calls return; the 101st prints 100 and aborts.
  if (++s.failed_waits <= 100) return;
  // abort need not flush streams, so buffered output is written out first, ahead of the error
  // text.
  std::fflush(stdout);
  std::fprintf(stderr, "message loop keeps waiting after WM_QUIT was returned %d times; stopping\n",
               s.failed_waits - 1);
  std::fflush(stderr);
  std::abort();
}

void default_failure(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

WaitConfig& wait_config() {
  static WaitConfig c;
  return c;
}

int dispatch_depth() { return q().dispatch_depth; }

bool filter_match(HWND msg_hwnd, UINT message, HWND filter, UINT min, UINT max) {
  // A filter of -1 accepts only messages without a window. A null filter accepts everything, and a
  // window handle accepts that window and its descendants.
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    if (msg_hwnd) return false;
  } else if (filter && filter != msg_hwnd && !IsChild(filter, msg_hwnd)) {
    return false;
  }
  // Both limits zero means no range at all; otherwise both ends are included.
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

void post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Time and cursor position are fixed when posting, so GetMessageTime tells when a message was
  // posted and not when it was read.
  q().posted.push_back(MSG{hwnd, msg, wp, lp, kernel::clock_now(), cursor_pos()});
}

void drop_posted_for(HWND hwnd) {
  auto& p = q().posted;
  // Erasing from a deque invalidates iterators, so the walk must go on from the one erase returns.
  for (auto it = p.begin(); it != p.end();) it = it->hwnd == hwnd ? p.erase(it) : it + 1;
}

// The texts of a window's visible descendants, so that a dialog nobody can answer (a message
// or an error shown with no display) still says what it shows.
static void append_child_texts(std::string& text, const Window* w) {
  std::string inner;
  // Children are pushed in reverse so that the first is popped first. With children A and B, and
  // A1 inside A, the texts come out as A, A1, B.
  std::vector<HWND> stack(w->children.rbegin(), w->children.rend());
  while (!stack.empty()) {
    Window* c = get(stack.back());
    stack.pop_back();
    if (!c || !visible_chain(c)) continue;
    if (!c->text.empty()) inner += (inner.empty() ? "" : " | ") + c->text;
    stack.insert(stack.end(), c->children.rbegin(), c->children.rend());
  }
  if (!inner.empty()) text += " [" + inner + "]";
}

std::string wait_diagnostic(const char* where) {
  std::string text = "message loop would wait forever in ";
  text += where;
  text += " (loop depth " + std::to_string(dispatch_depth() + 1) + "); visible windows:";
  bool any = false;
  for (HWND h : all_windows_in_order()) {
    Window* w = get(h);
    if (!w || w->foreign || w->parent || !visible_chain(w)) continue;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %#lx", static_cast<unsigned long>(plat::handle_value(h)));
    text += buf;
    text += " \"" + w->cls->name + "\" \"" + w->text + "\"";
    append_child_texts(text, w);
    any = true;
  }
  if (!any) text += " none";
  char buf[96];
  std::snprintf(buf, sizeof buf, "; focus %#lx; active %#lx",
                static_cast<unsigned long>(plat::handle_value(focus())),
                static_cast<unsigned long>(plat::handle_value(active())));
  text += buf;
  return text;
}

// Performs one step and promises no message afterwards, so callers have to look again. From the
// hover check on, `timer` means that either a timer or a hover has a due time.
void wait_step(const char* where) {
  WaitConfig& c = wait_config();
  Queue& s = q();
  DWORD when = 0;
  bool timer = timer_next_due(&when);
  DWORD hover_when = 0;
  // The signed difference keeps the order right when the tick count wraps: hover 5 against timer
  // 0xFFFFFFFB gives +10, so the timer stays the earlier one.
  if (hover_due(&hover_when) && (!timer || static_cast<int32_t>(hover_when - when) < 0)) {
    when = hover_when;
    timer = true;
  }
  if (!kernel::clock_is_virtual()) {
    if (display::wait_until(timer, when)) return;
    if (timer) {
      kernel::clock_wait_until(when);
      return;
    }
    std::string text = wait_diagnostic(where);
    if (s.wait_proc) {
      s.wait_proc(text.c_str());
    } else {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", text.c_str());
    }
    give_up_if_ignored(s);
    // The next retrieval then yields WM_QUIT, which lets an ordinary loop end instead of blocking
    // with nothing to wake it.
    s.quit = true;
    return;
  }
  if (c.next < c.script.size()) {
    // The action is moved out and the index advanced before it runs, because it may open a nested
    // loop that comes back here, or append to the script and reallocate the vector.
    std::function<void()> action = std::move(c.script[c.next]);
    c.script[c.next] = nullptr;
    ++c.next;
    // Clearing before the last action runs means that anything it adds starts a fresh list at
    // index 0.
    if (c.next == c.script.size()) {
      c.script.clear();
      c.next = 0;
    }
    if (action) action();
    return;
  }
  DWORD now = kernel::clock_now();
  // An overdue time counts as a step of 0. With now 1000 and when 1500 the step is 500, and a
  // budget of 60000 drops to 59500.
  DWORD step = timer && static_cast<int32_t>(when - now) > 0 ? when - now : 0;
  if (timer && step <= c.auto_advance_left) {
    c.auto_advance_left -= step;
    kernel::clock_wait_until(when);
    // Waiting for something already due still costs one unit; the test for a remainder keeps the
    // unsigned budget from wrapping below zero.
    if (step == 0 && c.auto_advance_left > 0) --c.auto_advance_left;
    return;
  }
  std::string text = wait_diagnostic(where);
  give_up_if_ignored(s);
  s.failed = true;
  // Set before the handler is called, so a handler that returns leaves a loop that will receive
  // WM_QUIT.
  s.quit = true;
  if (c.on_failure)
    c.on_failure(text);
  else
    default_failure(text);
}

bool modal_pump() {
  // The empty poll that ends the turn is the modal loop's, not the caller's poll budget.
  int polls = wait_config().empty_polls;
  bool quit = false;
  MSG msg;
  // Bounded: a message whose handling posts it again must not keep the modal turn from ending.
  for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has cleared the flag, so it is raised again with the same code for the caller's
      // loop. Without the break the next peek would take it once more.
      PostQuitMessage(static_cast<int>(msg.wParam));
      quit = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  wait_config().empty_polls = polls;
  // Also true when the 10000-message limit ended the turn with messages still pending.
  return !quit;
}

void reset_queue() {
  Queue& s = q();
  // The handles are released first because the list that names them is about to be replaced.
  for (const Hook& h : s.hooks) plat::handle_free(plat::handle_value(h.handle), plat::HandleKind::Hook);
  s = Queue{};
  wait_config() = WaitConfig{};
}

}  // namespace user

using user::get;
using user::Window;

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND t : user::top_levels())
      if (Window* w = get(t); w && !w->foreign) user::post(t, msg, wp, lp);
    // Success is reported even if no window received the message; foreign windows are skipped.
    return TRUE;
  }
  // A null window is valid and posts a message for the thread itself, which DispatchMessageA
  // ignores, so the loop must handle it.
  if (hwnd && !user::checked(hwnd)) return FALSE;
  user::post(hwnd, msg, wp, lp);
  return TRUE;
}

BOOL PostThreadMessageA(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) {
  if (thread != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  user::post(nullptr, msg, wp, lp);
  return TRUE;
}

void PlatSetWaitProc(PLATWAITPROC proc) { user::q().wait_proc = proc; }

// Calling this twice before a retrieval gives one WM_QUIT carrying the later code.
void PostQuitMessage(int code) {
  user::q().quit = true;
  user::q().quit_code = code;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (user::retrieve(msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
  if (display::poll() && user::retrieve(msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
  if (kernel::clock_is_virtual()) {
    user::WaitConfig& c = user::wait_config();
    // With the default budget of 1000, the 1001st empty poll in a row takes a wait step, so a loop
    // that only polls still reaches scripts and timers. The result stays FALSE; the next call
    // finds whatever the step produced.
    if (++c.empty_polls > c.poll_budget) {
      // Cleared first because the step may run an action that polls too.
      c.empty_polls = 0;
      user::wait_step("PeekMessage (poll budget spent)");
    }
  }
  return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  // The result -1 is nonzero, so callers must test for it separately from FALSE. The special
  // filter -1 is no window and skips the handle check.
  if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !user::checked(hwnd)) return -1;
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  for (;;) {
    if (user::retrieve(msg, hwnd, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    user::wait_step("GetMessage");
  }
}

BOOL WaitMessage(void) {
  MSG m;
  // Looks without removing and without running hooks, so the message is still there for the next
  // retrieval.
  if (user::peek_core(&m, nullptr, 0, 0, false)) return TRUE;
  user::wait_step("WaitMessage");
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  DWORD status = 0;
  MSG m;
  if (!user::q().posted.empty()) status |= QS_POSTMESSAGE;
  if (user::input_pending()) status |= QS_INPUT;
  if (user::paint_take(&m, nullptr, 0, 0)) status |= QS_PAINT;
  if (user::timer_take(&m, nullptr, 0, 0, false)) status |= QS_TIMER;
  status &= flags;
  // Both halves carry the same bits: QS_TIMER alone gives 0x00100010.
  return MAKELONG(status, status);
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // lParam is called only while a timer with the same window, id and procedure exists, so a
    // message whose timer was killed after retrieval is dropped.
    if (!user::timer_proc_valid(msg->hwnd, msg->wParam, proc)) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window* w = user::checked(msg->hwnd);
  if (!w) return 0;
  // A loop started inside the window procedure sees the raised count, which is how nested loops
  // are told apart in diagnostics.
  ++user::q().dispatch_depth;
  LRESULT r = user::call_proc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam, true);
  --user::q().dispatch_depth;
  return r;
}

namespace {

// Posts a character of the layout (a Windows-1252 byte): as it is under 1252, as the bytes of
// its UTF-8 form, one message each, under UTF-8.
void post_char(const MSG* msg, UINT message, BYTE ch) {
  if (ch < 0x80 || codepage::acp() != codepage::kUtf8) {
    user::post(msg->hwnd, message, ch, msg->lParam);
    return;
  }
  std::string bytes;
  codepage::append_utf8(bytes, gdi::cp1252(ch));
  // The cast stops a signed char from being sign-extended. Byte 0xE9 is posted as 0xC3 and then
  // 0xA9.
  for (char b : bytes) user::post(msg->hwnd, message, static_cast<BYTE>(b), msg->lParam);
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return FALSE;
  bool sys = m == WM_SYSKEYDOWN;
  bool dead = false;
  int ch = user::layout_char(static_cast<UINT>(msg->wParam), &dead);
  static int pending_dead = 0;
  // Keys without a character leave a waiting accent alone, so pressing Shift between accent and
  // capital letter does not cancel it.
  if (ch <= 0) return TRUE;
  if (dead) {
    pending_dead = ch;
    user::post(msg->hwnd, sys ? WM_SYSDEADCHAR : WM_DEADCHAR, static_cast<WPARAM>(ch), msg->lParam);
    return TRUE;
  }
  if (pending_dead) {
    int accent = pending_dead;
    // Cleared before the lookup, so an accent affects one following character whether or not the
    // two combine.
    pending_dead = 0;
    // Accent + base letter, as Windows-1252 composes them.
    static constexpr struct {
      int accent;
      // The two strings run in parallel: for accent 0xB4, 'e' at index 1 gives 0xE9. The space
      // entry gives the accent by itself.
      const char* base;
      const char* composed;
    } kCompose[] = {
        {0xB4, "aeiouyAEIOUY ", "\xE1\xE9\xED\xF3\xFA\xFD\xC1\xC9\xCD\xD3\xDA\xDD\xB4"},
        {0x60, "aeiouAEIOU ", "\xE0\xE8\xEC\xF2\xF9\xC0\xC8\xCC\xD2\xD9\x60"},
        {0x7E, "aonAON ", "\xE3\xF5\xF1\xC3\xD5\xD1\x7E"},
        {0x5E, "aeiouAEIOU ", "\xE2\xEA\xEE\xF4\xFB\xC2\xCA\xCE\xD4\xDB\x5E"},
        {0xA8, "aeiouyAEIOU ", "\xE4\xEB\xEF\xF6\xFC\xFF\xC4\xCB\xCF\xD6\xDC\xA8"},
    };
    for (const auto& c : kCompose) {
      if (c.accent != accent) continue;
      for (int i = 0; c.base[i]; ++i)
        if (c.base[i] == ch) {
          post_char(msg, sys ? WM_SYSCHAR : WM_CHAR, static_cast<BYTE>(c.composed[i]));
          return TRUE;
        }
    }
    // No composition exists, so the accent is sent as its own character and the base follows:
    // 0xB4, then 'x'.
    post_char(msg, sys ? WM_SYSCHAR : WM_CHAR, static_cast<BYTE>(accent));
  }
  post_char(msg, sys ? WM_SYSCHAR : WM_CHAR, static_cast<BYTE>(ch));
  return TRUE;
}

DWORD GetMessagePos(void) { return user::q().last_pos; }
LONG GetMessageTime(void) { return user::q().last_time; }

HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE /*mod*/, DWORD thread) {
  if (id != WH_GETMESSAGE) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!proc || (thread != 0 && thread != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static int token;
  HHOOK h = plat::handle_cast<HHOOK>(plat::handle_alloc(plat::HandleKind::Hook, &token));
  // Inserted at the front, so the newest hook runs first and CallNextHookEx moves on to older
  // ones.
  user::q().hooks.insert(user::q().hooks.begin(), user::Hook{h, id, proc});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto& hooks = user::q().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it)
    if (it->handle == hook) {
      hooks.erase(it);
      plat::handle_free(plat::handle_value(hook), plat::HandleKind::Hook);
      return TRUE;
    }
  SetLastError(ERROR_INVALID_HOOK_HANDLE);
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) {
  // Works on a copy, so the called hook may install or remove hooks freely. If A was installed
  // before B, passing B's handle calls A, and passing A's returns 0.
  auto hooks = user::q().hooks;
  for (size_t i = 0; i < hooks.size(); ++i) {
    if (hooks[i].handle != hook) continue;
    for (size_t j = i + 1; j < hooks.size(); ++j)
      if (hooks[j].id == hooks[i].id) return hooks[j].proc(code, wp, lp);
    return 0;
  }
  return 0;
}
