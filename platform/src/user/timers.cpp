// Timers: SetTimer/KillTimer, expired timers turned into one pending WM_TIMER each (coalesced,
// last in the retrieval order), and the check DispatchMessage makes before calling a TIMERPROC.
#include "user/queue.h"

#include <win32/kernel.h>

#include "kernel/clock.h"

#include <algorithm>

namespace user {
namespace {
// Holds timers as a list of due times; nothing fires by itself. timer_take builds a WM_TIMER from
// the earliest due entry and moves its due time on, while timer_next_due tells wait_step how long
// it may sleep. As each timer has a single due time, missed periods merge into one message.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
  // Creation order, which decides between timers due at the same tick.
  DWORD seq;
};
struct Timers {
  std::vector<Timer> list;
  DWORD seq = 0;
  UINT_PTR next_thread_id = 0x7FF0;
};
Timers& timers() {
  static Timers t;
  return t;
}
// Stays correct across the wrap of the tick count, provided the times are less than 2^31 ms apart:
// 0xFFFFFFF0 comes before 0x10.
bool due_before(DWORD a, DWORD b) { return static_cast<int32_t>(a - b) < 0; }
}  // namespace

bool timer_take(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  DWORD now = kernel::clock_now();
  Timer* best = nullptr;
  for (Timer& t : timers().list) {
    if (due_before(now, t.due)) continue;
    if (!filter_match(t.hwnd, WM_TIMER, filter, min, max)) continue;
    if (!best || due_before(t.due, best->due) || (t.due == best->due && t.seq < best->seq)) best = &t;
  }
  if (!best) return false;
  *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now, cursor_pos()};
  // Counted from now and not from the old due time: a 100 ms timer due at 1000 but taken at 1350
  // is next due at 1450.
  if (remove) best->due = now + best->elapse;
  return true;
}

// *when is left untouched if there are no timers.
bool timer_next_due(DWORD* when) {
  bool any = false;
  for (const Timer& t : timers().list)
    if (!any || due_before(t.due, *when)) {
      *when = t.due;
      any = true;
    }
  return any;
}

bool timer_proc_valid(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  for (const Timer& t : timers().list)
    if (t.hwnd == hwnd && t.id == id && t.proc == proc) return true;
  return false;
}

void kill_window_timers(HWND hwnd) {
  auto& l = timers().list;
  l.erase(std::remove_if(l.begin(), l.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), l.end());
}

void reset_timers() { timers() = Timers{}; }

}  // namespace user

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  if (hwnd) {
    user::Window* w = user::checked(hwnd);
    if (!w) return 0;
    if (w->foreign) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  ms = std::clamp<UINT>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  auto& T = user::timers();
  DWORD due = kernel::clock_now() + ms;
  // Setting an existing timer again restarts it in place and keeps its sequence number.
  for (auto& t : T.list)
    if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
      t.elapse = ms;
      t.proc = proc;
      t.due = due;
      return (hwnd && !id) ? 1 : id;
    }
  // Without a window, an id that matches no timer is replaced, so the caller must keep the
  // returned one.
  if (!hwnd) id = T.next_thread_id++;
  T.list.push_back(user::Timer{hwnd, id, ms, proc, due, T.seq++});
  // Zero would mean failure, so a window timer with id 0 returns 1, though it is stored and killed
  // under 0.
  return (hwnd && !id) ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& l = user::timers().list;
  for (auto it = l.begin(); it != l.end(); ++it)
    if (it->hwnd == hwnd && it->id == id) {
      l.erase(it);
      return TRUE;
    }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
