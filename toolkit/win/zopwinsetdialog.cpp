// Setters that act on a dialog's top-level window: menu bar, icon, topmost band, full screen,
// bringing to the front, the notification-area icon and hiding from the task bar.
#include <win32/shell.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/zopwinattr.h"
#include "win/zopwinimage.h"

namespace {

// Each setter here looks up the element's window through dialogWindow and returns without effect
// when there is none; otherwise it acts on that window at once through Win32. Full screen is the
// one that keeps state between calls: it stores the old window style in BEFOREFULLSCREEN, and the
// presence of that attribute also means that full screen is on. The tray setters share
// zopwinTrayIcon, and the icon must be added before its image or tip can be changed.
constexpr UINT kTrayId = 1000;
constexpr UINT kTrayMessage = 0x466;
constexpr WPARAM kIconBig = 1;

// The dialog's window, or NULL for other classes and unmapped dialogs.
HWND dialogWindow(Zhandle* e) {
  return e && e->className == zopClassName.dialog ? zopwinWindowOf(e) : nullptr;
}

// An icon by name: a module resource; image elements become icons through the image code.
HICON namedIcon(const char* name, HWND window) { return zopwinIconByName(name, window, "ICON"); }

}  // namespace

void zopwinSetMenu(Zhandle* e, const char*, const char* value) {
  HWND window = dialogWindow(e);
  if (!window) return;
  // A new menu bar is built from the named menu; the previous one is left alone.
  Zhandle* menu = value ? ZopGetHandle(value) : nullptr;
  // A null value, a name that gives no element and an element that is not a menu all remove the
  // bar.
  if (!menu || menu->className != zopClassName.menu) {
    SetMenu(window, nullptr);
    return;
  }
  // nativeHandle is read after this call, so a native menu that the call stores there is the one
  // installed.
  zopwinAttachDialogMenu(e, menu);
  SetMenu(window, static_cast<HMENU>(menu->nativeHandle));
}

void zopwinSetIcon(Zhandle* e, const char*, const char* value) {
  HWND window = dialogWindow(e);
  if (!window) return;
  HICON icon = nullptr;
  if (value) {
    icon = namedIcon(value, window);
    // A name that gives no icon falls back to the system's application icon, whereas a null value
    // sends a null icon, which removes the big icon.
    if (!icon) icon = LoadIconA(nullptr, IDI_APPLICATION);
  }
  SendMessageA(window, WM_SETICON, kIconBig, reinterpret_cast<LPARAM>(icon));
  if (IsIconic(window)) RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// The value argument is not used: the band follows the element's TOPMOST attribute, which must
// therefore hold the new state before this runs.
void zopwinSetTopmost(Zhandle* e, const char*, const char*) {
  HWND window = dialogWindow(e);
  if (!window) return;
  SetWindowPos(window, zopwinOnlyYes(e, "TOPMOST") ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void zopwinSetFullscreen(Zhandle* e, const char*, const char* value) {
  HWND window = dialogWindow(e);
  if (!window) return;
  if (zopwinExactly(value, "YES")) {
    // A second YES has to stop here, or the stripped style would replace the saved one and the
    // borders could not be restored.
    if (zopAttribGetLocal(e, "BEFOREFULLSCREEN")) return;
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    // Kept as decimal text, so that a listing of the attributes reads it safely.
    char saved[32];
    std::snprintf(saved, sizeof saved, "%lld", static_cast<long long>(style));
    zopAttribStore(e, "BEFOREFULLSCREEN", saved);
    // For example, a style of 0x00CF0000 is saved as "13565952" and becomes 0x000B0000 here.
    SetWindowLongPtrA(window, GWL_STYLE,
                      style & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
    bool wasVisible = IsWindowVisible(window);
    ShowWindow(window, SW_HIDE);
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    int width = desktop.right - desktop.left, height = desktop.bottom - desktop.top;
    char size[40];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    ZopStoreAttribute(e, "RASTERSIZE", size);
    // SWP_FRAMECHANGED makes Windows recompute the frame, which it caches; without it the new
    // style would not take effect on the borders.
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
    if (wasVisible) ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return;
  }
  if (const char* saved = zopAttribGetLocal(e, "BEFOREFULLSCREEN")) {
    LONG_PTR style = static_cast<LONG_PTR>(std::strtoll(saved, nullptr, 10));
    bool wasVisible = IsWindowVisible(window);
    ShowWindow(window, SW_HIDE);
    SetWindowLongPtrA(window, GWL_STYLE, style);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    zopAttribSet(e, "BEFOREFULLSCREEN", nullptr);
    ZopSetAttribute(e, "SIZE", nullptr);
    if (wasVisible) ShowWindow(window, SW_SHOW);
  }
  zopAttribSet(e, "BEFOREFULLSCREEN", nullptr);
}

void zopwinSetBringFront(Zhandle* e, const char*, const char* value) {
  HWND window = dialogWindow(e);
  if (window && zopwinExactly(value, "YES")) SetForegroundWindow(window);
}

// The window and kTrayId together identify the icon, so a window has at most one. NIM_ADD
// registers just the callback message; image and tip arrive through later NIM_MODIFY calls, where
// a null argument leaves that part unchanged. A tip longer than szTip is cut to fit.
int zopwinTrayIcon(HWND window, DWORD operation, HICON icon, const char* tip) {
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof data);
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kTrayId;
  if (operation == NIM_ADD) {
    data.uFlags = NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
  } else if (operation == NIM_MODIFY) {
    if (icon) {
      data.uFlags |= NIF_ICON;
      data.hIcon = icon;
    }
    if (tip) {
      data.uFlags |= NIF_TIP;
      std::snprintf(data.szTip, sizeof data.szTip, "%s", tip);
    }
  }
  return Shell_NotifyIconA(operation, &data) ? 1 : 0;
}

void zopwinSetTray(Zhandle* e, const char*, const char* value) {
  if (HWND window = dialogWindow(e))
    zopwinTrayIcon(window, zopwinExactly(value, "YES") ? NIM_ADD : NIM_DELETE, nullptr, nullptr);
}

void zopwinSetTrayTip(Zhandle* e, const char*, const char* value) {
  if (HWND window = dialogWindow(e)) zopwinTrayIcon(window, NIM_MODIFY, nullptr, value);
}

void zopwinSetTrayImage(Zhandle* e, const char*, const char* value) {
  // When the name gives no icon, NIF_ICON stays unset and the present image remains.
  if (HWND window = dialogWindow(e)) zopwinTrayIcon(window, NIM_MODIFY, namedIcon(value, window), nullptr);
}

void zopwinSetHideTaskbar(Zhandle* e, const char*, const char* value) {
  HWND window = dialogWindow(e);
  if (!window) return;
  // The window itself is hidden, and its task bar button goes with it; a value other than YES
  // shows it again.
  UINT show = zopwinExactly(value, "YES") ? SWP_HIDEWINDOW : SWP_SHOWWINDOW;
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | show);
}
