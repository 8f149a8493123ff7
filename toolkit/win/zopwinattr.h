// The driver's native elements and their attributes: mapping, the setters of the setter table,
// fonts, colours, brushes and cursors, and the value, list-item and text-editing setters. Shared
// among the driver's files; the entry points the portable core calls are in zopdriver.h.
#ifndef ZOPWINATTR_H
#define ZOPWINATTR_H

#include <win32/gdi.h>
#include <win32/user.h>

#include <climits>

#include "zopattrib.h"
#include "zophandle.h"
#include "win/zopwin.h"

// ---- small readers shared by the attribute files -------------------------------------------------
inline HWND zopwinWindowOf(Zhandle* e) {
  HWND window = e ? static_cast<HWND>(e->nativeHandle) : nullptr;
  return window && IsWindow(window) ? window : nullptr;
}
// Full lookup read as "on unless NO" and as "on only for YES".
inline bool zopwinOnUnlessNo(Zhandle* e, const char* name) {
  return zopAttribGetBoolean(e, name) != 0;
}
inline bool zopwinOnlyYes(Zhandle* e, const char* name) {
  return zopAttribGetBoolean(e, name) == 1;
}
// The 0-based index of a 1-based number, n - 1 without overflow (INT_MIN stays INT_MIN).
inline int zopwinIndexOf(int n) { return n > INT_MIN ? n - 1 : n; }
// Own or inherited table, then the driver default: 1, 0 or -1.
int zopwinGetBooleanLocal(Zhandle* element, const char* name);
// Whether the element is a combo box (DROPDOWN or EDITBOX on only for YES).
bool zopwinIsCombo(Zhandle* list);
// The edit window of a text, multiline or editable list; NULL otherwise.
HWND zopwinEditWindow(Zhandle* element);

// ---- mapping -------------------------------------------------------------------------------------
void zopwinMapElement(Zhandle* element);
void zopwinCreateNative(Zhandle* element);
void zopwinSetScrollX(Zhandle* canvas);
void zopwinSetScrollY(Zhandle* canvas);
void zopwinReapplyAttr(Zhandle* element, const char* name);
unsigned zopwinDllVersion(const char* library);
// Reads the common-controls version (at open).
void zopwinCommonControlsInit();
int zopwinCommonControls6();
// Layout of the dialog computed again and applied to its windows.
void zopwinRelayoutDialog(Zhandle* dialog);

// ---- setters -------------------------------------------------------------------------------------
typedef void (*ZopwinSetter)(Zhandle* element, const char* name, const char* value);
void zopwinSetVisibleAttr(Zhandle* element, const char* name, const char* value);
void zopwinApplyVisible(Zhandle* element, const char* visibility);
int zopwinAncestorsVisible(Zhandle* element);
void zopwinSetTitle(Zhandle* element, const char* name, const char* value);
void zopwinSetActive(Zhandle* element, const char* name, const char* value);
void zopwinSetImage(Zhandle* element, const char* name, const char* value);
void zopwinSetIcon(Zhandle* element, const char* name, const char* value);
void zopwinSetTopmost(Zhandle* element, const char* name, const char* value);
void zopwinSetFullscreen(Zhandle* element, const char* name, const char* value);
void zopwinSetTray(Zhandle* element, const char* name, const char* value);
void zopwinSetTrayTip(Zhandle* element, const char* name, const char* value);
void zopwinSetTrayImage(Zhandle* element, const char* name, const char* value);
void zopwinSetBringFront(Zhandle* element, const char* name, const char* value);
void zopwinSetHideTaskbar(Zhandle* element, const char* name, const char* value);
void zopwinSetMenu(Zhandle* element, const char* name, const char* value);
// The native menu that holds a menu entry (item or submenu) and the entry's id in it.
HMENU zopwinEntryMenu(Zhandle* entry);
UINT zopwinEntryId(Zhandle* entry);
// Redraws the menu bar of the dialog that the entry's menu belongs to.
void zopwinRedrawMenuBar(Zhandle* element);
int zopwinTrayIcon(HWND window, DWORD operation, HICON icon, const char* tip);

// ---- fonts, colours, brushes, cursors ------------------------------------------------------------
void zopwinStoreFontNames(Zhandle* element, const char* font);
void zopwinDefaultFont(Zhandle* element);
void zopwinSetFont(Zhandle* element, const char* face, int size, int bold, int italic,
                   int underline, int strikeout);
void zopwinUseFont(Zhandle* element, HFONT font);
void zopwinSetWinFont(Zhandle* element, const char* name, const char* value);
void zopwinSetFontAttr(Zhandle* element, const char* name, const char* value);
void zopwinSetCursor(Zhandle* element, const char* name, const char* value);
void zopwinApplyFont(Zhandle* element);
void zopwinApplyWinFont(Zhandle* element);
void zopwinApplyCursor(Zhandle* element);
void zopwinFontCacheFree();
int zopwinColorFromAttr(Zhandle* element, const char* name, COLORREF* colour);
// The system colour index of a name "COLOR_..." (0 to 20), or -1.
int zopwinSystemColorIndex(const char* name);
void zopwinBrushCacheInit();
void zopwinBrushCacheFree();
int zopwinBrushIndex(COLORREF colour);
HBRUSH zopwinBrushAt(int slot);
void zopwinSetDialogBrush(Zhandle* dialog);
void zopwinSetClassCursor(HWND window, HCURSOR cursor);

// ---- value, list items, text editing -------------------------------------------------------------
struct ZopTextMaskNode;
// A text's mask, kept under "__ZOPWIN_TXTINFO__".
struct ZopwinMaskRecord {
  ZopTextMaskNode* mask;
  int match;
};
// Frees the mask record of a text element, if it has one.
void zopwinMaskRecordFree(Zhandle* element);
char* zopwinToCrLf(const char* text, int* allocated);
void zopwinSetValue(Zhandle* element, const char* name, const char* value);
void zopwinSetListItem(Zhandle* list, int n, const char* text);
void zopwinComboCheckSelection(Zhandle* list);
void zopwinRadioValue(Zhandle* element, Zhandle* toggle);
void zopwinCaretParse(const char* text, int* line, int* column);
int zopwinLineColToPos(Zhandle* element, int line, int column);
// Selects list items again from the VALUE (full lookup).
void zopwinListSelectFromValue(Zhandle* list);
void zopwinSetMask(Zhandle* element, const char* name, const char* value);
void zopwinSetNc(Zhandle* element, const char* name, const char* value);
void zopwinSetAppend(Zhandle* element, const char* name, const char* value);
void zopwinSetTabSize(Zhandle* element, const char* name, const char* value);
void zopwinSetCaret(Zhandle* element, const char* name, const char* value);
void zopwinSetInsert(Zhandle* element, const char* name, const char* value);
void zopwinSetSelectedText(Zhandle* element, const char* name, const char* value);
void zopwinSetSelection(Zhandle* element, const char* name, const char* value);
void zopwinSetReadOnly(Zhandle* element, const char* name, const char* value);
void zopwinSetShowDropdown(Zhandle* element, const char* name, const char* value);

#endif
