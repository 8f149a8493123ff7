// The driver's window procedures over the standard controls: buttons and image labels (mouse
// buttons reported through BUTTON_CB, owner-drawn faces never erased), frames and combo lists
// (backgrounds in BGCOLOR) and inactive image toggles (which take no input). Every message they
// do not consume goes on to the control's own procedure, kept in an attribute of the element.
#include <win32/gdi.h>

#include "zopcanvascb.h"
#include "zophandle.h"
#include "win/zopwinattr.h"
#include "win/zopwinsubclass.h"

namespace {

const ZopClassNames& N = zopClassName;

// Fills the client area (less what the DC's clip leaves out) with the element's BGCOLOR brush.
bool fillBackground(Zhandle* e, HDC dc, const RECT& area) {
  COLORREF colour;
  if (!zopwinColorFromAttr(e, "BGCOLOR", &colour)) return false;
  HBRUSH brush = zopwinBrushAt(zopwinBrushIndex(colour));
  if (!brush) return false;
  FillRect(dc, &area, brush);
  return true;
}

// Cuts the visible controls inside a frame out of the DC's clip, through boxes and the shown
// child of a zbox, not into nested frames and canvases.
void cutElement(HDC dc, Zhandle* frame, Zhandle* c);

void cutChildren(HDC dc, Zhandle* frame, Zhandle* container) {
  for (Zhandle* c = container->firstChild; c; c = c->brother) cutElement(dc, frame, c);
}

void cutElement(HDC dc, Zhandle* frame, Zhandle* c) {
  if (zopwinGetBooleanLocal(c, "VISIBLE") == 0) return;
  const char* k = c->className;
  if (k == N.hbox || k == N.vbox || k == N.radio || k == N.fill) {
    cutChildren(dc, frame, c);
    return;
  }
  if (k == N.zbox) {
    const char* shown = ZopGetAttribute(c, "VALUE");
    Zhandle* child = shown ? ZopGetHandle(shown) : nullptr;
    if (child && child->parent == c) cutElement(dc, frame, child);
    return;
  }
  int width = c->currentWidth, height = c->currentHeight;
  HWND w = k == N.list ? zopwinWindowOf(c) : nullptr;
  if (w) {
    // An open combo box counts whole.
    RECT r;
    GetWindowRect(w, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  int x = c->x - frame->x, y = c->y - frame->y;
  ExcludeClipRect(dc, x, y, x + width, y + height);
}

char buttonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return ZOP_BUTTON1;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return ZOP_BUTTON2;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return ZOP_BUTTON3;
    default: return 0;
  }
}

bool isUp(UINT m) { return m == WM_LBUTTONUP || m == WM_MBUTTONUP || m == WM_RBUTTONUP; }
bool isDouble(UINT m) {
  return m == WM_LBUTTONDBLCLK || m == WM_MBUTTONDBLCLK || m == WM_RBUTTONDBLCLK;
}

// False when the element went away during BUTTON_CB.
bool buttonCallback(HWND window, Zhandle* e, UINT message, WPARAM wParam, LPARAM lParam) {
  Zcallback cb = zopwinCallbackOf(e, "BUTTON_CB");
  if (!cb) return true;
  const char button = buttonOf(message);
  const bool up = isUp(message);
  const short x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  if (!up) {
    zopwinFocusOnClick(e);
    if (!zopwinStillThere(window, e)) return false;
  }
  const char* status = zopwinMouseStatus(wParam, up ? button : 0, isDouble(message));
  int rc = zopwinCallbackAs<ZopButtonCb>(cb)(e, button, up ? 0 : 1, x, y, status);
  if (!zopwinStillThere(window, e)) return false;
  if (rc == ZOP_CLOSE) {
    zopwinEndLoop(window);
    if (!up && GetCapture() == window) ReleaseCapture();
  }
  return true;
}

}  // namespace

void zopwinSubclass(HWND window, Zhandle* element, const char* attribute, WNDPROC procedure) {
  if (!window || !element) return;
  LONG_PTR previous =
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  if (previous) zopAttribSet(element, attribute, reinterpret_cast<void*>(previous));
}

WNDPROC zopwinSavedProc(Zhandle* element, const char* attribute) {
  return reinterpret_cast<WNDPROC>(zopAttribGetLocal(element, attribute));
}

LRESULT CALLBACK zopwinButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Zhandle* e = zopwinEarlyMessage(message) ? nullptr : zopwinElementFromWindow(window);
  if (!e) return DefWindowProcA(window, message, wParam, lParam);
  zopwinLastWindow = window;
  WNDPROC saved = zopwinSavedProc(e, "__ZOPWIN_BUTTONOLDPROC__");
  if (!saved) return 0;
  if (message == WM_ERASEBKGND && (GetWindowLongPtrA(window, GWL_STYLE) & 0xB)) return 1;
  if (buttonOf(message) && !buttonCallback(window, e, message, wParam, lParam)) return 0;
  return CallWindowProcA(saved, window, message, wParam, lParam);
}

LRESULT CALLBACK zopwinFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Zhandle* e = zopwinEarlyMessage(message) ? nullptr : zopwinElementFromWindow(window);
  if (!e) return DefWindowProcA(window, message, wParam, lParam);
  zopwinLastWindow = window;
  WNDPROC saved = zopwinSavedProc(e, "__ZOPWIN_FRAMEOLDPROC__");
  if (!saved) return 0;
  if (message == WM_ERASEBKGND) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT area;
    GetClientRect(window, &area);
    if (!zopAttribGetInherited(e, "TITLE")) InflateRect(&area, -2, -2);
    int state = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    cutChildren(dc, e, e);
    bool filled = fillBackground(e, dc, area);
    RestoreDC(dc, state);
    if (filled) return 1;
  }
  return CallWindowProcA(saved, window, message, wParam, lParam);
}

LRESULT CALLBACK zopwinComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Zhandle* e = zopwinEarlyMessage(message) ? nullptr : zopwinElementFromWindow(window);
  if (!e) return DefWindowProcA(window, message, wParam, lParam);
  WNDPROC saved = zopwinSavedProc(e, "__ZOPWIN_COMBOLISTOLDPROC__");
  if (!saved) return 0;
  if (message == WM_ERASEBKGND) {
    RECT area;
    GetClientRect(window, &area);
    if (fillBackground(e, reinterpret_cast<HDC>(wParam), area)) return 1;
  }
  return CallWindowProcA(saved, window, message, wParam, lParam);
}

LRESULT CALLBACK zopwinToggleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Zhandle* e = zopwinEarlyMessage(message) ? nullptr : zopwinElementFromWindow(window);
  if (!e) return DefWindowProcA(window, message, wParam, lParam);
  zopwinLastWindow = window;
  WNDPROC saved = zopwinSavedProc(e, "__ZOPWIN_TOGGLEOLDPROC__");
  if (!saved) return 0;
  if (zopwinExactly(zopAttribGetInherited(e, "ACTIVE"), "NO")) {
    switch (message) {
      case WM_MOUSEACTIVATE: return MA_NOACTIVATEANDEAT;
      case WM_NULL: case WM_SIZE: case WM_ACTIVATE: case WM_SETFOCUS: case BM_SETSTATE:
      case BM_CLICK: case WM_KEYUP:
      // The button's own procedure takes the focus and the click on a press: an inactive
      // toggle neither changes nor takes the focus.
      case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        return 0;
      default: break;
    }
  }
  return CallWindowProcA(saved, window, message, wParam, lParam);
}
