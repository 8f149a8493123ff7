// The notification area: a registry of tray icons keyed by (window, id) that Shell_NotifyIcon
// adds to, modifies and deletes from, shown in the desktop's system tray on a screen; the test
// surface raises their mouse events.
#include <win32/shell.h>

#include <win32/kernel.h>
#include <win32/testing.h>
#include <win32/user.h>

#include "display/display.h"
#include "display/tray.h"

#include <cstring>
#include <map>

namespace shell {
namespace {
std::map<std::pair<HWND, UINT>, PlatTrayIcon>& icons() {
  static std::map<std::pair<HWND, UINT>, PlatTrayIcon> m;
  return m;
}
void apply(PlatTrayIcon& icon, const NOTIFYICONDATAA& d) {
  if (d.uFlags & NIF_MESSAGE) icon.callback = d.uCallbackMessage;
  if (d.uFlags & NIF_ICON) icon.icon = d.hIcon;
  if (d.uFlags & NIF_TIP) icon.tip.assign(d.szTip, strnlen(d.szTip, sizeof d.szTip - 1));
  icon.flags |= d.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
}
}  // namespace
void reset_tray() { icons().clear(); }
}  // namespace shell

// On a screen each icon is also shown in the desktop's system tray; without a tray there, adding
// fails. Under test the registry is all there is.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
  if (!data || data->cbSize < sizeof(NOTIFYICONDATAA) || !IsWindow(data->hWnd)) return FALSE;
  auto key = std::make_pair(data->hWnd, data->uID);
  auto& m = shell::icons();
  auto it = m.find(key);
  const bool screen = display::on_screen();
  switch (message) {
    case NIM_ADD: {
      if (it != m.end()) return FALSE;
      PlatTrayIcon icon;
      shell::apply(icon, *data);
      if (screen && !display::tray_show(data->hWnd, data->uID, icon)) return FALSE;
      m[key] = icon;
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == m.end()) return FALSE;
      shell::apply(it->second, *data);
      if (screen) display::tray_show(data->hWnd, data->uID, it->second);
      return TRUE;
    case NIM_DELETE:
      if (it == m.end()) return FALSE;
      m.erase(it);
      if (screen) display::tray_remove(data->hWnd, data->uID);
      return TRUE;
    default:
      return FALSE;
  }
}

bool plat_test_tray_icon(HWND hwnd, UINT id, PlatTrayIcon* out) {
  auto it = shell::icons().find(std::make_pair(hwnd, id));
  if (it == shell::icons().end()) return false;
  if (out) *out = it->second;
  return true;
}

bool plat_test_tray_event(HWND hwnd, UINT id, UINT mouse_message) {
  auto it = shell::icons().find(std::make_pair(hwnd, id));
  if (it == shell::icons().end() || !(it->second.flags & NIF_MESSAGE) || !IsWindow(hwnd)) return false;
  return PostMessageA(hwnd, it->second.callback, id, static_cast<LPARAM>(mouse_message)) != FALSE;
}
