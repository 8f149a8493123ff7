// The dialog window procedure, WM_COMMAND dispatch to the elements' callbacks, and the loop
// functions every event path uses: ending the current loop and calling the idle function.
#include <win32/gdi.h>
#include <win32/shell.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zopattrib.h"
#include "zopmask.h"
#include "zophandle.h"
#include "win/zopwinattr.h"

// Turns the messages of a dialog window into calls of the callbacks named in element attributes.
// zopwinDialogProc finds the dialog's element, handles the dialog-wide messages itself and passes
// WM_COMMAND to zopwinCommand, which picks the element that was operated and branches on its
// class. Where a callback's answer matters, ZOP_CLOSE leads to zopwinEndLoop. A callback may
// destroy its own element, so several handlers test zopHandleIsAlive before going on. State needed
// between messages, such as the last focus, a radio's last toggle and the old list selection, is
// kept in attributes.
HWND zopwinLastWindow = nullptr;

namespace {

// Classes are compared by address, not by text, so an element's className has to be the very
// pointer held in zopClassName.
const ZopClassNames& N = zopClassName;

typedef int (*TextIntIntCallback)(Zhandle*, const char*, int, int);
typedef int (*DropCallback)(Zhandle*, const char*, int, int, int);
typedef int (*TrayCallback)(Zhandle*, int, int, int);

bool exactly(const char* value, const char* text) {
  return value && std::strcmp(value, text) == 0;
}

Zcallback callbackOf(Zhandle* element, const char* attribute) {
  return zopwinCallbackOf(element, attribute);
}

// Calls an attribute's callback with one int argument; ZOP_DEFAULT when there is none.
int callInt(Zhandle* element, const char* attribute, int value) {
  Zcallback cb = callbackOf(element, attribute);
  return cb ? zopwinCallbackAs<ZopwinIntCallback>(cb)(element, value) : ZOP_DEFAULT;
}

int callPlain(Zhandle* element, const char* attribute) {
  Zcallback cb = callbackOf(element, attribute);
  return cb ? cb(element) : ZOP_DEFAULT;
}

HWND windowOf(Zhandle* e) { return e ? static_cast<HWND>(e->nativeHandle) : nullptr; }

// The attribute holds the bare pointer stored by zopwinNotifyGetFocus, which can outlast the
// element, hence the alive test.
Zhandle* lastFocus(Zhandle* dialog) {
  Zhandle* e = reinterpret_cast<Zhandle*>(zopAttribGetLocal(dialog, "LASTFOCUS_ZOPWIN"));
  return e && zopHandleIsAlive(e) ? e : nullptr;
}

int menuEntryState(Zhandle* item) {
  HMENU menu = static_cast<HMENU>(item->nativeHandle);
  UINT state = menu ? GetMenuState(menu, static_cast<UINT>(item->id), MF_BYCOMMAND) : 0;
  return state == MF_CHECKED ? 1 : 0;
}

// ---- command dispatch by class ------------------------------------------------------------------

void callItemAction(HWND window, Zhandle* item) {
  if (callInt(item, "ACTION", menuEntryState(item)) == ZOP_CLOSE) zopwinEndLoop(window);
}

// A toggle outside a radio reports its own new state, 1 or 0. Inside a radio the toggle remembered
// in WIN_LASTTOGGLE is unchecked and told 0 first, then the new one is remembered and told 1:
// going from A to B gives ACTION(A, 0), then ACTION(B, 1). A toggle found unchecked there only
// refreshes its image.
void toggleRule(HWND window, Zhandle* toggle) {
  int state = SendMessageA(windowOf(toggle), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  Zhandle* radio = zopGetRadio(toggle);
  if (!radio) {
    zopwinReapplyAttr(toggle, "IMAGE");
    if (callInt(toggle, "ACTION", state) == ZOP_CLOSE) zopwinEndLoop(window);
    return;
  }
  if (!state) {
    zopwinReapplyAttr(toggle, "IMAGE");
    return;
  }
  Zhandle* previous = reinterpret_cast<Zhandle*>(zopAttribGetLocal(radio, "WIN_LASTTOGGLE"));
  // Clicking the remembered toggle again must not uncheck it, and one destroyed in the meantime is
  // passed over.
  if (previous && previous != toggle && zopHandleIsAlive(previous)) {
    if (HWND other = windowOf(previous)) SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    zopwinReapplyAttr(previous, "IMAGE");
    if (callInt(previous, "ACTION", 0) == ZOP_CLOSE) zopwinEndLoop(window);
  }
  zopAttribSet(radio, "WIN_LASTTOGGLE", toggle);
  zopwinReapplyAttr(toggle, "IMAGE");
  if (callInt(toggle, "ACTION", 1) == ZOP_CLOSE) zopwinEndLoop(window);
}

std::string copyOf(const char* text) { return text ? std::string(text) : std::string(); }

// Items count from 1, and zero or less means no selection. The item's text is read by using its
// number as an attribute name, so item 3 asks for attribute "3".
void callListAction(HWND window, Zhandle* list, int item, int state) {
  if (item <= 0) return;
  Zcallback cb = callbackOf(list, "ACTION");
  if (!cb) return;
  char name[16];
  std::snprintf(name, sizeof name, "%d", item);
  const char* text = ZopGetAttribute(list, name);
  if (zopwinCallbackAs<TextIntIntCallback>(cb)(list, text, item, state) == ZOP_CLOSE)
    zopwinEndLoop(window);
}

// Compares the selection saved in LISTSEL_ZOPWIN with the present one. A multiple list reports the
// items that changed; any other list reports the old item with 0, then the new one with 1. The
// present selection is saved last, for the next notification.
void listRule(HWND window, Zhandle* list) {
  const char* oldText = zopAttribGetLocal(list, "LISTSEL_ZOPWIN");
  bool hasOld = oldText != nullptr;
  std::string old = copyOf(oldText);
  std::string now;
  if (exactly(ZopGetAttribute(list, "EDITBOX"), "YES")) {
    // CB_GETCURSEL counts from 0 and gives -1 for no selection, so the sum is 1-based and 0 stands
    // for none, which callListAction ignores.
    LRESULT selection = SendMessageA(windowOf(list), CB_GETCURSEL, 0, 0);
    now = std::to_string(static_cast<long>(selection) + 1);
  } else {
    now = copyOf(ZopGetAttribute(list, "VALUE"));
  }
  if (callbackOf(list, "ACTION")) {
    if (exactly(ZopGetAttribute(list, "MULTIPLE"), "YES")) {
      // The value carries one sign per item. Going from "+-+" to "-++" reports item 1 with 0 and
      // item 2 with 1, and leaves item 3 alone. Without a saved value only the '+' items are
      // reported. The loop stops once an ACTION has destroyed the list.
      for (size_t i = 0; i < now.size() && zopHandleIsAlive(list); ++i) {
        bool wasSelected = hasOld && i < old.size() && old[i] == '+';
        bool wasClear = hasOld && i < old.size() && old[i] == '-';
        if (now[i] == '+' && (!hasOld || wasClear))
          callListAction(window, list, static_cast<int>(i + 1), 1);
        else if (now[i] == '-' && wasSelected)
          callListAction(window, list, static_cast<int>(i + 1), 0);
      }
    } else {
      if (hasOld) callListAction(window, list, zopIntOf(old.c_str()), 0);
      if (zopHandleIsAlive(list)) callListAction(window, list, zopIntOf(now.c_str()), 1);
    }
  }
  if (!zopHandleIsAlive(list)) return;  // its ACTION destroyed it
  ZopStoreAttribute(list, "LISTSEL_ZOPWIN", now.c_str());
}

// A text with a mask that is left incomplete reports it through MASK_CB.
void checkMaskOnLeave(Zhandle* text) {
  auto* record = reinterpret_cast<ZopwinMaskRecord*>(zopAttribGetLocal(text, "__ZOPWIN_TXTINFO__"));
  if (!record) return;
  if (record->match != 2) {
    std::string value = copyOf(ZopGetAttribute(text, "VALUE"));
    char completion[ZOP_MASK_COMPLETION_SIZE];
    record->match = zopTextMaskMatch(record->mask, value.c_str(), completion);
  }
  if (record->match == 2) callInt(text, "MASK_CB", 1);
}

// A menu command has no control window and is looked up by its id. Ids up to 10 are kept out of
// that lookup, so IDOK (1) and IDCANCEL (2) fall through to the dialog's own element. A control
// without an element also resolves to the element of the window.
Zhandle* commandElement(HWND window, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  if (HIWORD(wParam) == 0 && !control && id > 10) return zopwinMenuItemFromId(id);
  if (control) {
    if (Zhandle* e = zopwinElementFromWindow(control)) return e;
  }
  return zopwinElementFromWindow(window);
}

Zhandle* namedButton(Zhandle* dialog, const char* attribute) {
  const char* name = ZopGetAttribute(dialog, attribute);
  Zhandle* button = name ? ZopGetHandle(name) : nullptr;
  return button && button->className == N.button ? button : nullptr;
}

void dialogCommand(HWND window, Zhandle* dialog, int id, int code) {
  if (code != 0) return;
  if (id == IDOK) {
    Zhandle* focus = ZopGetFocus();
    if (focus && focus->className == N.button) {
      zopwinCallAction(window, focus);
      return;
    }
    if (Zhandle* button = namedButton(dialog, "DEFAULTENTER")) zopwinCallAction(window, button);
  } else if (id == IDCANCEL) {
    if (Zhandle* button = namedButton(dialog, "DEFAULTESC")) zopwinCallAction(window, button);
  }
}

// ---- dialog messages ----------------------------------------------------------------------------

LRESULT onSize(HWND window, Zhandle* dialog, WPARAM kind, LPARAM lParam) {
  if (exactly(zopAttribGetLocal(dialog, "ZOPWIN_NOT_WM_SIZE"), "YES")) return 0;
  // The attribute tells a return from the minimized state apart from ordinary sizing, so SHOW_CB
  // gets ZOP_RESTORE only after a minimize. Returning with SIZE_RESTORED skips the layout, while
  // returning maximized runs it with the new size.
  bool minimized = zopAttribGetLocal(dialog, "ZOPWIN_MINIMIZE_STATE") != nullptr;
  bool layout = true;
  int rc = ZOP_DEFAULT;
  if (kind == SIZE_MINIMIZED) {
    rc = callInt(dialog, "SHOW_CB", ZOP_MINIMIZE);
    if (!zopHandleIsAlive(dialog)) return 0;  // SHOW_CB destroyed it
    zopAttribSet(dialog, "ZOPWIN_MINIMIZE_STATE", "YES");
    layout = false;
  } else if (minimized && (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED)) {
    rc = callInt(dialog, "SHOW_CB", ZOP_RESTORE);
    if (!zopHandleIsAlive(dialog)) return 0;
    zopAttribSet(dialog, "ZOPWIN_MINIMIZE_STATE", nullptr);
    layout = kind == SIZE_MAXIMIZED;
  }
  if (rc == ZOP_CLOSE) {
    zopwinEndLoop(window);
    return 0;
  }
  if (layout) zopwinDialogResized(dialog, LOWORD(lParam), HIWORD(lParam));
  return 0;
}

// ZOP_IGNORE leaves the dialog open. ZOP_CLOSE ends the loop, as does any other answer while a
// modal dialog is active; otherwise the dialog is only hidden. Returning 0 keeps DefWindowProc
// from destroying the window.
LRESULT onClose(HWND window, Zhandle* dialog) {
  int rc = callPlain(dialog, "CLOSE_CB");
  if (rc == ZOP_IGNORE) return 0;
  if (rc == ZOP_CLOSE || zopwinModalActive())
    zopwinEndLoop(window);
  else
    ZopHide(dialog);
  return 0;
}

// The lParam carries the mouse message itself. Buttons become 1 left, 2 middle and 3 right; a
// double click is reported with pressed 0. Mouse moves and other messages return without a
// callback.
void onTray(HWND window, Zhandle* dialog, LPARAM mouse) {
  int button = 0, pressed = 0, dbl = 0;
  switch (static_cast<UINT>(mouse)) {
    case WM_LBUTTONDOWN: button = 1, pressed = 1; break;
    case WM_LBUTTONUP: button = 1; break;
    case WM_LBUTTONDBLCLK: button = 1, dbl = 1; break;
    case WM_RBUTTONDOWN: button = 3, pressed = 1; break;
    case WM_RBUTTONUP: button = 3; break;
    case WM_RBUTTONDBLCLK: button = 3, dbl = 1; break;
    case WM_MBUTTONDOWN: button = 2, pressed = 1; break;
    case WM_MBUTTONUP: button = 2; break;
    case WM_MBUTTONDBLCLK: button = 2, dbl = 1; break;
    default: return;
  }
  Zcallback cb = callbackOf(dialog, "TRAYCLICK_CB");
  if (cb && zopwinCallbackAs<TrayCallback>(cb)(dialog, button, pressed, dbl) == ZOP_CLOSE)
    zopwinEndLoop(window);
}

// For a popup entry the low word is a position in the parent menu, not an id, so the popup's
// handle is fetched and searched for among the elements. When a menu closes, Windows sends flags
// 0xFFFF with a null menu, and the result is null.
Zhandle* menuSelectElement(Zhandle* dialog, WPARAM wParam, LPARAM lParam) {
  UINT flags = HIWORD(wParam);
  HMENU menu = reinterpret_cast<HMENU>(lParam);
  Zhandle* menuElement = nullptr;
  if (const char* name = ZopGetAttribute(dialog, "MENU")) menuElement = ZopGetHandle(name);
  if (flags & (MF_POPUP | MF_SYSMENU)) {
    HMENU popup = (flags & MF_POPUP) && menu ? GetSubMenu(menu, LOWORD(wParam)) : menu;
    return zopwinFindSubmenu(menuElement, popup);
  }
  return zopwinMenuItemFromId(LOWORD(wParam));
}

constexpr UINT kTrayMessage = WM_USER + 102;

}  // namespace

// Works in two steps: the attribute gives a function's name, and ZopGetFunction turns the name
// into the function.
Zcallback zopwinCallbackOf(Zhandle* element, const char* attribute) {
  if (!element) return nullptr;
  const char* name = ZopGetAttribute(element, attribute);
  return name ? ZopGetFunction(name) : nullptr;
}

// These can arrive while CreateWindow is still running, before an element can be tied to the
// window, so zopwinDialogProc gives them to DefWindowProc without a lookup.
int zopwinEarlyMessage(UINT message) {
  return message == WM_CREATE || message == WM_GETMINMAXINFO || message == WM_NCCREATE;
}

// ---- loop control -------------------------------------------------------------------------------

void zopwinEndLoop(HWND window) {
  if (zopwinModalActive()) zopwinModalPop();
  zopwinPostQuit();
  Zhandle* element = window ? zopwinElementFromWindow(window) : nullptr;
  zopwinHideEndedDialog(element ? ZopGetDialog(element) : nullptr);
}

void zopwinCallIdle() {
  Zcallback idle = ZopGetFunction("zop-idle");
  if (idle && idle(nullptr) == ZOP_CLOSE) zopwinEndLoop(nullptr);
}

void zopwinCallAction(HWND window, Zhandle* element) {
  if (callPlain(element, "ACTION") == ZOP_CLOSE) zopwinEndLoop(window);
}

// The callback runs before the element is recorded, so one that GETFOCUS_CB destroys is not
// recorded. Dialogs are left out too: WM_SETFOCUS of a dialog reads this record to hand the focus
// back to a control.
void zopwinNotifyGetFocus(Zhandle* element) {
  if (!element) return;
  callPlain(element, "GETFOCUS_CB");
  if (!zopHandleIsAlive(element) || element->className == N.dialog) return;  // destroyed by it
  if (Zhandle* dialog = ZopGetDialog(element)) ZopSetAttribute(dialog, "LASTFOCUS_ZOPWIN", element);
}

void zopwinNotifyKillFocus(Zhandle* element) {
  if (element) callInt(element, "KILLFOCUS_CB", 0);
}

void zopwinDropFiles(HDROP drop, Zhandle* element) {
  Zcallback cb = callbackOf(element, "DROPFILES_CB");
  if (cb) {
    int count = static_cast<int>(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));
    POINT point = {0, 0};
    DragQueryPoint(drop, &point);
    for (int i = 0; i < count; ++i) {
      UINT length = DragQueryFileA(drop, static_cast<UINT>(i), nullptr, 0);
      std::string name(length + 1, '\0');
      DragQueryFileA(drop, static_cast<UINT>(i), name.data(), length + 1);
      name.resize(length);
      // The third argument is the number of files still to come: 2, 1, 0 for three files. An
      // answer other than ZOP_DEFAULT ends the series early.
      int rc = zopwinCallbackAs<DropCallback>(cb)(element, name.c_str(), count - i - 1,
                                                  static_cast<int>(point.x),
                                                  static_cast<int>(point.y));
      if (rc != ZOP_DEFAULT || !zopHandleIsAlive(element)) break;
    }
  }
  // Runs with or without a callback, because the receiver of WM_DROPFILES has to release the
  // memory behind the handle.
  DragFinish(drop);
}

void zopwinDialogResized(Zhandle* dialog, int width, int height) {
  char size[40];
  std::snprintf(size, sizeof size, "%dx%d", width, height);
  zopAttribStore(dialog, "RASTERSIZE", size);
  zopAttribSet(dialog, "SIZE", nullptr);
  if (zopLayoutCompute(dialog) == 0 && dialog->firstChild) zopwinApplyLayout(dialog->firstChild);
  if (!zopHandleIsAlive(dialog)) return;  // a canvas's RESIZE_CB destroyed it
  HWND window = windowOf(dialog);
  if (!window) return;
  InvalidateRect(window, nullptr, TRUE);
  // With child clipping, repainting the dialog leaves out the area of its children, so they are
  // invalidated explicitly.
  if (zopAttribGetBoolean(dialog, "CLIPCHILDREN") != 0)
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Puts the colours on the control's device context and returns the brush for its background.
// Without an element or a BGCOLOR the result is null, though a FGCOLOR has been applied by then.
// The brush comes from zopwinBrushAt and is not deleted here.
HBRUSH zopwinControlColors(HWND window, HWND control, HDC dc) {
  Zhandle* element = zopwinElementFromWindow(control);
  if (!element) return nullptr;
  COLORREF colour;
  if (zopwinColorFromAttr(element, "FGCOLOR", &colour)) SetTextColor(dc, colour);
  if (!zopwinColorFromAttr(element, "BGCOLOR", &colour)) return nullptr;
  SetBkColor(dc, colour);
  HBRUSH brush = zopwinBrushAt(zopwinBrushIndex(colour));
  if (!brush) return nullptr;
  UnrealizeObject(brush);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
  return brush;
}

// Searches depth first for the submenu element with this popup handle: a menu tries its children
// in turn, a submenu compares its own handle and then goes into its first child. Other classes end
// their branch.
Zhandle* zopwinFindSubmenu(Zhandle* element, HMENU menu) {
  if (!element || !menu) return nullptr;
  if (element->className == N.menu) {
    for (Zhandle* c = element->firstChild; c; c = c->brother)
      if (Zhandle* found = zopwinFindSubmenu(c, menu)) return found;
    return nullptr;
  }
  if (element->className == N.submenu) {
    if (element->nativeHandle == menu) return element;
    return zopwinFindSubmenu(element->firstChild, menu);
  }
  return nullptr;
}

// ---- command dispatch ---------------------------------------------------------------------------

LRESULT zopwinCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  Zhandle* e = commandElement(window, wParam, lParam);
  if (!e) return 0;
  const int code = HIWORD(wParam);
  const char* c = e->className;
  if (c == N.text || c == N.multiline) {
    if (code == EN_SETFOCUS) zopwinNotifyGetFocus(e);
    if (code == EN_KILLFOCUS) {
      if (c == N.text) checkMaskOnLeave(e);
      zopwinNotifyKillFocus(e);
    }
  } else if (c == N.dialog) {
    dialogCommand(window, e, LOWORD(wParam), code);
  } else if (c == N.button || c == N.toggle) {
    if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
      if (c == N.button)
        zopwinCallAction(window, e);
      else
        toggleRule(window, e);
    } else if (code == BN_SETFOCUS) {
      zopwinNotifyGetFocus(e);
    } else if (code == BN_KILLFOCUS) {
      zopwinNotifyKillFocus(e);
    }
  } else if (c == N.list) {
    // Code 4 means gaining the focus in a plain list box but losing it in a combo box, so the kind
    // of control must be settled before the code is read. Codes 1 and 2 are treated alike for
    // both.
    bool combo = exactly(ZopGetAttribute(e, "EDITBOX"), "YES") ||
                 exactly(ZopGetAttribute(e, "DROPDOWN"), "YES");
    if (code == (combo ? 3 : 4))
      zopwinNotifyGetFocus(e);
    else if (code == (combo ? 4 : 5))
      zopwinNotifyKillFocus(e);
    else if (code == 1 || code == 2)
      listRule(window, e);
  } else if (c == N.item) {
    callItemAction(window, e);
  }
  return 0;
}

// ---- the window procedure -----------------------------------------------------------------------

LRESULT CALLBACK zopwinDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (zopwinEarlyMessage(message)) return DefWindowProcA(window, message, wParam, lParam);
  Zhandle* dialog = zopwinElementFromWindow(window);
  if (!dialog) return DefWindowProcA(window, message, wParam, lParam);
  zopwinLastWindow = window;
  switch (message) {
    case WM_DESTROY:
      // While a modal dialog is active, destroying a window ends the loop at once. Otherwise the
      // main loop ends only when no visible dialog is counted any more. NOT_WM_DESTROY turns both
      // off.
      if (!ZopGetAttribute(dialog, "NOT_WM_DESTROY")) {
        if (zopwinModalActive())
          zopwinEndLoop(window);
        else if (zopwinGetVisibleCount() == 0 && zopwinInMainLoop())
          zopwinEndLoop(window);
      }
      return 0;
    case WM_SIZE:
      return onSize(window, dialog, wParam, lParam);
    case WM_SETFOCUS:
      zopwinNotifyGetFocus(dialog);
      if (Zhandle* focus = lastFocus(dialog)) ZopSetFocus(focus);
      return 0;
    case WM_KILLFOCUS:
      zopwinNotifyKillFocus(dialog);
      return 0;
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      Zhandle* e = item && item->CtlID ? zopwinElementFromWindow(item->hwndItem) : nullptr;
      if (e && e->className == N.button) zopwinDrawButton(e, item);
      if (e && e->className == N.label) zopwinDrawLabel(e, item);
      return 1;
    }
    case WM_HELP: {
      const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
      Zhandle* e = nullptr;
      if (info && info->iContextType == HELPINFO_MENUITEM)
        e = zopwinMenuItemFromId(info->iCtrlId);
      else if (info)
        e = zopwinElementFromWindow(static_cast<HWND>(info->hItemHandle));
      if (e && callPlain(e, "HELP_CB") == ZOP_CLOSE) zopwinEndLoop(window);
      return 0;
    }
    case WM_COMMAND:
      // While this attribute is "YES" commands are dropped, so notifications that controls send
      // during that time run no callbacks.
      if (exactly(zopAttribGetLocal(dialog, "ZOPWIN_IS_MAPPING"), "YES")) return 0;
      return zopwinCommand(window, wParam, lParam);
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) return onClose(window, dialog);
      break;
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP: {
      Zhandle* menu = nullptr;
      if (const char* name = ZopGetAttribute(dialog, "MENU")) menu = ZopGetHandle(name);
      HMENU popup = reinterpret_cast<HMENU>(wParam);
      if (Zhandle* submenu = zopwinFindSubmenu(menu, popup))
        callPlain(submenu, message == WM_INITMENUPOPUP ? "OPEN_CB" : "MENUCLOSE_CB");
      return 0;
    }
    case WM_MENUSELECT: {
      Zhandle* e = menuSelectElement(dialog, wParam, lParam);
      if (e && e->className == N.item && callPlain(e, "HIGHLIGHT_CB") == ZOP_CLOSE)
        zopwinEndLoop(window);
      return 0;
    }
    case WM_ENTERMENULOOP:
      // A menu leaves the Windows focus where it is, so the element is told of the loss here and
      // of the return at WM_EXITMENULOOP.
      zopwinNotifyKillFocus(lastFocus(dialog));
      return 0;
    case WM_EXITMENULOOP:
      zopwinNotifyGetFocus(lastFocus(dialog));
      return 0;
    case WM_DROPFILES:
      zopwinDropFiles(reinterpret_cast<HDROP>(wParam), dialog);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(
          zopwinControlColors(window, reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
    case kTrayMessage:
      onTray(window, dialog, lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
