// Menus a person chooses from: with a display, a menu the program shows (TrackPopupMenu, a menu
// bar entry, the system menu) opens as popup windows of class "#32768" on the screen and runs
// its own loop until the user picks an item or closes it.
#pragma once

#include <win32/user.h>

#include <vector>

namespace menus {

// The menu bar a popup was opened from: the user may move along it to another entry.
struct BarEntries {
  std::vector<RECT> items;  // each entry's rectangle, screen coordinates
  std::vector<bool> opens;  // the entry has a submenu and is enabled
  int current = -1;         // the entry whose menu is open
};

struct Tracked {
  UINT choice = 0;     // the command picked, 0 for none
  int next_entry = -1;  // the bar entry the user moved to instead (its menu opens next)
  bool by_key = false;  // ... with the keyboard
};

// Shows `menu` with its top-left corner at `at` (screen; moved to stay on the work area) and
// runs it: the mouse, the arrows, Enter, Escape (one level), the items' mnemonics; a press
// outside closes it (and goes on to where it was made, unless on the bar), so does the loss
// of the capture. Submenus open beside their entries. `select_first`: the menu opens from the
// keyboard, its first item highlighted.
Tracked track_on_screen(HMENU menu, HWND owner, POINT at, const BarEntries* bar = nullptr,
                        bool select_first = false);

}  // namespace menus
