// Showing, hiding and mapping elements, modal popups with their stack of disabled dialogs, the
// visible count, the shown-dialog table and the keyboard focus.
#include <win32/kernel.h>

#include <cstring>

#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "win/zopwin.h"

namespace {

// Elements are mapped, placed and shown here, and dialogs are tracked in three pieces of shared
// state: the visible count, the table of shown dialogs and the modal stack. ZopShowXY shows an
// element and records a dialog in the table and the count; ZopPopup instead pushes a modal level,
// shows the dialog and runs a message loop until it ends. The push disables the other dialogs and
// the pop enables them again, so the two must stay paired. Callbacks may destroy elements at many
// points, so the code checks zopHandleIsAlive again before touching an element after such calls.
constexpr int kModalLevels = 16;
constexpr int kShownSlots = 100;

int visibleCount = 0;
// Is 1 exactly while modalLevel is 0 or more; push and pop change the two together.
int modalFlag = 0;
// Index of the innermost popup in modalStack, or -1 when no popup is running.
int modalLevel = -1;
// Popups nested beyond the last level: they run without a level of their own, and their end
// pops none.
int modalOverflow = 0;
Zhandle* modalStack[kModalLevels];
// Holds each dialog at most once. Removal leaves null gaps, so loops must visit the whole table
// and not stop at the first empty slot.
Zhandle* shownTable[kShownSlots];
// The last used window at the moment the outermost popup began; zopwinRestoreActive returns
// activation to it and clears it.
HWND savedActive = nullptr;

// A dialog destroyed without passing through the shown table or the modal stack must not be
// read through a stale slot.
HWND windowOf(Zhandle* e) {
  // Callers pass empty table slots too, so zopHandleIsAlive has to accept null. It must come
  // first, because nativeHandle may not be read from a destroyed element.
  HWND window = zopHandleIsAlive(e) ? static_cast<HWND>(e->nativeHandle) : nullptr;
  return window && IsWindow(window) ? window : nullptr;
}

bool isDialog(Zhandle* e) { return e && e->className == zopClassName.dialog; }

void enableDialog(Zhandle* dialog, BOOL enable) {
  if (HWND window = windowOf(dialog)) EnableWindow(window, enable);
}

// Sends every canvas of the tree (through boxes and frames) a size message with its size.
// A canvas's RESIZE_CB may destroy any element: the walk stops when one it stands on is gone.
void resizeCanvases(Zhandle* e) {
  for (Zhandle* c = e->firstChild; c; c = c->brother) {
    const char* name = c->className;
    if (name == zopClassName.canvas) {
      if (HWND window = windowOf(c)) {
        RECT r;
        GetWindowRect(window, &r);
        SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(r.right - r.left, r.bottom - r.top));
      }
    } else if (name == zopClassName.hbox || name == zopClassName.vbox ||
               name == zopClassName.zbox || name == zopClassName.frame) {
      resizeCanvases(c);
    }
    // This must run before the loop reads c->brother. The parent test also ends the walk when a
    // callback has moved the child elsewhere.
    if (!zopHandleIsAlive(e) || !zopHandleIsAlive(c) || c->parent != e) return;
  }
}

// ZOPWIN_SHOWING is set just for the duration of the VISIBLE setter, and is cleared only if the
// dialog survived it.
void setVisibleThroughSetter(Zhandle* dialog) {
  zopAttribSet(dialog, "ZOPWIN_SHOWING", "YES");
  zopwinSetAttr(dialog, "VISIBLE", "YES");
  if (zopHandleIsAlive(dialog)) zopAttribSet(dialog, "ZOPWIN_SHOWING", nullptr);
}

// Shows one element at x, y; true when SHOW_CB cancelled the show or a callback destroyed the
// element (MAP_CB, SHOW_CB, or one run by showing the window).
bool showElement(Zhandle* e, int x, int y) {
  ZopMap(e);
  if (!zopHandleIsAlive(e)) return true;
  // Read after ZopMap, since an element that was not yet mapped has no window before it.
  HWND window = windowOf(e);
  if (isDialog(e) && window) {
    const char* full = ZopGetAttribute(e, "FULLSCREEN");
    // A full-screen dialog keeps the position and size it has; placing it here would undo them.
    if (!(full && std::strcmp(full, "YES") == 0)) {
      int width = e->currentWidth + zopwinDecorationWidth(e);
      int height = e->currentHeight + zopwinDecorationHeight(e);
      zopwinPlaceDialog(&x, &y, width, height);
      resizeCanvases(e);
      if (!zopHandleIsAlive(e)) return true;
      SetWindowPos(window, HWND_TOP, x, y, width, height, 0);
      if (!zopHandleIsAlive(e)) return true;
    }
    const char* placement = ZopGetAttribute(e, "PLACEMENT");
    int show = SW_SHOWNORMAL;
    if (placement && std::strcmp(placement, "MAXIMIZED") == 0) show = SW_SHOWMAXIMIZED;
    if (placement && std::strcmp(placement, "MINIMIZED") == 0) show = SW_SHOWMINIMIZED;
    // A maximized or minimized placement applies to one show: the attribute goes back to NORMAL
    // before the window appears.
    if (show != SW_SHOWNORMAL) ZopSetAttribute(e, "PLACEMENT", "NORMAL");
    ShowWindow(window, show);
    UpdateWindow(window);
  } else if (window) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  if (!zopHandleIsAlive(e)) return true;
  if (Zcallback cb = zopwinCallbackOf(e, "SHOW_CB")) {
    if (zopwinCallbackAs<ZopwinIntCallback>(cb)(e, ZOP_SHOW) == ZOP_CLOSE) {
      // The window is looked up again because SHOW_CB may have destroyed it.
      if ((window = windowOf(e))) ShowWindow(window, SW_HIDE);
      return true;
    }
  }
  return false;
}

int popupMenu(Zhandle* menu, int x, int y) {
  HMENU native = static_cast<HMENU>(menu->nativeHandle);
  if (!native) native = zopwinCreatePopupMenu(menu);
  if (!native || !IsMenu(native)) return 1;
  if (x == ZOP_MOUSEPOS || y == ZOP_MOUSEPOS) {
    POINT cursor;
    GetCursorPos(&cursor);
    if (x == ZOP_MOUSEPOS) x = cursor.x;
    if (y == ZOP_MOUSEPOS) y = cursor.y;
  }
  // Windows closes a popup menu on a click outside it only if the owner window is in the
  // foreground.
  if (zopwinLastWindow) SetForegroundWindow(zopwinLastWindow);
  // With TPM_RETURNCMD the chosen id comes back as the result instead of as a WM_COMMAND message;
  // 0 means that the menu was dismissed, which still counts as success.
  int command = TrackPopupMenu(native, TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, 0,
                               zopwinLastWindow, nullptr);
  if (command <= 0) return 0;
  Zhandle* item = zopwinMenuItemFromId(command);
  if (!item) return 0;
  if (Zcallback cb = zopwinCallbackOf(item, "ACTION")) {
    // An item holds the native menu that contains it.
    HMENU owner = item->nativeHandle ? static_cast<HMENU>(item->nativeHandle) : native;
    UINT state = GetMenuState(owner, static_cast<UINT>(command), MF_BYCOMMAND);
    zopwinCallbackAs<ZopwinIntCallback>(cb)(item, state == MF_CHECKED ? 1 : 0);
  }
  return 0;
}

// The push comes before the show, so the other dialogs are already disabled when this one appears.
// Only the early return pops the level here: after the loop it must already be gone, because
// zopwinRestoreActive picks its window by modalLevel.
int popupDialog(Zhandle* dialog, int x, int y) {
  zopwinModalPush(dialog);
  if (showElement(dialog, x, y) || !windowOf(dialog)) {
    // Without a window there is nothing to wait for.
    zopwinModalPop();
    return 1;
  }
  int remembered = zopwinIncVisibleCount();
  setVisibleThroughSetter(dialog);
  zopwinMessageLoop();
  // Guards against counting down twice. If the count went from 1 to 2 above and hiding the dialog
  // during the loop already took it back to 1, nothing is done; if it is still 2, it drops to 1
  // here.
  if (visibleCount == remembered) zopwinDecVisibleCount();
  zopwinRestoreActive();
  return 0;
}

}  // namespace

void zopwinShowStateReset() {
  visibleCount = 0;
  modalFlag = 0;
  modalLevel = -1;
  modalOverflow = 0;
  std::memset(modalStack, 0, sizeof modalStack);
  savedActive = nullptr;
  zopwinLastWindow = nullptr;
  zopwinShownTableClear();
}

void zopwinHideEndedDialog(Zhandle* dialog) {
  HWND window = isDialog(dialog) ? windowOf(dialog) : nullptr;
  // An already hidden dialog returns early, so the count falls just once for it.
  if (!window || !IsWindowVisible(window)) return;
  ShowWindow(window, SW_HIDE);
  // A hidden dialog no longer counts as visible, so that a later loop does not wait for it.
  zopwinDecVisibleCount();
}

void zopwinLoopGivenUp(int report, int depth) {
  if (modalOverflow > 0 || modalLevel >= 0) {
    // Read before the pop, which clears the slot. A popup beyond the last level has no slot, so it
    // is neither reported nor hidden, and just its overflow count is dropped.
    Zhandle* dialog = modalOverflow > 0 ? nullptr : modalStack[modalLevel];
    if (report && windowOf(dialog)) zopwinReportUnanswered(dialog, 1, depth);
    // Popping first enables the dialog below, so that Windows has an enabled window to activate
    // when this one is hidden.
    zopwinModalPop();
    zopwinHideEndedDialog(dialog);
    return;
  }
  for (Zhandle* shown : shownTable) {
    HWND window = windowOf(shown);
    if (!window || !IsWindowVisible(window)) continue;
    if (report) zopwinReportUnanswered(shown, 0, depth);
    zopwinHideEndedDialog(shown);
  }
}

// ---- placement ----------------------------------------------------------------------------------

void zopwinPlaceDialog(int* x, int* y, int width, int height) {
  RECT screen;
  GetWindowRect(GetDesktopWindow(), &screen);
  int screenWidth = screen.right - screen.left, screenHeight = screen.bottom - screen.top;
  POINT cursor = {0, 0};
  if (*x == ZOP_MOUSEPOS || *y == ZOP_MOUSEPOS) GetCursorPos(&cursor);
  // Turns a symbolic position into pixels and leaves other values as they are. A dialog 316 wide
  // centred on a 1920 wide screen gets (1920 - 316) / 2 = 802; one wider than the screen gets a
  // negative position.
  auto place = [](int* v, int extent, int size, int mouse) {
    switch (*v) {
      case ZOP_CENTER:
      case ZOP_ANYWHERE: *v = (extent - size) / 2; break;
      case ZOP_LEFT: *v = 0; break;
      case ZOP_RIGHT: *v = extent - size; break;
      case ZOP_MOUSEPOS: *v = mouse; break;
      default: break;
    }
  };
  place(x, screenWidth, width, cursor.x);
  place(y, screenHeight, height, cursor.y);
}

// ---- visible count ------------------------------------------------------------------------------

int zopwinGetVisibleCount() { return visibleCount; }
int zopwinIncVisibleCount() { return ++visibleCount; }
int zopwinDecVisibleCount() {
  if (visibleCount > 0) --visibleCount;
  return visibleCount;
}

// ---- modal stack --------------------------------------------------------------------------------

int zopwinModalActive() { return modalFlag; }
int zopwinModalLevel() { return modalLevel; }
Zhandle* zopwinModalTop() { return modalLevel >= 0 ? modalStack[modalLevel] : nullptr; }

void zopwinModalPush(Zhandle* dialog) {
  // Levels run from 0 to 15, so a seventeenth nested popup is merely counted and disables nothing.
  if (modalLevel >= kModalLevels - 1) {
    ++modalOverflow;
    return;
  }
  ++modalLevel;
  if (modalLevel == 0) {
    modalFlag = 1;
    savedActive = zopwinLastWindow;
    for (Zhandle* shown : shownTable) enableDialog(shown, FALSE);
  } else {
    // Dialogs further down were disabled by earlier pushes, so just the previous top is left to
    // disable.
    enableDialog(modalStack[modalLevel - 1], FALSE);
  }
  modalStack[modalLevel] = dialog;
  // Needed when the popup is itself in the shown table, as the loop above has then just disabled
  // it.
  enableDialog(dialog, TRUE);
}

void zopwinModalPop() {
  // Overflowed popups are the innermost ones, so they end before a real level may be popped.
  if (modalOverflow > 0) {
    --modalOverflow;
    return;
  }
  if (modalLevel < 0) return;
  modalStack[modalLevel] = nullptr;
  --modalLevel;
  if (modalLevel >= 0) {
    enableDialog(modalStack[modalLevel], TRUE);
    return;
  }
  modalFlag = 0;
  for (Zhandle* shown : shownTable) enableDialog(shown, TRUE);
}

// Call this after the pop: it activates the popup that is now on top or, when none is left, the
// window saved by the first push.
void zopwinRestoreActive() {
  if (modalLevel >= 0) {
    if (HWND window = windowOf(modalStack[modalLevel])) SetActiveWindow(window);
    return;
  }
  if (savedActive && IsWindow(savedActive)) SetActiveWindow(savedActive);
  savedActive = nullptr;
}

// ---- shown-dialog table -------------------------------------------------------------------------

void zopwinShownTableAdd(Zhandle* dialog) {
  if (!dialog) return;
  for (Zhandle* shown : shownTable)
    if (shown == dialog) return;
  for (Zhandle*& slot : shownTable)
    if (!slot) {
      slot = dialog;
      return;
    }
}

void zopwinShownTableRemove(Zhandle* dialog) {
  if (!dialog) return;
  for (Zhandle*& slot : shownTable)
    if (slot == dialog) {
      // Once out of the table, the dialog is no longer reached by the loop in zopwinModalPop that
      // enables shown dialogs.
      enableDialog(dialog, FALSE);
      slot = nullptr;
    }
}

void zopwinShownTableClear() { std::memset(shownTable, 0, sizeof shownTable); }

// ---- show, hide, map, popup ---------------------------------------------------------------------

int ZopShow(Zhandle* element) {
  if (!element) return 1;
  // A first show centres the element, while a mapped one is shown at its current position.
  if (!element->nativeHandle) return ZopShowXY(element, ZOP_ANYWHERE, ZOP_ANYWHERE);
  return ZopShowXY(element, ZopGetInt(element, "X"), ZopGetInt(element, "Y"));
}

int ZopShowXY(Zhandle* element, int x, int y) {
  if (!element) return 1;
  // Taken before the show, so that showing a visible dialog again does not count it twice.
  bool wasVisible = windowOf(element) && IsWindowVisible(windowOf(element));
  bool cancelled = showElement(element, x, y);
  if (!zopHandleIsAlive(element)) return 1;
  if (!isDialog(element)) return cancelled ? 1 : 0;
  if (!windowOf(element)) return 1;
  // A cancelled dialog is recorded as well, since it has a window by now, but it is not counted as
  // visible.
  zopwinShownTableAdd(element);
  if (cancelled) return 1;
  if (!wasVisible) {
    zopwinIncVisibleCount();
    setVisibleThroughSetter(element);
  }
  return 0;
}

int ZopHide(Zhandle* element) {
  if (!element || !element->nativeHandle) return 1;
  if (!isDialog(element)) {
    ZopSetAttribute(element, "VISIBLE", "NO");
    return 0;
  }
  HWND window = windowOf(element);
  if (!window) return 1;
  bool wasVisible = IsWindowVisible(window);
  ShowWindow(window, SW_HIDE);
  if (wasVisible) {
    // During a popup the loop is ended instead, and popupDialog lowers the count afterwards if
    // nothing else has.
    if (modalFlag)
      zopwinEndLoop(nullptr);
    else
      zopwinDecVisibleCount();
  }
  return 0;
}

int ZopMap(Zhandle* element) {
  if (!element) return 1;
  if (element->nativeHandle) {
    // The element is already mapped, but children added since may not be, so the walk goes down
    // the whole tree.
    for (Zhandle* c = element->firstChild; c; c = c->brother) ZopMap(c);
    return 0;
  }
  zopAttribSet(element, "ZOPWIN_IS_MAPPING", "YES");
  zopMethodMap(element, element->parent);
  int failed = zopLayoutCompute(element);
  if (!failed) {
    zopwinApplyLayout(element);
    // MAP_CB runs after the layout is applied, so it sees final sizes, and not at all when the
    // layout failed.
    if (zopHandleIsAlive(element) && isDialog(element)) zopwinCallMapCb(element);
    if (!zopHandleIsAlive(element)) return 1;  // RESIZE_CB or MAP_CB destroyed the dialog
  }
  zopAttribSet(element, "ZOPWIN_IS_MAPPING", nullptr);
  return failed ? 1 : 0;
}

int ZopPopup(Zhandle* element, int x, int y) {
  if (!element) return 1;
  // A user class takes precedence over the menu test, and whatever is left is treated as a dialog
  // without a class check.
  if (element->userClass) return zopMethodPopup(element, x, y);
  if (element->className == zopClassName.menu) return popupMenu(element, x, y);
  return popupDialog(element, x, y);
}

int zopwinCallMapCb(Zhandle* element) {
  Zcallback cb = zopwinCallbackOf(element, "MAP_CB");
  return cb ? cb(element) : ZOP_DEFAULT;
}

// ---- focus ---------------------------------------------------------------------------------------

Zhandle* ZopSetFocus(Zhandle* element) {
  // Must be read before SetFocus changes it. A null element leaves no window with the focus.
  Zhandle* previous = zopwinElementFromWindow(GetFocus());
  SetFocus(element ? static_cast<HWND>(element->nativeHandle) : nullptr);
  return previous;
}

Zhandle* ZopGetFocus() { return zopwinElementFromWindow(GetFocus()); }

// ---- small services of the event paths -----------------------------------------------------------

void zopwinTrackMouse(HWND window, int hover) {
  TRACKMOUSEEVENT track;
  std::memset(&track, 0, sizeof track);
  track.cbSize = sizeof track;
  track.dwFlags = hover ? TME_HOVER : TME_LEAVE;
  track.hwndTrack = window;
  track.dwHoverTime = 1;
  TrackMouseEvent(&track);
}

void zopwinShowLastError() {
  char text[512] = {0};
  // FORMAT_MESSAGE_IGNORE_INSERTS is required because no arguments are passed for placeholders in
  // the system text. If formatting fails, the zeroed buffer gives an empty message.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text,
                 nullptr);
  MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONINFORMATION);
}
