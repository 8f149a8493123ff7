// The thread's message queue internals shared by the queue, input, timer and test sources.
#pragma once

#include "user/window.h"

#include <functional>
#include <string>

namespace user {

// Does msg (for hwnd) pass a PeekMessage/GetMessage filter?
bool filter_match(HWND msg_hwnd, UINT message, HWND filter, UINT min, UINT max);
void post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Input (input.cpp): takes the next routed input message matching the filter.
bool input_take(MSG* out, HWND filter, UINT min, UINT max, bool remove);
bool input_pending();
// Hover tracking: the time WM_MOUSEHOVER is due, and posting it once due.
bool hover_due(DWORD* when);
void hover_check(DWORD now);
POINT cursor_pos();
// The character a key gives under the current layout and synchronous key state (0: none);
// `dead` is set for a dead key.
int layout_char(UINT vk, bool* dead);

// Timers (timers.cpp).
bool timer_take(MSG* out, HWND filter, UINT min, UINT max, bool remove);
bool timer_next_due(DWORD* when);
bool timer_proc_valid(HWND hwnd, UINT_PTR id, TIMERPROC proc);

// A system modal loop's turn: delivers what is already pending (hooks run), keeping a quit
// for the caller's loop (the result is then false).
bool modal_pump();

// Waiting (queue.cpp): what a loop does when it would block.
void wait_step(const char* where);
struct WaitConfig {
  std::vector<std::function<void()>> script;
  size_t next = 0;
  std::function<void(const std::string&)> on_failure;
  int poll_budget = 1000;
  int empty_polls = 0;
  DWORD auto_advance_left = 60000;  // virtual ms a wait may skip to reach timers
};
WaitConfig& wait_config();
int dispatch_depth();
std::string wait_diagnostic(const char* where);

}  // namespace user
