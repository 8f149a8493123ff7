// The canvas window procedure: repaint, erase, mouse buttons with capture, motion, enter and
// leave, the wheel, keys, size, focus, scroll bars, owner-drawn children and sound notices, each
// reported through the canvas's callbacks. A callback may destroy the canvas: the procedure
// stops as soon as its element is gone.
#include <win32/gdi.h>
#include <win32/shell.h>

#include <cstring>

#include "zopcanvascb.h"
#include "zophandle.h"
#include "win/zopwinattr.h"
#include "win/zopwinscroll.h"

namespace {

// One flag for all canvases, set by the first motion and cleared on leaving, so ENTERWINDOW_CB
// runs once per entry rather than at each WM_MOUSEMOVE.
int zopwinMouseInside = 0;
// Set when buttonDown takes the capture; releaseCapture clears it even when the window no longer
// holds the mouse.
int zopwinMouseCaptured = 0;
char zopwinMouseStatusText[8];

// Coordinates go negative left of or above the window while the mouse is captured: x = -5 arrives
// as 65531, and the cast to short turns it back into -5.
short signedLow(LPARAM l) { return static_cast<short>(LOWORD(l)); }
short signedHigh(LPARAM l) { return static_cast<short>(HIWORD(l)); }

// While this holds, WM_COMMAND is dropped and a size message also runs the map callback.
bool mappingNow(Zhandle* e) {
  return zopwinExactly(zopAttribGetInherited(e, "ZOPWIN_IS_MAPPING"), "YES");
}

void closeOn(int rc, HWND window) {
  if (rc == ZOP_CLOSE) zopwinEndLoop(window);
}

// Windows sends no WM_SETCURSOR while the mouse is captured, so the message is sent by hand to
// have the cursor chosen again.
void resetCursor(HWND window) {
  SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void releaseCapture(HWND window) {
  if (GetCapture() == window) ReleaseCapture();
  zopwinMouseCaptured = 0;
}

// BeginPaint and EndPaint run even without an ACTION callback: they validate the update region,
// and without them WM_PAINT would keep coming back.
LRESULT paint(HWND window, Zhandle* e) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (Zcallback cb = zopwinCallbackOf(e, "ACTION")) {
    // The device context is good only until EndPaint, so the attribute exists just for the length
    // of the callback.
    ZopSetAttribute(e, "HDC_WMPAINT", dc);
    double posx = ZopGetFloat(e, "POSX"), posy = ZopGetFloat(e, "POSY");
    int rc = zopwinCallbackAs<ZopActionCb>(cb)(e, posx, posy);
    if (zopwinStillThere(window, e)) {
      ZopSetAttribute(e, "HDC_WMPAINT", nullptr);
      closeOn(rc, window);
    }
  }
  EndPaint(window, &ps);
  return 0;
}

LRESULT erase(HWND window, Zhandle* e, HDC dc) {
  const char* action = ZopGetAttribute(e, "ACTION");
  // An application's own ACTION paints the whole picture, so the background is left alone, which
  // avoids flicker; returning 1 tells Windows that the erasing is done.
  if (action && std::strcmp(action, "zopkuv3_canvas_action") != 0) return 1;
  COLORREF colour;
  if (!zopwinColorFromAttr(e, "BGCOLOR", &colour)) return 1;
  if (HBRUSH brush = zopwinBrushAt(zopwinBrushIndex(colour))) {
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, brush);
  }
  return 1;
}

void buttonDown(HWND window, Zhandle* e, char button, WPARAM keys, LPARAM at, int dbl) {
  // Moving the focus can run callbacks, so the element is checked again before anything else is
  // read from it.
  zopwinFocusOnClick(e);
  if (!zopwinStillThere(window, e)) return;
  Zcallback cb = zopwinCallbackOf(e, "BUTTON_CB");
  if (!cb) return;
  const char* status = zopwinMouseStatus(keys, 0, dbl);
  // With the capture held, motion and the button's release still reach this canvas when the
  // pointer is dragged outside it.
  SetCapture(window);
  zopwinMouseCaptured = 1;
  int rc = zopwinCallbackAs<ZopButtonCb>(cb)(e, button, 1, signedLow(at), signedHigh(at), status);
  // The element may be gone here, so only the window handle is used, to drop the capture and its
  // flag.
  if (!zopwinStillThere(window, e)) {
    releaseCapture(window);
    return;
  }
  if (rc == ZOP_CLOSE) {
    zopwinEndLoop(window);
    releaseCapture(window);
  }
  if (GetCapture() == window) resetCursor(window);
}

void buttonUp(HWND window, Zhandle* e, char button, WPARAM keys, LPARAM at) {
  Zcallback cb = zopwinCallbackOf(e, "BUTTON_CB");
  if (!cb) return;
  // The key flags of a release no longer include the button that went up, so it is passed
  // separately to appear in the status text.
  const char* status = zopwinMouseStatus(keys, button, 0);
  // The capture ends before the callback runs, so a popup opened from it does not find the mouse
  // still held by this canvas.
  if (zopwinMouseCaptured || GetCapture() == window) releaseCapture(window);
  int rc = zopwinCallbackAs<ZopButtonCb>(cb)(e, button, 0, signedLow(at), signedHigh(at), status);
  if (!zopwinStillThere(window, e)) return;
  closeOn(rc, window);
  resetCursor(window);
}

void motion(HWND window, Zhandle* e, WPARAM keys, LPARAM at) {
  // Entering is reported before the motion itself, and its callback may already have destroyed the
  // canvas.
  zopwinEnterLeave(e, 1);
  if (!zopwinStillThere(window, e)) return;
  if (!GetClassLongPtrA(window, GCLP_HCURSOR)) SetCursor(nullptr);
  Zcallback cb = zopwinCallbackOf(e, "MOTION_CB");
  if (!cb) return;
  const char* status = zopwinMouseStatus(keys, 0, 0);
  int rc = zopwinCallbackAs<ZopMotionCb>(cb)(e, signedLow(at), signedHigh(at), status);
  if (!zopwinStillThere(window, e)) return;
  closeOn(rc, window);
  // Capture with no button down means that the release never arrived here, so the capture is
  // dropped now instead of holding the mouse on.
  if (GetCapture() == window && !(keys & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)))
    releaseCapture(window);
}

void wheel(HWND window, Zhandle* e, WPARAM wParam, LPARAM at) {
  const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
  Zcallback cb = zopwinCallbackOf(e, "WHEEL_CB");
  if (!cb) {
    zopwinWheelScroll(e, delta);
    return;
  }
  // The low word of wParam carries the key flags, the high word the wheel delta read above.
  const char* status = zopwinMouseStatus(LOWORD(wParam), 0, 0);
  // One wheel notch is 120 units: a delta of 240 is reported as 2.0, and -60 as -0.5.
  int rc = zopwinCallbackAs<ZopWheelCb>(cb)(e, static_cast<float>(delta) / 120.0f, signedLow(at),
                                            signedHigh(at), status);
  if (zopwinStillThere(window, e)) closeOn(rc, window);
}

void key(HWND window, Zhandle* e, WPARAM vk, int pressed) {
  int code = zopwinKeyCode(static_cast<int>(vk));
  Zcallback cb = zopwinCallbackOf(e, "KEYPRESS_CB");
  // A key that translates to code 0 is not reported at all.
  if (!code || !cb) return;
  int rc = zopwinCallbackAs<ZopKeypressCb>(cb)(e, code, pressed);
  if (zopwinStillThere(window, e)) closeOn(rc, window);
}

// During mapping the map callback comes before RESIZE_CB; if it destroys the canvas, the resize is
// not reported.
void size(HWND window, Zhandle* e, LPARAM l) {
  if (mappingNow(e)) {
    zopwinCallMapCb(e);
    if (!zopwinStillThere(window, e)) return;
  }
  if (Zcallback cb = zopwinCallbackOf(e, "RESIZE_CB")) {
    int rc = zopwinCallbackAs<ZopResizeCb>(cb)(e, LOWORD(l), HIWORD(l));
    if (zopwinStillThere(window, e)) closeOn(rc, window);
  }
}

// The state is 1 when the sound device opens, 0 when a block has finished and -1 when the device
// closes.
void sound(HWND window, Zhandle* e, int state) {
  if (Zcallback cb = zopwinCallbackOf(e, "WOM_CB")) {
    int rc = zopwinCallbackAs<int (*)(Zhandle*, int)>(cb)(e, state);
    if (zopwinStillThere(window, e)) closeOn(rc, window);
  }
}

}  // namespace

// Both tests are needed: an element that lives on but is no longer tied to this window also counts
// as gone.
bool zopwinStillThere(HWND window, Zhandle* element) {
  return zopHandleIsAlive(element) && zopwinElementFromWindow(window) == element;
}

// Each flag has a fixed position, blank when not set: releasing button '1' with Shift held gives
// "S 1  ", and a plain left double click gives "  1  D".
const char* zopwinMouseStatus(WPARAM keys, char released, int doubleClick) {
  char* s = zopwinMouseStatusText;
  s[0] = (keys & MK_SHIFT) ? 'S' : ' ';
  s[1] = (keys & MK_CONTROL) ? 'C' : ' ';
  s[2] = (keys & MK_LBUTTON) || released == '1' ? '1' : ' ';
  s[3] = (keys & MK_MBUTTON) || released == '2' ? '2' : ' ';
  s[4] = (keys & MK_RBUTTON) || released == '3' ? '3' : ' ';
  s[5] = doubleClick ? 'D' : '\0';
  s[6] = '\0';
  return s;
}

// Walks up from the focus window; when the focus is already in the canvas or one of its children
// it stays there, so a child control does not lose it.
void zopwinFocusOnClick(Zhandle* element) {
  HWND window = zopwinWindowOf(element);
  if (!window) return;
  for (HWND f = GetFocus(); f; f = GetParent(f))
    if (f == window) return;
  SetFocus(window);
}

void zopwinEnterLeave(Zhandle* element, int entering) {
  HWND window = zopwinWindowOf(element);
  int rc = ZOP_DEFAULT;
  if (entering) {
    // A request for WM_MOUSELEAVE is used up once the message is sent, so tracking is asked for on
    // each call, before the early return.
    if (window) zopwinTrackMouse(window, 0);
    if (zopwinMouseInside) return;
    zopwinMouseInside = 1;
    if (Zcallback cb = zopwinCallbackOf(element, "ENTERWINDOW_CB")) rc = cb(element);
  } else {
    zopwinMouseInside = 0;
    if (Zcallback cb = zopwinCallbackOf(element, "LEAVEWINDOW_CB")) rc = cb(element);
  }
  if (rc == ZOP_CLOSE && zopHandleIsAlive(element)) zopwinEndLoop(window);
}

LRESULT CALLBACK zopwinCanvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (zopwinEarlyMessage(message)) return DefWindowProcA(window, message, wParam, lParam);
  Zhandle* e = zopwinElementFromWindow(window);
  if (!e) return DefWindowProcA(window, message, wParam, lParam);
  zopwinLastWindow = window;
  switch (message) {
    case WM_COMMAND:
      // Controls can send notifications while they are being created and filled; these must not
      // run callbacks as if the user had acted.
      if (!mappingNow(e)) zopwinCommand(window, wParam, lParam);
      return 0;
    case WM_HSCROLL: zopwinHScroll(e, wParam); return 0;
    case WM_VSCROLL: zopwinVScroll(e, wParam); return 0;
    case WM_INITMENU:
      // A menu needs the mouse for itself, so a capture still held by the canvas is given up
      // first.
      if (GetCapture() == window) releaseCapture(window);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(zopwinControlColors(
          window, reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
    case WM_KEYDOWN: key(window, e, wParam, 1); return 0;
    case WM_KEYUP: key(window, e, wParam, 0); return 0;
    case WM_SIZE: size(window, e, lParam); return 0;
    case WM_SETFOCUS: zopwinNotifyGetFocus(e); return 0;
    case WM_KILLFOCUS: zopwinNotifyKillFocus(e); return 0;
    case WM_PAINT: return paint(window, e);
    case WM_ERASEBKGND: return erase(window, e, reinterpret_cast<HDC>(wParam));
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      Zhandle* child = item ? zopwinElementFromWindow(item->hwndItem) : nullptr;
      if (child && child->className == zopClassName.button) zopwinDrawButton(child, item);
      if (child && child->className == zopClassName.label) zopwinDrawLabel(child, item);
      return 1;
    }
    // Without these flags the dialog keyboard handling would take the arrow keys to move the
    // focus, and the canvas would not get them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEMOVE: motion(window, e, wParam, lParam); return 0;
    case WM_LBUTTONDOWN: buttonDown(window, e, ZOP_BUTTON1, wParam, lParam, 0); return 0;
    case WM_MBUTTONDOWN: buttonDown(window, e, ZOP_BUTTON2, wParam, lParam, 0); return 0;
    case WM_RBUTTONDOWN: buttonDown(window, e, ZOP_BUTTON3, wParam, lParam, 0); return 0;
    case WM_LBUTTONDBLCLK: buttonDown(window, e, ZOP_BUTTON1, wParam, lParam, 1); return 0;
    case WM_MBUTTONDBLCLK: buttonDown(window, e, ZOP_BUTTON2, wParam, lParam, 1); return 0;
    case WM_RBUTTONDBLCLK: buttonDown(window, e, ZOP_BUTTON3, wParam, lParam, 1); return 0;
    case WM_LBUTTONUP: buttonUp(window, e, ZOP_BUTTON1, wParam, lParam); return 0;
    case WM_MBUTTONUP: buttonUp(window, e, ZOP_BUTTON2, wParam, lParam); return 0;
    case WM_RBUTTONUP: buttonUp(window, e, ZOP_BUTTON3, wParam, lParam); return 0;
    // Returning 0 here keeps DefWindowProc from passing the wheel message on to the parent window.
    case WM_MOUSEWHEEL: wheel(window, e, wParam, lParam); return 0;
    case WM_MOUSELEAVE: zopwinEnterLeave(e, 0); return 0;
    case MM_WOM_OPEN: sound(window, e, 1); return 0;
    case MM_WOM_DONE: sound(window, e, 0); return 0;
    case MM_WOM_CLOSE: sound(window, e, -1); return 0;
    case WM_DROPFILES: zopwinDropFiles(reinterpret_cast<HDROP>(wParam), e); return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
