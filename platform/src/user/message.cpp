// Sending messages: SendMessage and CallWindowProc through the window's current procedure, the
// opt-in message trace, and the message names it reports.
#include "user/window.h"

#include <win32/kernel.h>
#include <win32/testing.h>

namespace user {
namespace {
// Clearing "on" stops recording but keeps the entries, so a trace can still be read after it was
// stopped.
struct Trace {
  bool on = false;
  std::vector<PlatTraceEntry> entries;
};
Trace& trace() {
  static Trace t;
  return t;
}
// Number of window procedures now on the stack through call_proc, back to 0 once the outermost one
// returns.
int& send_depth() {
  static int d = 0;
  return d;
}
}  // namespace

// SendMessage and CallWindowProc both end here, so tracing and the depth limit cover both. A null
// procedure gives 0 and leaves no trace entry; "posted" is only recorded and does not change the
// call.
LRESULT call_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool posted) {
  if (!proc) return 0;
  // Recorded before the call, so a message comes ahead of those its procedure sends in turn.
  if (trace().on) trace().entries.push_back(PlatTraceEntry{hwnd, msg, wp, lp, posted});
  if (send_depth() > 2000) {
    // A runaway recursion of window procedures: refuse rather than overflow the stack.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  ++send_depth();
  LRESULT r = proc(hwnd, msg, wp, lp);
  --send_depth();
  return r;
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = get(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return call_proc(w->proc, hwnd, msg, wp, lp, false);
}

void reset_trace() { trace() = Trace{}; }

}  // namespace user

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    // Works on a copy of the list because a procedure may create or destroy top-level windows;
    // get() then skips handles that have died meanwhile.
    for (HWND t : std::vector<HWND>(user::top_levels()))
      if (user::Window* w = user::get(t); w && !w->foreign) user::send(t, msg, wp, lp);
    return 0;
  }
  return user::send(hwnd, msg, wp, lp);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return user::call_proc(proc, hwnd, msg, wp, lp, false);
}

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageA(c, msg, wp, lp) : 0;
}

BOOL InSendMessage(void) { return FALSE; }

// The first name gets 0xC000, the second 0xC001, and a name seen before gets its old number again.
// Names must stay in the list in order, since the index is the number.
UINT RegisterWindowMessageA(LPCSTR name) {
  static std::vector<std::string> names;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<UINT>(0xC000 + i);
  names.emplace_back(name);
  return static_cast<UINT>(0xC000 + names.size() - 1);
}

void plat_test_trace_start() {
  user::trace().entries.clear();
  user::trace().on = true;
}
void plat_test_trace_stop() { user::trace().on = false; }
// This is the live list, not a snapshot: messages traced later are appended to it, and a new start
// empties it.
const std::vector<PlatTraceEntry>& plat_test_trace() { return user::trace().entries; }

const char* plat_test_message_name(UINT message) {
  switch (message) {
#define PLAT_MESSAGE_NAME(name, value) \
  case value:                          \
    return #name;
    PLAT_WINDOW_MESSAGES(PLAT_MESSAGE_NAME)
#undef PLAT_MESSAGE_NAME
    default:
      return message >= WM_USER ? "WM_USER+" : "?";
  }
}

std::vector<std::string> plat_test_trace_names(HWND hwnd) {
  std::vector<std::string> out;
  for (const PlatTraceEntry& e : user::trace().entries) {
    if (hwnd && e.hwnd != hwnd) continue;
    // With WM_USER at 0x400, message 0x405 becomes "WM_USER+5". Numbers from 0xC000 up are
    // registered messages, so an offset from WM_USER would mean nothing.
    if (e.message >= WM_USER && e.message < 0xC000)
      out.push_back("WM_USER+" + std::to_string(e.message - WM_USER));
    else
      out.push_back(plat_test_message_name(e.message));
  }
  return out;
}
