// Driver attribute setter: the setter table, its dispatch with inheritance to children, and the
// setters that act on windows as a whole (enabled state, border, colours, size, title, scroll
// position, image, separator, alignment, tip).
#include <cstdio>
#include <cstring>
#include <string>

#include "win/zopwinattr.h"
#include "win/zopwinimage.h"

namespace {

// Applies a changed attribute to the native window or menu entry behind an element. zopwinSetAttr
// passes the name to the dispatcher, which runs the setter found in the table or treats a numeric
// name as a list item, and then hands an inheritable attribute down to children without a value of
// their own. Many setters look at the element's class first and do nothing for classes they don't
// serve. Some read the current attributes instead of the value passed in, so these have to be up
// to date before the dispatch.
const ZopClassNames& N = zopClassName;

// Compares pointers, not text: a class name matches only if it is the very string held in the
// class name table.
bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

void setActive(Zhandle* e, const char* name, const char* value) {
  zopwinSetActive(e, name, value);
}

void setBorder(Zhandle* e, const char*, const char* value) {
  // Radios and zboxes hold their dialog's window: hiding and showing it would show a dialog
  // that is not meant to be shown.
  if (is(e, N.dialog) || is(e, N.hbox) || is(e, N.vbox) || is(e, N.fill) || is(e, N.radio) ||
      is(e, N.zbox))
    return;
  HWND window = zopwinWindowOf(e);
  if (!window) return;
  LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  if (zopwinBooleanValue(value) != 0)
    style |= WS_BORDER;
  else
    style &= ~static_cast<LONG_PTR>(WS_BORDER);
  SetWindowLongPtrA(window, GWL_STYLE, style);
  // A changed style bit does not redraw the frame by itself; hiding and showing the window does.
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, SW_SHOW);
}

void repaintNow(HWND window) {
  // RDW_UPDATENOW paints before the call returns, child windows included, instead of waiting for
  // the next paint message.
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void setFgcolor(Zhandle* e, const char*, const char*) {
  if (is(e, N.hbox) || is(e, N.vbox) || is(e, N.fill)) return;
  if (HWND window = zopwinWindowOf(e)) repaintNow(window);
}

void setBgcolor(Zhandle* e, const char*, const char*) {
  if (is(e, N.hbox) || is(e, N.vbox) || is(e, N.fill)) return;
  HWND window = zopwinWindowOf(e);
  if (!window) return;
  // The new brush must be in place before the repaint, which erases the background.
  if (is(e, N.dialog)) zopwinSetDialogBrush(e);
  repaintNow(window);
}

void setMenu(Zhandle* e, const char* name, const char* value) { zopwinSetMenu(e, name, value); }

void setSize(Zhandle* e, const char*, const char*) {
  if (!is(e, N.dialog)) return;
  // SIZE and RASTERSIZE exclude each other: whichever is set last clears the other before the
  // dialog is laid out again, so an old value cannot override the new one.
  zopAttribSet(e, "RASTERSIZE", nullptr);
  zopwinRelayoutDialog(e);
}

void setRasterSize(Zhandle* e, const char*, const char*) {
  if (!is(e, N.dialog)) return;
  zopAttribSet(e, "SIZE", nullptr);
  zopwinRelayoutDialog(e);
}

bool scrollsHorizontally(Zhandle* e) {
  const char* bars = ZopGetAttribute(e, "SCROLLBAR");
  // The comparison is exact, so "yes" in small letters does not count. SCROLLBAR or the attribute
  // of the single bar is enough.
  return zopwinExactly(bars, "YES") || zopwinExactly(bars, "HORIZONTAL") ||
         zopwinExactly(ZopGetAttribute(e, "SBH"), "YES");
}

bool scrollsVertically(Zhandle* e) {
  const char* bars = ZopGetAttribute(e, "SCROLLBAR");
  return zopwinExactly(bars, "YES") || zopwinExactly(bars, "VERTICAL") ||
         zopwinExactly(ZopGetAttribute(e, "SBV"), "YES");
}

void setPosx(Zhandle* e, const char*, const char*) {
  // A width of 0 means that there is no layout to scroll within yet, so the native bar is left
  // alone.
  if (zopwinWindowOf(e) && e->currentWidth != 0 && scrollsHorizontally(e)) zopwinSetScrollX(e);
}

void setPosy(Zhandle* e, const char*, const char*) {
  if (zopwinWindowOf(e) && e->currentHeight != 0 && scrollsVertically(e)) zopwinSetScrollY(e);
}

void setImage(Zhandle* e, const char* name, const char* value) { zopwinSetImage(e, name, value); }

void setTip(Zhandle* e, const char*, const char* value) { zopwinSetTip(e, value); }

void setSeparator(Zhandle* e, const char*, const char* value) {
  if (!is(e, N.label)) return;
  if (zopwinExactly(value, "HORIZONTAL")) {
    // A horizontal line is 2 pixels high and expands in width; the vertical case swaps the two.
    // Any other value, null included, clears both attributes, even if they were set separately.
    zopAttribSet(e, "RASTERSIZE", "x2");
    zopAttribSet(e, "EXPAND", "HORIZONTAL");
  } else if (zopwinExactly(value, "VERTICAL")) {
    zopAttribSet(e, "RASTERSIZE", "2x");
    zopAttribSet(e, "EXPAND", "VERTICAL");
  } else {
    zopAttribSet(e, "RASTERSIZE", nullptr);
    zopAttribSet(e, "EXPAND", nullptr);
  }
}

void setAlignment(Zhandle* e, const char*, const char*) {
  if (!is(e, N.hbox) && !is(e, N.vbox) && !is(e, N.zbox)) return;
  Zhandle* dialog = ZopGetDialog(e);
  if (!is(dialog, N.dialog)) return;
  const char* size = ZopGetAttribute(dialog, "RASTERSIZE");
  if (!size) return;
  // Copied first, because storing under the same name may release the text that size points to.
  std::string copy = size;
  zopAttribStore(dialog, "RASTERSIZE", copy.c_str());
  // Setting the dialog's own raster size again leads to setRasterSize, which lays the dialog out
  // with the new alignment. A dialog without RASTERSIZE has returned above and is not laid out
  // here.
  zopwinSetAttr(dialog, "RASTERSIZE", zopAttribGetLocal(dialog, "RASTERSIZE"));
}

// A null setter marks a name that is known but needs no native action. Such a row still keeps the
// name from being tried as a list item number.
struct Row {
  const char* name;
  ZopwinSetter setter;
};

constexpr Row kSetters[] = {
    {"ACTIVE", setActive},
    {"BORDER", setBorder},
    {"FGCOLOR", setFgcolor},
    {"BGCOLOR", setBgcolor},
    {"CONID", nullptr},
    {"CURSOR", zopwinSetCursor},
    {"MENU", setMenu},
    {"SIZE", setSize},
    {"TITLE", zopwinSetTitle},
    {"VALUE", zopwinSetValue},
    {"VISIBLE", zopwinSetVisibleAttr},
    {"POSX", setPosx},
    {"POSY", setPosy},
    {"IMAGE", setImage},
    {"MASK", zopwinSetMask},
    {"NC", zopwinSetNc},
    {"APPEND", zopwinSetAppend},
    {"TIP", setTip},
    {"TABSIZE", zopwinSetTabSize},
    {"CARET", zopwinSetCaret},
    {"INSERT", zopwinSetInsert},
    {"WINFONT", zopwinSetWinFont},
    {"FONT", zopwinSetFontAttr},
    {"ICON", zopwinSetIcon},
    {"SELECTEDTEXT", zopwinSetSelectedText},
    {"SEPARATOR", setSeparator},
    {"TOPMOST", zopwinSetTopmost},
    {"SELECTION", zopwinSetSelection},
    {"RASTERSIZE", setRasterSize},
    {"ALIGNMENT", setAlignment},
    {"READONLY", zopwinSetReadOnly},
    {"FULLSCREEN", zopwinSetFullscreen},
    {"BRINGFRONT", zopwinSetBringFront},
    {"TRAYIMAGE", zopwinSetTrayImage},
    {"TRAYTIP", zopwinSetTrayTip},
    {"TRAY", zopwinSetTray},
    {"HIDETASKBAR", zopwinSetHideTaskbar},
    {"SHOWDROPDOWN", zopwinSetShowDropdown},
};
// Adding or removing a row means changing this count as well.
static_assert(sizeof kSetters / sizeof kSetters[0] == 38);

const Row* findRow(const char* name) {
  for (const Row& row : kSetters)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

int zopwinBooleanValue(const char* value) { return zopBooleanText(value); }

void zopwinSetAttr(Zhandle* element, const char* name, const char* value) {
  if (!element) return;
  zopwinSetAttrDispatch(element, name, value);
}

// Runs the setter for the element itself before its children, each of which goes through this same
// function. The call is therefore recursive and can reach the whole subtree.
void zopwinSetAttrDispatch(Zhandle* element, const char* name, const char* value) {
  if (!element || !name) return;
  if (const Row* row = findRow(name)) {
    if (row->setter) row->setter(element, name, value);
  } else {
    int n;
    // A name such as "3" is not in the table and sets the text of list item 3; a name that is
    // neither a row nor a number has no native effect.
    if (zopReadInt(name, &n)) zopwinSetListItem(element, n, value);
  }
  // A setter may run callbacks (ACTIVE moves the focus) that destroy the element or a child.
  if (!zopHandleIsAlive(element)) return;
  // VISIBLE is not handed down here even if it counts as inheritable.
  if (!zopAttribIsInheritable(name) || std::strcmp(name, "VISIBLE") == 0) return;
  for (Zhandle* child = element->firstChild; child;) {
    // A child with its own value keeps it, and its whole subtree is skipped, since its descendants
    // inherit from that child.
    if (!zopAttribGetLocal(child, name)) zopwinSetAttrDispatch(child, name, value);
    // The walk ends if the element or child is gone or the child has moved to another parent: its
    // brother link would then be invalid or lead into another list. Life is tested before the
    // parent is read.
    if (!zopHandleIsAlive(element) || !zopHandleIsAlive(child) || child->parent != element) return;
    child = child->brother;
  }
}

int zopwinStoresAttribute(Zhandle*, const char*) { return 1; }

// Visits descendants from the bottom up, a child's own children before the child. Unlike the
// dispatcher it ignores local values, so every descendant gets the setter.
void zopwinForEachDescendant(Zhandle* element, void (*setter)(Zhandle*, const char*, const char*),
                             const char* name, const char* value) {
  if (!element || !setter) return;
  for (Zhandle* child = element->firstChild; child; child = child->brother) {
    zopwinForEachDescendant(child, setter, name, value);
    setter(child, name, value);
  }
}

void zopwinSetIdleHook(Zcallback) {}
void zopwinSetLanguageHook() {}

// ---- setters shared with mapping -----------------------------------------------------------------

void zopwinSetActive(Zhandle* e, const char* name, const char* value) {
  bool enable = zopwinBooleanValue(value) != 0;
  const char* c = e->className;
  if (c == N.text || c == N.label || c == N.button || c == N.multiline || c == N.list ||
      c == N.canvas || c == N.dialog || c == N.frame) {
    if (HWND window = zopwinWindowOf(e)) EnableWindow(window, enable);
  } else if (c == N.toggle) {
    HWND window = zopwinWindowOf(e);
    if (!window) return;
    // A toggle with an image keeps its window enabled state as it is and records the state in an
    // attribute instead.
    if (ZopGetAttribute(e, "IMAGE"))
      zopAttribSet(e, "WINTOGGLE_ACTIVE", enable ? "YES" : "NO");
    else
      EnableWindow(window, enable);
    // Needed in both cases, because the bitmap that zopwinSetImage picks depends on whether the
    // toggle is active.
    zopwinReapplyAttr(e, "IMAGE");
  } else if (c == N.radio) {
    // A radio holds its dialog's window, so enabling or disabling that would affect the whole
    // dialog; its descendants are handled one by one instead.
    zopwinForEachDescendant(e, zopwinSetActive, name, value);
  } else if (c == N.item || c == N.submenu) {
    HMENU menu = zopwinEntryMenu(e);
    if (!menu) return;
    EnableMenuItem(menu, zopwinEntryId(e), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    // A change to an entry of the menu bar does not show until the bar is drawn again.
    zopwinRedrawMenuBar(e);
  }
}

// Finds the menu that contains the entry. An item's native handle is that menu already, while a
// submenu's handle is its own popup, so the parent's handle is used. Null comes back for other
// classes and for a menu that no longer exists.
HMENU zopwinEntryMenu(Zhandle* entry) {
  if (!entry) return nullptr;
  HMENU menu = nullptr;
  if (entry->className == N.item)
    menu = static_cast<HMENU>(entry->nativeHandle);
  else if (entry->className == N.submenu && entry->parent)
    menu = static_cast<HMENU>(entry->parent->nativeHandle);
  return menu && IsMenu(menu) ? menu : nullptr;
}

UINT zopwinEntryId(Zhandle* entry) {
  // A popup entry is found by its submenu's popup menu handle.
  if (entry->className == N.submenu)
    return static_cast<UINT>(reinterpret_cast<UINT_PTR>(entry->nativeHandle));
  return static_cast<UINT>(entry->id);
}

void zopwinRedrawMenuBar(Zhandle* element) {
  // The attribute's value is a pointer to the dialog element, not text, and must not be read as a
  // string.
  auto* dialog = reinterpret_cast<Zhandle*>(ZopGetAttribute(element, "ZOPWIN_DIALOG"));
  if (dialog && zopHandleIsAlive(dialog))
    if (HWND window = zopwinWindowOf(dialog)) DrawMenuBar(window);
}

void zopwinSetTitle(Zhandle* e, const char*, const char* value) {
  if (e->className == N.item) {
    HMENU menu = zopwinEntryMenu(e);
    if (!menu) return;
    UINT id = zopwinEntryId(e);
    // The entry keeps its check mark and greyed state.
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED);
    const char* label = zopwinMenuLabel(e, ZopGetAttribute(e, "TITLE"));
    ModifyMenuA(menu, id, MF_BYCOMMAND | MF_STRING | state, id, label);
    return;
  }
  if (!is(e, N.dialog) && !is(e, N.toggle) && !is(e, N.button) && !is(e, N.frame) &&
      !is(e, N.label))
    return;
  // A null title empties the window text.
  if (HWND window = zopwinWindowOf(e)) SetWindowTextA(window, value ? value : "");
}

void zopwinSetImage(Zhandle* e, const char*, const char*) {
  HWND window = zopwinWindowOf(e);
  if (!window) return;
  // Owner-drawn buttons and labels repaint with their new image.
  if (!is(e, N.toggle)) {
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  const char* image = ZopGetAttribute(e, "IMAGE");
  if (!image) return;
  HBITMAP bitmap = nullptr;
  if (zopAttribGetBoolean(e, "ACTIVE") == 0) {
    // An inactive toggle prefers its own inactive image. Without one, the normal image is
    // requested in an inactive form.
    if (const char* inactive = ZopGetAttribute(e, "IMINACTIVE")) {
      bitmap = zopwinCachedBitmap(inactive, e);
    } else if (Zhandle* element = ZopGetHandle(image)) {
      // The mark is set only around the bitmap request. Left in place, it would also affect later
      // requests for the active image.
      zopAttribSet(element, "_MAKE_INACTIVE", "1");
      bitmap = zopwinCachedBitmap(image, e);
      zopAttribSet(element, "_MAKE_INACTIVE", nullptr);
    }
  } else if (const char* pressed = ZopGetAttribute(e, "IMPRESS");
             pressed && SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    bitmap = zopwinCachedBitmap(pressed, e);
  } else {
    bitmap = zopwinCachedBitmap(image, e);
  }
  // The bitmap is still null if an inactive toggle has no IMINACTIVE and its image name finds no
  // element; the button then loses its image.
  SendMessageA(window, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}
