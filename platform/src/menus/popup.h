// Menus a person chooses from: with a display, a menu the program shows (TrackPopupMenu, a menu
// bar entry, the system menu) opens as popup windows of class "#32768" on the screen and runs
// its own loop until the user picks an item or closes it.
#pragma once

#include <win32/user.h>

namespace menus {

// Shows `menu` with its top-left corner at `at` (screen; moved to stay on the work area) and
// returns the command the user picked, 0 for none. Submenus open beside their entries.
UINT track_on_screen(HMENU menu, HWND owner, POINT at);

}  // namespace menus
