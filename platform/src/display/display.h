// The display back end: shows the layer's top-level window surfaces on a real screen and feeds
// the screen's input into the layer's input path. The layer stays the one source of truth; it
// calls the back end at a few points only: when the program starts using the screen metrics,
// when a loop finds nothing to do (poll), when it would wait, and for the clipboard.
#pragma once

#include <win32/types.h>

#include <string>

namespace display {

// A back end is a table of functions; headless there is none.
struct Backend {
  const char* name;
  // Brings the screen in line with the layer: windows shown, hidden, moved, retitled, stacked,
  // and the changed areas of their surfaces presented.
  void (*present)();
  // Feeds the screen's pending events into the layer's input path without waiting; true when
  // there were any.
  bool (*pump)();
  // Waits for the screen's next event, at most `timeout_ms` (negative: no limit), and pumps.
  void (*wait)(int timeout_ms);
  // The screen's clipboard text (Windows-1252); false when it has none.
  bool (*clipboard_get)(std::string* text);
  void (*clipboard_set)(const std::string& text);
};

// Screen size and work area as the back end found them.
struct ScreenInfo {
  int width = 0, height = 0;
  RECT work{};
};

// Chooses the back end once: none when ZOP_DISPLAY is "none", when neither WAYLAND_DISPLAY nor
// DISPLAY is set, once the tests have forced headless, or when the screen does not open (one
// line on standard error). Fills `screen` when a back end starts.
const Backend* start(ScreenInfo* screen);
const Backend* backend();  // the chosen one, null headless (or before start)
// A person answers what the program shows: a back end is there and the clock is real.
bool on_screen();
void force_headless();     // tests: no back end, ever, from here on
void lose_backend();       // the chosen back end failed late: headless from here on
// The screen went away: says so on standard error and ends the process with status 1.
[[noreturn]] void display_gone(const char* how);
// True when the layer's own X connection was open and the server has closed it since.
bool x_server_gone();

// Layer hooks. poll: present and pump (true when input came in). wait_until: a loop with
// nothing to do waits on the screen until the next event or `when` (if `timer`); false when
// there is no back end or nothing on screen the user could act on and no timer.
bool poll();
bool wait_until(bool timer, DWORD when);
// Something on screen the user can act on: a visible top-level window of this thread.
bool anything_shown();

}  // namespace display
