// Mapping: the native side of each built-in element (dialog windows, child controls, the parent
// window recorded by boxes, fills and radios), the finishing steps that apply the attributes only
// a window can carry and canvas scroll bars.
#include <win32/kernel.h>
#include <win32/shell.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zopclass.h"
#include "win/zopwinattr.h"
#include "win/zopwinimagerecord.h"
#include "win/zopwinscroll.h"
#include "win/zopwinsubclass.h"

namespace {

// Class names are compared by pointer throughout, so an element matches only when its className is
// the very pointer held in this table; a separate string with the same letters falls through to
// the canvas branch.
const ZopClassNames& N = zopClassName;

// Ambient parent for createControl, kept here rather than passed down because mapping recurses
// through zopwinMapElement. Both variables are null between mapping passes, and mapTakingDialog
// then looks the dialog up from the element.
HWND currentParentWindow = nullptr;
Zhandle* currentParentElement = nullptr;
// Raised before use, so the first control after an open gets id 51.
int controlId = 50;
int commonControls6 = 0;

// Radio-group state.
DWORD toggleStyle = BS_AUTOCHECKBOX;
// Holds WS_GROUP only from the start of a radio until its first toggle is created; that toggle
// opens the group for arrow-key movement and clears the flag.
DWORD groupFlag = 0;
// The newest toggle created in the radio being mapped, null outside one. It becomes the group's
// tab stop when no remembered toggle is alive.
Zhandle* lastToggle = nullptr;

// Neither class counter is reset when the toolkit reopens, so a later session goes on with fresh
// class numbers.
int dialogClassCounter = 0;
int canvasClassCounter = 0;

bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

DWORD visibleStyle(Zhandle* e) { return zopwinOnUnlessNo(e, "VISIBLE") ? WS_VISIBLE : 0; }

// Must follow window creation: the control styles leave WS_DISABLED out, so a control starts
// enabled and is switched off here. It never enables a window.
void disableWhenInactive(Zhandle* e) {
  if (zopwinGetBooleanLocal(e, "ACTIVE") == 0)
    if (HWND w = zopwinWindowOf(e)) EnableWindow(w, FALSE);
}

// Creates a child control at the element's position and size and enters it in the window table.
HWND createControl(Zhandle* e, DWORD exStyle, const char* cls, const char* text, DWORD style,
                   int width, int height) {
  ++controlId;
  HWND window = CreateWindowExA(exStyle, cls, text, style, e->x, e->y, width, height,
                                currentParentWindow,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                                zopwinInstance, nullptr);
  zopSetNativeHandle(e, window);
  // The window enters the table only after CreateWindowExA has returned, so messages sent during
  // creation arrive before this entry exists.
  if (window) zopwinWindowTableAdd(window, e);
  return window;
}

HWND createControl(Zhandle* e, DWORD exStyle, const char* cls, const char* text, DWORD style) {
  return createControl(e, exStyle, cls, text, style, e->currentWidth, e->currentHeight);
}

// The values 1 and 2 are added straight to the window style and mean centre and right for both
// STATIC and EDIT controls, which is why labels and texts can share them. Other values, and none,
// give 0 for left.
DWORD alignmentStyle(Zhandle* e) {
  const char* a = ZopGetAttribute(e, "ALIGNMENT");
  if (zopwinExactly(a, "ACENTER")) return 1;
  if (zopwinExactly(a, "ARIGHT")) return 2;
  return 0;
}

// Image elements named by the element's image attributes get their native record first.
void mapImages(Zhandle* e, bool all) {
  const char* names[] = {"IMAGE", "IMINACTIVE", "IMPRESS"};
  for (const char* name : names) {
    const char* value = ZopGetAttribute(e, name);
    Zhandle* image = value ? ZopGetHandle(value) : nullptr;
    // An image shared by several elements is created once: one that already has a native handle is
    // left as it is.
    if (image && image->className == N.image && !image->nativeHandle) zopwinCreateImage(image);
    // With all false the loop stops after IMAGE; labels use this because they have no inactive or
    // pressed picture to prepare.
    if (!all) break;
  }
}

// Maps every direct child, as boxes and zboxes need; dialogs, frames and radios pass only their
// first child on.
void mapChildren(Zhandle* e) {
  for (Zhandle* c = e->firstChild; c; c = c->brother) zopwinMapElement(c);
}

// ---- dialogs -------------------------------------------------------------------------------------

std::string registerDialogClass(Zhandle* dialog) {
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_PARENTDC | CS_OWNDC;
  if (zopwinOnUnlessNo(dialog, "WIN_SAVEBITS")) wc.style |= CS_SAVEBITS;
  if (zopwinOnlyYes(dialog, "CONTROL")) wc.style |= CS_HREDRAW | CS_VREDRAW;
  const char* index = ZopGetGlobal("WIN_DLGBGCOLOR");
  // Windows takes a system colour as a background brush when it is given as index plus one.
  // ZopOpen stores COLOR_BTNFACE, 15, on Windows 4 and later, so the value here is 16; without the
  // global it is 1.
  wc.hbrBackground =
      reinterpret_cast<HBRUSH>(static_cast<INT_PTR>((index ? zopIntOf(index) : 0) + 1));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpfnWndProc = zopwinDialogProc;
  wc.hInstance = zopwinInstance;
  // Every dialog has a class of its own: a name taken by someone else is passed over.
  char name[32];
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // The ZOP prefix is more than a label: the message loop's dialog-key filter recognises toolkit
    // windows by these three letters, so another prefix would stop Tab and similar keys from
    // working in the dialog. The counter advances on failed attempts too, so a taken name is not
    // tried again.
    std::snprintf(name, sizeof name, "ZOP%i", ++dialogClassCounter);
    wc.lpszClassName = name;
    if (RegisterClassA(&wc)) break;
  }
  return name;
}

void createDialog(Zhandle* dialog) {
  // Built before the window because CreateWindowExA receives the menu handle; this step also makes
  // the dialog the menu's parent.
  HMENU menu = zopwinCreateDialogMenu(dialog);
  // A title or any of the three caption boxes makes the dialog decorated, and decoration implies a
  // border. A dialog with no TITLE and MAXBOX, MINBOX and MENUBOX all NO ends undecorated and
  // becomes a bare popup, bordered only if BORDER allows it.
  bool decorated = zopAttribGetInherited(dialog, "TITLE") != nullptr;
  DWORD style = 0, exStyle = 0;
  if (zopwinOnUnlessNo(dialog, "MAXBOX")) style |= WS_MAXIMIZEBOX, decorated = true;
  if (zopwinOnUnlessNo(dialog, "MINBOX")) style |= WS_MINIMIZEBOX, decorated = true;
  if (zopwinOnUnlessNo(dialog, "MENUBOX")) style |= WS_SYSMENU, decorated = true;
  if (zopwinOnUnlessNo(dialog, "RESIZE")) style |= WS_THICKFRAME;
  if (zopAttribGetBoolean(dialog, "ACTIVE") == 0) style |= WS_DISABLED;
  bool bordered = zopwinOnUnlessNo(dialog, "BORDER") || decorated;

  HWND owner = nullptr;
  if (const char* parentName = ZopGetAttribute(dialog, "PARENTDIALOG")) {
    Zhandle* parent = ZopGetHandle(parentName);
    // The test against the dialog itself keeps a dialog that names itself as parent from mapping
    // itself again without end.
    if (is(parent, N.dialog) && parent != dialog) {
      // The owner's window must exist before this one is created, so an unmapped parent is mapped
      // now. That nested mapping clears the current parent, which does no harm here because this
      // dialog sets it only after its own window is made.
      if (!parent->nativeHandle) ZopMap(parent);
      owner = zopwinWindowOf(parent);
    }
    // Popup style applies as soon as PARENTDIALOG is set, even when the name leads to no dialog.
    // Popups get no caption from Windows by themselves, so it is added explicitly; a decorated
    // dialog without PARENTDIALOG stays overlapped, and Windows supplies its caption.
    style |= WS_POPUP;
    if (decorated)
      style |= WS_CAPTION;
    else if (bordered)
      style |= WS_BORDER;
  } else if (!decorated) {
    style |= WS_POPUP;
    if (bordered) style |= WS_BORDER;
  }
  // NATIVEPARENT holds a window handle stored as a pointer, not text.
  if (!owner) owner = reinterpret_cast<HWND>(ZopGetAttribute(dialog, "NATIVEPARENT"));

  if (zopwinOnlyYes(dialog, "TOOLBOX") && owner) exStyle |= WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
  if (zopwinOnlyYes(dialog, "CONTROL") && owner) {
    exStyle |= WS_EX_CONTROLPARENT;
    // Assigned, not added: the dialog is embedded in its owner as a child window, so the caption,
    // popup and box styles gathered above are dropped. Only the clipping styles below are added
    // afterwards.
    style = WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP;
  }
  if (zopwinOnlyYes(dialog, "HELPBUTTON")) exStyle |= WS_EX_CONTEXTHELP;

  std::string className = registerDialogClass(dialog);
  if (zopwinOnUnlessNo(dialog, "CLIPCHILDREN")) style |= WS_CLIPCHILDREN;
  style |= WS_CLIPSIBLINGS;

  const char* title = decorated ? zopAttribGetInherited(dialog, "TITLE") : nullptr;
  // The element's size is the inside of the dialog, so the decoration is added on both axes.
  // WS_VISIBLE is never among the styles, which leaves the new dialog hidden after mapping.
  HWND window = CreateWindowExA(exStyle, className.c_str(), title, style, CW_USEDEFAULT,
                                CW_USEDEFAULT, dialog->currentWidth + zopwinDecorationWidth(dialog),
                                dialog->currentHeight + zopwinDecorationHeight(dialog), owner, menu,
                                zopwinInstance, nullptr);
  zopSetNativeHandle(dialog, window);
  if (window) {
    zopwinWindowTableAdd(window, dialog);
    DragAcceptFiles(window, ZopGetAttribute(dialog, "DROPFILES_CB") ? TRUE : FALSE);
    zopwinSetDialogBrush(dialog);
    zopwinApplyCursor(dialog);
    // Attributes set before mapping had no window to act on, so the stored values are sent through
    // their setters again, the tray switch first and its tip and picture after it.
    zopwinReapplyAttr(dialog, "TRAY");
    zopwinReapplyAttr(dialog, "TRAYTIP");
    zopwinReapplyAttr(dialog, "TRAYIMAGE");
  }
  // From here controls created by the recursion become children of this dialog. Afterwards the
  // pair is set to null rather than to its former value.
  currentParentElement = dialog;
  currentParentWindow = window;
  if (dialog->firstChild) zopwinMapElement(dialog->firstChild);
  currentParentElement = nullptr;
  currentParentWindow = nullptr;
}

// ---- canvases ------------------------------------------------------------------------------------

void createCanvas(Zhandle* e) {
  const char* bars = zopAttribGetInherited(e, "SCROLLBAR");
  bool horizontal = false, vertical = false;
  if (zopwinExactly(bars, "YES")) {
    horizontal = vertical = true;
  } else {
    // Each bar can be asked for in two ways, so SCROLLBAR=VERTICAL together with SBH=YES gives
    // both bars.
    horizontal = zopwinExactly(ZopGetAttribute(e, "SBH"), "YES") ||
                 zopwinExactly(bars, "HORIZONTAL");
    vertical = zopwinExactly(ZopGetAttribute(e, "SBV"), "YES") || zopwinExactly(bars, "VERTICAL");
  }
  char className[32] = {0};
  // A canvas created again while its old window exists reuses that window's class; otherwise each
  // canvas registers its own, with the same retry over taken names as dialogs.
  if (HWND old = zopwinWindowOf(e)) {
    GetClassNameA(old, className, 31);
  } else {
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    // CS_DBLCLKS is needed for the window procedure to receive double-click messages at all.
    wc.style = CS_CLASSDC | CS_DBLCLKS;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpfnWndProc = zopwinCanvasProc;
    wc.hInstance = zopwinInstance;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      std::snprintf(className, sizeof className, "ZOPCnv%i", ++canvasClassCounter);
      wc.lpszClassName = className;
      if (RegisterClassA(&wc)) break;
    }
  }
  DWORD style = WS_CHILD | WS_TABSTOP | visibleStyle(e);
  if (horizontal) style |= WS_HSCROLL;
  if (vertical) style |= WS_VSCROLL;
  if (zopwinOnUnlessNo(e, "BORDER")) style |= WS_BORDER;
  if (zopwinOnUnlessNo(e, "CLIPCHILDREN")) style |= WS_CLIPCHILDREN;
  HWND window = createControl(e, 0, className, "canvas", style);
  if (!window) return;
  zopwinApplyCursor(e);
  // The scroll bar is set only now because it needs the window. A direction without a bar goes
  // back to position 0.0, since the user would have no way to scroll out of another one.
  if (horizontal)
    zopwinSetScrollX(e);
  else
    ZopSetAttribute(e, "POSX", "0.0");
  if (vertical)
    zopwinSetScrollY(e);
  else
    ZopSetAttribute(e, "POSY", "0.0");
  disableWhenInactive(e);
  DragAcceptFiles(window, ZopGetAttribute(e, "DROPFILES_CB") ? TRUE : FALSE);
}

void setScroll(Zhandle* e, bool vertical) {
  HWND window = zopwinWindowOf(e);
  if (!window) return;
  // Page and thumb come already scaled to the fixed range 1 to 30000. Windows limits the thumb to
  // the maximum minus page plus one, so a page of 3000 lets it reach 27001. SIF_DISABLENOSCROLL
  // greys a bar whose page covers the whole range instead of hiding it.
  ZopwinScrollBar bar = zopwinScrollBarOf(e, vertical);
  SCROLLINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 1;
  info.nMax = 30000;
  info.nPage = static_cast<UINT>(bar.page);
  info.nPos = bar.thumb;
  SetScrollInfo(window, vertical ? SB_VERT : SB_HORZ, &info, TRUE);
}

// ---- labels, lists, texts ------------------------------------------------------------------------

void createLabel(Zhandle* e) {
  mapImages(e, false);
  const char* separator = ZopGetAttribute(e, "SEPARATOR");
  const char* title = zopAttribGetInherited(e, "TITLE");
  if (zopwinExactly(separator, "HORIZONTAL") || zopwinExactly(separator, "VERTICAL")) {
    DWORD kind = zopwinExactly(separator, "HORIZONTAL") ? 0x10 : 0x11;
    createControl(e, 0, "STATIC", "", WS_CHILD | visibleStyle(e) | kind);
  } else if (ZopGetAttribute(e, "IMAGE")) {
    if (HWND w = createControl(e, 0, "BUTTON", title, BS_OWNERDRAW | WS_CHILD | visibleStyle(e))) {
      // A picture label is really an owner-drawn button sharing the button procedure; disabling it
      // keeps it from taking clicks or focus as a button would.
      EnableWindow(w, FALSE);
      zopwinSubclass(w, e, "__ZOPWIN_BUTTONOLDPROC__", zopwinButtonProc);
    }
  } else {
    createControl(e, 0, "STATIC", title, WS_CHILD | visibleStyle(e) | alignmentStyle(e));
  }
  zopwinApplyFont(e);
  disableWhenInactive(e);
}

void createList(Zhandle* e) {
  bool dropdown = zopwinOnlyYes(e, "DROPDOWN"), editbox = zopwinOnlyYes(e, "EDITBOX");
  bool multiple = zopwinOnlyYes(e, "MULTIPLE");
  bool combo = dropdown || editbox;
  HWND window;
  if (combo) {
    // DROPDOWN with EDITBOX gives an editable drop-down, DROPDOWN alone a pick-only one, and
    // EDITBOX alone an edit field over a list that stays open.
    DWORD style = dropdown && editbox ? CBS_DROPDOWN | CBS_AUTOHSCROLL
                  : dropdown          ? CBS_DROPDOWNLIST
                                      : CBS_SIMPLE | CBS_AUTOHSCROLL;
    if (commonControls6 || zopwinOnUnlessNo(e, "CLIPCHILDREN")) style |= CBS_NOINTEGRALHEIGHT;
    style |= WS_CHILD | WS_VSCROLL | WS_TABSTOP;
    if (zopwinGetBooleanLocal(e, "VISIBLE") != 0) style |= WS_VISIBLE;
    window = createControl(e, WS_EX_CLIENTEDGE, "COMBOBOX", "zopcombo", style, CW_USEDEFAULT,
                           CW_USEDEFAULT);
  } else {
    DWORD style = LBS_NOTIFY | WS_CHILD | WS_VSCROLL | WS_TABSTOP | visibleStyle(e);
    if (multiple) style |= LBS_EXTENDEDSEL;
    window = createControl(e, WS_EX_CLIENTEDGE, "LISTBOX", "zoplistbox", style);
  }
  if (!window) return;
  UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING;
  // Items are the attributes named 1, 2, 3 and so on, and the first gap ends the list: with 1, 2
  // and 4 set, two items are added.
  for (int i = 1;; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%d", i);
    const char* item = zopAttribGetInherited(e, name);
    if (!item) break;
    SendMessageA(window, add, 0, reinterpret_cast<LPARAM>(item));
  }
  if (const char* value = zopAttribGetInherited(e, "VALUE")) {
    if (multiple) {
      // In a multiple list VALUE has one character per item, and a plus marks a selected one:
      // "+-+" selects the items at indexes 0 and 2.
      for (int i = 0; value[i]; ++i)
        if (value[i] == '+') SendMessageA(window, LB_SETSEL, TRUE, i);
    } else {
      int n;
      if (zopReadInt(value, &n))
        SendMessageA(window, combo ? CB_SETCURSEL : LB_SETCURSEL,
                     static_cast<WPARAM>(zopwinIndexOf(n)), 0);
    }
  } else if (combo) {
    // Without a VALUE a combo starts on its first entry, whereas a list box starts with nothing
    // selected.
    SendMessageA(window, CB_SETCURSEL, 0, 0);
  }
  disableWhenInactive(e);
  if (!combo) return;
  // A combo's edit field and drop-down list are windows of their own, whose messages do not pass
  // through the combo's procedure. They are therefore entered in the table under the same element
  // and subclassed separately. The structure is zeroed first, so a failed query leaves both
  // handles null and these steps are skipped.
  COMBOBOXINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  GetComboBoxInfo(window, &info);
  if (editbox) {
    if (const char* nc = zopAttribGetInherited(e, "NC"))
      SendMessageA(window, CB_LIMITTEXT, static_cast<WPARAM>(zopIntOf(nc)), 0);
    if (info.hwndItem) {
      zopwinWindowTableAdd(info.hwndItem, e);
      // Kept as a raw handle for zopwinEditWindow, which reads it back when the element is a list.
      zopAttribSet(e, "_EDITBOX_ZOPWIN", info.hwndItem);
      zopwinSubclass(info.hwndItem, e, "__ZOPWIN_TEXTOLDPROC__", zopwinEditProc);
      if (zopwinExactly(ZopGetAttribute(e, "READONLY"), "YES"))
        SendMessageA(info.hwndItem, EM_SETREADONLY, TRUE, 0);
    }
  }
  if (commonControls6 && info.hwndList) {
    zopwinWindowTableAdd(info.hwndList, e);
    zopAttribSet(e, "_COMBOBOX_ZOPWIN", info.hwndList);
    zopwinSubclass(info.hwndList, e, "__ZOPWIN_COMBOLISTOLDPROC__", zopwinComboListProc);
  }
}

void createText(Zhandle* e, bool multiline) {
  int allocated = 0;
  // EDIT controls break lines only at CR LF. The conversion may return a new buffer, flagged in
  // allocated; it can be freed straight after creation because the control keeps its own copy of
  // the text.
  char* text = zopwinToCrLf(zopAttribGetInherited(e, "VALUE"), &allocated);
  DWORD style = WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ES_AUTOVSCROLL | alignmentStyle(e) |
                visibleStyle(e);
  if (zopwinOnlyYes(e, "READONLY")) style |= ES_READONLY;
  if (zopwinOnlyYes(e, "PASSWORD")) style |= ES_PASSWORD;
  // ES_WANTRETURN makes Enter insert a line break in the text instead of pressing the dialog's
  // default button.
  if (multiline) style |= ES_MULTILINE | ES_WANTRETURN | WS_HSCROLL | WS_VSCROLL;
  HWND window = createControl(e, WS_EX_CLIENTEDGE, "EDIT", text ? text : "", style);
  if (allocated) std::free(text);
  if (!window) return;
  zopwinSubclass(window, e, "__ZOPWIN_TEXTOLDPROC__", zopwinEditProc);
  if (const char* nc = zopAttribGetInherited(e, "NC"))
    SendMessageA(window, EM_LIMITTEXT, static_cast<WPARAM>(zopIntOf(nc)), 0);
  disableWhenInactive(e);
  if (multiline)
    if (const char* tab = zopAttribGetInherited(e, "TABSIZE")) {
      // The setter gets a private copy, so its text stays valid even if the call changes the
      // stored attribute.
      std::string copy = tab;
      zopwinSetTabSize(e, "TABSIZE", copy.c_str());
    }
}

// ---- radios, toggles, zboxes ---------------------------------------------------------------------

void createRadio(Zhandle* radio) {
  // A radio has no window of its own. It records the parent window as its native handle, which
  // also marks it as mapped.
  zopSetNativeHandle(radio, currentParentWindow);
  // Toggles learn that they are in a group only through these three variables. They are saved and
  // put back so that mapping a radio leaves the surrounding state, even that of an outer radio, as
  // it was.
  DWORD savedStyle = toggleStyle, savedGroup = groupFlag;
  Zhandle* savedLast = lastToggle;
  toggleStyle = BS_AUTORADIOBUTTON;
  groupFlag = WS_GROUP;
  lastToggle = nullptr;
  if (radio->firstChild) zopwinMapElement(radio->firstChild);
  toggleStyle = BS_AUTOCHECKBOX;
  // The attribute holds an element pointer, and that toggle may have been destroyed since, so it
  // is checked for life before use. Failing that, the last toggle created is taken and remembered.
  Zhandle* tabStop = reinterpret_cast<Zhandle*>(zopAttribGetInherited(radio, "WIN_LASTTOGGLE"));
  if (!tabStop || !zopHandleIsAlive(tabStop)) {
    tabStop = lastToggle;
    if (tabStop) zopAttribSet(radio, "WIN_LASTTOGGLE", tabStop);
  }
  // Only one toggle of the group gets the tab stop, so Tab enters the group once and the arrow
  // keys move inside it. With three new toggles A, B and C, A carries WS_GROUP and C gets
  // WS_TABSTOP.
  if (HWND w = zopwinWindowOf(tabStop))
    SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) | WS_TABSTOP);
  lastToggle = savedLast;
  groupFlag = savedGroup;
  toggleStyle = savedStyle == BS_AUTORADIOBUTTON ? savedStyle : BS_AUTOCHECKBOX;
}

void createToggle(Zhandle* e) {
  mapImages(e, true);
  DWORD style = toggleStyle | WS_CHILD | BS_NOTIFY | visibleStyle(e) | groupFlag;
  if (ZopGetAttribute(e, "IMAGE")) style |= BS_BITMAP | BS_PUSHLIKE;
  // True for a check box outside any radio. The first toggle of a group still has groupFlag set
  // and the later ones have lastToggle set, so all of them leave the tab stop to createRadio.
  if (!groupFlag && !lastToggle) style |= WS_TABSTOP;
  HWND window = createControl(e, 0, "BUTTON", zopAttribGetInherited(e, "TITLE"), style);
  if (!window) return;
  if (ZopGetAttribute(e, "IMAGE"))
    zopwinSubclass(window, e, "__ZOPWIN_TOGGLEOLDPROC__", zopwinToggleProc);
  if (toggleStyle == BS_AUTORADIOBUTTON) {
    groupFlag = 0;
    lastToggle = e;
  }
  // These setters act on a window, so they are run again now that the control exists.
  zopwinReapplyAttr(e, "VALUE");
  zopwinReapplyAttr(e, "IMAGE");
  zopwinReapplyAttr(e, "ACTIVE");
}

// False when the zbox gives up (no child to show).
bool createZbox(Zhandle* zbox) {
  const char* shown = ZopGetAttribute(zbox, "VALUE");
  // Nothing has been recorded yet, so the zbox keeps no native handle and a later mapping can try
  // again once VALUE is set.
  if (!shown) return false;
  std::string name = shown;
  zopSetNativeHandle(zbox, currentParentWindow);
  zopAttribStore(zbox, "DRV_ZBOX_OLDVALUE", name.c_str());
  for (Zhandle* c = zbox->firstChild; c; c = c->brother) {
    const char* childName = ZopGetName(c);
    // Hiding must come before mapping, because a control reads VISIBLE when its window style is
    // built. If no child bears the name in VALUE, all of them are hidden.
    if (!childName || name != childName) zopAttribSet(c, "VISIBLE", "NO");
  }
  mapChildren(zbox);
  return true;
}

// Runs at the end of zopwinCreateNative for all classes, even those without a window, except for a
// zbox that gave up.
void finish(Zhandle* e) {
  zopwinApplyFont(e);
  zopwinApplyWinFont(e);
  if (const char* icon = ZopGetAttribute(e, "ICON")) {
    std::string copy = icon;
    zopwinSetIcon(e, "ICON", copy.c_str());
  }
  zopwinApplyTip(e);
  zopwinSetTopmost(e, "TOPMOST", ZopGetAttribute(e, "TOPMOST"));
  zopwinReapplyAttr(e, "FULLSCREEN");
}

// Maps one element with the current parent taken from its dialog when none is current.
void mapTakingDialog(Zhandle* e, bool toMethod) {
  bool took = false;
  // Dialogs, colours, images and menus are created without a parent window; anything else mapped
  // on its own borrows the window of its dialog for the length of this call.
  if (!currentParentElement && !currentParentWindow && !is(e, N.dialog) && !is(e, N.color) &&
      !is(e, N.image) && !is(e, N.menu)) {
    Zhandle* dialog = ZopGetDialog(e);
    // Outside any dialog there is no window to create a control in.
    if (!is(dialog, N.dialog) || !zopwinWindowOf(dialog)) return;
    currentParentElement = dialog;
    currentParentWindow = zopwinWindowOf(dialog);
    took = true;
  }
  // A user class maps through its own method. zopwinMapWithParent passes false, which goes
  // straight to native creation even for such a class.
  if (toMethod)
    zopMethodMap(e, currentParentElement);
  else
    zopwinCreateNative(e);
  // Cleared only by the call that set it: nested calls find a parent already current and must
  // leave it for their siblings.
  if (took) {
    currentParentElement = nullptr;
    currentParentWindow = nullptr;
  }
}

}  // namespace

// ---- shared readers ------------------------------------------------------------------------------

bool zopwinExactly(const char* value, const char* text) {
  return value && std::strcmp(value, text) == 0;
}

int zopwinGetBooleanLocal(Zhandle* element, const char* name) {
  // Despite the name, the lookup follows inheritance, then falls back on the class default.
  const char* value = zopAttribGetInherited(element, name);
  if (!value) value = zopMethodGetDefaultAttr(element, name);
  return zopBooleanText(value);
}

bool zopwinIsCombo(Zhandle* list) {
  // Must agree with the combo test in createList, which decides whether the window is a COMBOBOX
  // or a LISTBOX; the two take different messages.
  return zopwinOnlyYes(list, "DROPDOWN") || zopwinOnlyYes(list, "EDITBOX");
}

HWND zopwinEditWindow(Zhandle* element) {
  if (!element) return nullptr;
  if (is(element, N.text) || is(element, N.multiline)) return zopwinWindowOf(element);
  if (!is(element, N.list)) return nullptr;
  HWND edit = reinterpret_cast<HWND>(zopAttribGetLocal(element, "_EDITBOX_ZOPWIN"));
  // The stored handle can outlive the combo's window, so it is returned only while Windows still
  // knows it.
  return edit && IsWindow(edit) ? edit : nullptr;
}

// ---- common controls -----------------------------------------------------------------------------

unsigned zopwinDllVersion(const char* library) {
  HMODULE module = LoadLibraryA(library);
  if (!module) return 0;
  unsigned result = 0;
  auto get = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetVersion")));
  if (get) {
    DLLVERSIONINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (SUCCEEDED(get(&info)))
      result = ((info.dwMajorVersion & 0xFFFF) << 16) | (info.dwMinorVersion & 0xFFFF);
  }
  FreeLibrary(module);
  return result;
}

void zopwinCommonControlsInit() {
  // True from 6.0 upwards, since 0x60000 is the first value above 0x5FFFF. It decides whether
  // plain buttons are owner-drawn and whether a combo's list window is subclassed.
  commonControls6 = zopwinDllVersion("comctl32.dll") > 0x5FFFF;
  controlId = 50;
  currentParentElement = nullptr;
  currentParentWindow = nullptr;
  toggleStyle = BS_AUTOCHECKBOX;
  groupFlag = 0;
  lastToggle = nullptr;
}

int zopwinCommonControls6() { return commonControls6; }

void zopwinNativeOpen() {
  zopwinCommonControlsInit();
  zopwinBrushCacheInit();
}

void zopwinNativeClose() {
  zopwinFontCacheFree();
  zopwinBrushCacheFree();
}

// ---- mapping -------------------------------------------------------------------------------------

void zopwinMapElement(Zhandle* element) {
  if (!element) return;
  // Mapped once: an element that has its native side only passes mapping on to its children.
  if (element->nativeHandle) {
    // Lets children added after the first mapping get their windows when the parent is mapped
    // again.
    for (Zhandle* c = element->firstChild; c; c = c->brother) zopwinMapElement(c);
    return;
  }
  mapTakingDialog(element, element->userClass != nullptr);
}

// Maps one element under a given parent and then restores the former one, so it can be called in
// the middle of another mapping. With a null parent the current window stays in use.
void* zopwinMapWithParent(Zhandle* element, Zhandle* parent) {
  HWND previousWindow = currentParentWindow;
  Zhandle* previousElement = currentParentElement;
  currentParentElement = parent;
  if (parent) {
    HWND window = static_cast<HWND>(parent->nativeHandle);
    // Children of a frame are siblings of the frame's window.
    if (is(parent, N.frame) && window) window = GetParent(window);
    currentParentWindow = window;
  }
  if (element) mapTakingDialog(element, false);
  currentParentElement = previousElement;
  currentParentWindow = previousWindow;
  return previousWindow;
}

void zopwinCreateNative(Zhandle* e) {
  if (!e) return;
  const char* c = e->className;
  if (c == N.image) {
    zopwinCreateImage(e);
  } else if (c == N.menu) {
    zopwinCreateMenu(e);
  } else if (c == N.color || c == N.item || c == N.separator || c == N.submenu ||
             c == N.keyaction) {
    // Menu entries are made with their menu; colours and key actions have no native side.
  } else if (c == N.button) {
    mapImages(e, true);
    DWORD style = WS_CHILD | WS_TABSTOP | BS_NOTIFY | visibleStyle(e);
    // Buttons draw themselves when they carry an image or when the common controls are older than
    // version 6.
    if (ZopGetAttribute(e, "IMAGE") || !commonControls6) style |= BS_OWNERDRAW;
    if (HWND w = createControl(e, 0, "BUTTON", zopAttribGetInherited(e, "TITLE"), style))
      zopwinSubclass(w, e, "__ZOPWIN_BUTTONOLDPROC__", zopwinButtonProc);
    disableWhenInactive(e);
  } else if (c == N.dialog) {
    createDialog(e);
  } else if (c == N.fill || c == N.hbox || c == N.vbox) {
    zopSetNativeHandle(e, currentParentWindow);
    // Boxes only arrange, so their children are created directly in the window that holds the box.
    if (c != N.fill) mapChildren(e);
  } else if (c == N.frame) {
    const char* title = zopAttribGetInherited(e, "TITLE");
    DWORD style = WS_CHILD | visibleStyle(e);
    // A titled frame is a group box and an untitled one an etched rectangle. Neither becomes the
    // current parent, so the frame's content is created beside it, matching the frame case in
    // zopwinMapWithParent.
    HWND w = title ? createControl(e, 0, "BUTTON", title, style | BS_GROUPBOX)
                   : createControl(e, 0, "STATIC", "", style | SS_ETCHEDFRAME);
    if (w && zopwinOnUnlessNo(e, "CLIPCHILDREN"))
      zopwinSubclass(w, e, "__ZOPWIN_FRAMEOLDPROC__", zopwinFrameProc);
    disableWhenInactive(e);
    if (e->firstChild) zopwinMapElement(e->firstChild);
  } else if (c == N.label) {
    createLabel(e);
  } else if (c == N.list) {
    createList(e);
  } else if (c == N.radio) {
    createRadio(e);
  } else if (c == N.text || c == N.multiline) {
    createText(e, c == N.multiline);
  } else if (c == N.toggle) {
    createToggle(e);
  } else if (c == N.zbox) {
    if (!createZbox(e)) return;
  } else {
    // Canvases, and the default native side of user classes.
    createCanvas(e);
  }
  finish(e);
}

void zopwinSetScrollX(Zhandle* canvas) { setScroll(canvas, false); }
void zopwinSetScrollY(Zhandle* canvas) { setScroll(canvas, true); }

void zopwinReapplyAttr(Zhandle* element, const char* name) {
  const char* value = zopAttribGetInherited(element, name);
  if (!value) return;
  // Copied because the setter may change the attribute this pointer was read from.
  std::string copy = value;
  zopwinSetAttrDispatch(element, name, copy.c_str());
}

void zopwinRelayoutDialog(Zhandle* dialog) {
  if (!is(dialog, N.dialog) || !zopwinWindowOf(dialog)) return;
  // Positions are applied only when the layout computation reports success with 0; otherwise the
  // windows stay where they are.
  if (zopLayoutCompute(dialog) == 0) zopwinApplyLayout(dialog);
}
