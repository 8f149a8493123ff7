// Tray icons on the desktop: each icon of Shell_NotifyIcon shown in the screen's system tray.
#pragma once

#include <win32/testing.h>

namespace display {

// Shows the icon (window, id) in the system tray, or brings the one shown up to date; false
// when no screen shows the program or no tray manager runs there.
bool tray_show(HWND hwnd, UINT id, const PlatTrayIcon& icon);
// Takes the icon out of the tray.
void tray_remove(HWND hwnd, UINT id);

}  // namespace display
