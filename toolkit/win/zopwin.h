// The Windows driver's shared internal header: the loop, show, modal stack, timer, layout,
// dialog procedure and service functions that the driver's files call among themselves.
#ifndef ZOPWIN_H
#define ZOPWIN_H

#include <win32/types.h>
#include <win32/user.h>

#include "zop.h"
#include "zopdriver.h"
#include "win/zopwinservices.h"

struct Ztable;

// The public calls the driver defines are declared in zop.h, the core's calls of the driver in
// zopdriver.h, and the services for element classes outside the driver in zopwinservices.h.

// ---- attribute setter (dispatch over the setter table) ---------------------------------------
void zopwinSetAttrDispatch(Zhandle* element, const char* name, const char* value);
void zopwinForEachDescendant(Zhandle* element,
                             void (*setter)(Zhandle*, const char*, const char*),
                             const char* name, const char* value);
int zopwinBooleanValue(const char* value);

// ---- native side -------------------------------------------------------------------------------
// The native object of one element destroyed by class; its handles cleared afterwards.
void zopwinDestroyNative(Zhandle* element);
void zopwinClearHandles(Zhandle* element);
// Puts back the window procedure kept in the element's attribute (and removes the attribute).
void zopwinRestoreProc(HWND window, Zhandle* element, const char* attribute);
// Mapping state and the brush cache set up at open; fonts and brushes released at close.
void zopwinNativeOpen();
void zopwinNativeClose();

// ---- loop (open, close, loop steps) -------------------------------------------------------------
// Loop-step results.
enum { ZOPWIN_STEP_NONE = 0, ZOPWIN_STEP_HANDLED = 1, ZOPWIN_STEP_END = 2, ZOPWIN_STEP_IDLE = 3 };
int zopwinLoopStep(int noWait);
int zopwinMessageLoop();
int zopwinIsDialogMessage(MSG* message);
int zopwinInMainLoop();
// Posts the WM_QUIT that ends the innermost loop (any other WM_QUIT is a wait given up).
void zopwinPostQuit();
extern HWND zopwinLastWindow;

// ---- show, hide, map, modal stack --------------------------------------------------------------
void zopwinPlaceDialog(int* x, int* y, int width, int height);
int zopwinGetVisibleCount();
int zopwinIncVisibleCount();
int zopwinDecVisibleCount();
int zopwinModalActive();
int zopwinModalLevel();
// The dialog of the innermost modal popup, or NULL.
Zhandle* zopwinModalTop();
void zopwinModalPush(Zhandle* dialog);
void zopwinModalPop();
void zopwinRestoreActive();
void zopwinShownTableAdd(Zhandle* dialog);
void zopwinShownTableRemove(Zhandle* dialog);
void zopwinShownTableClear();
int zopwinCallMapCb(Zhandle* element);
void zopwinTrackMouse(HWND window, int hover);
void zopwinShowLastError();
// Resets the loop and modal state (at open).
void zopwinShowStateReset();
// Hides a dialog whose loop ended and takes it off the visible count (nothing when hidden).
void zopwinHideEndedDialog(Zhandle* dialog);
// The loop at depth `depth` received a WM_QUIT the toolkit did not post: the platform gave up a
// wait that nothing could answer. Closes what it waited for as its end would (a modal popup's
// level is popped and its dialog hidden; the main loop's dialogs are hidden), after reporting
// each dialog on standard error when `report` is set.
void zopwinLoopGivenUp(int report, int depth);
// The report of a dialog nobody can answer: for a modal popup what it shows, then its title and
// other texts; for another dialog its title and texts.
void zopwinReportUnanswered(Zhandle* dialog, int modal, int depth);

// ---- timer class -------------------------------------------------------------------------------
void zopwinTimerOpen();
void zopwinTimerClose();
void zopwinTimerStart(Zhandle* element);
void zopwinTimerStop(Zhandle* element);
HWND zopwinTimerWindow();

// ---- layout ------------------------------------------------------------------------------------
void zopwinGetTextBlockWidth(Zhandle* element, const char* text, int* width);
int zopwinDecorationWidth(Zhandle* element);
int zopwinDecorationHeight(Zhandle* element);
void zopwinMoveControl(Zhandle* element);

// ---- dialog window procedure and command dispatch ------------------------------------------------
LRESULT CALLBACK zopwinDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int zopwinEarlyMessage(UINT message);
LRESULT zopwinCommand(HWND window, WPARAM wParam, LPARAM lParam);
void zopwinEndLoop(HWND window);
void zopwinCallIdle();
void zopwinCallAction(HWND window, Zhandle* element);
void zopwinNotifyGetFocus(Zhandle* element);
void zopwinNotifyKillFocus(Zhandle* element);
HBRUSH zopwinControlColors(HWND window, HWND control, HDC dc);
void zopwinDropFiles(HDROP drop, Zhandle* element);
void zopwinDialogResized(Zhandle* dialog, int width, int height);
Zhandle* zopwinFindSubmenu(Zhandle* element, HMENU menu);
void zopwinDrawButton(Zhandle* element, const DRAWITEMSTRUCT* item);
void zopwinDrawLabel(Zhandle* element, const DRAWITEMSTRUCT* item);

// ---- canvas window procedure ---------------------------------------------------------------------
LRESULT CALLBACK zopwinCanvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void zopwinEnterLeave(Zhandle* element, int entering);
void zopwinFocusOnClick(Zhandle* element);
// The mouse status text of the key-state flags of a mouse message: "S", "C", then "1", "2", "3"
// for the buttons held (and `released`, a button digit or 0), then "D" for a double click. One
// static buffer, valid until the next call.
const char* zopwinMouseStatus(WPARAM keys, char released, int doubleClick);
// Whether the element is still the one its window serves (a callback may have destroyed it).
bool zopwinStillThere(HWND window, Zhandle* element);

// ---- menu-id table -------------------------------------------------------------------------------
void zopwinMenuIdsInit();
int zopwinMenuIdAssign(Zhandle* element);
void zopwinMenuIdFree(int id);
Zhandle* zopwinMenuItemFromId(int id);

// ---- native menus ------------------------------------------------------------------------------
void zopwinCreateMenu(Zhandle* menu);
HMENU zopwinCreatePopupMenu(Zhandle* menu);
HMENU zopwinCreateDialogMenu(Zhandle* dialog);
// Gives the menu to the dialog (its parent field, "ZOPWIN_DIALOG") and builds its menu bar.
void zopwinAttachDialogMenu(Zhandle* dialog, Zhandle* menu);
const char* zopwinMenuLabel(Zhandle* element, const char* title);
// Frees the menu id of a menu element and destroys a menu's native menu; a dialog releases the
// menus it showed.
void zopwinMenuUnmap(Zhandle* element);

// ---- field navigation, file dialog -------------------------------------------------------------
int zopwinIsFocusable(Zhandle* element);
void zopwinFileDlgOpen();

// ---- key translation, key callbacks and the key hook --------------------------------------------
// The key code of a virtual key with the current modifier state; 0 when it gives none.
int zopwinKeyCode(int vk);
// The name of a key code ("K_a", "K_F1" ...), or a one-character text (static, valid until the
// next call) for a code without a name.
const char* zopwinKeyName(int code);
// The code of a key name; any other text gives its first character (signed).
int zopwinKeyFromName(const char* name);
// Runs the element's key callbacks up its parents; 0 when none ran or all passed the key on.
int zopwinKeyCallback(Zhandle* element, int code);
int zopwinKeyEvent(Zhandle* element, int vk);
void zopwinKeyHookInstall();
void zopwinKeyHookRemove();
LRESULT CALLBACK zopwinKeyHookProc(int code, WPARAM wParam, LPARAM lParam);
// The key hook reports nothing while a native message box or file dialog runs.
void zopwinKeyHookDisable();
void zopwinKeyHookEnable();
int zopwinKeyHookDisabled();

// ---- driver services ---------------------------------------------------------------------------
extern HINSTANCE zopwinInstance;
Zhandle* zopwinElementFromWindow(HWND window);
void zopwinWindowTableAdd(HWND window, Zhandle* element);
void zopwinWindowTableRemove(Zhandle* element);
// Removes one window from the window table (a window of an element that is not its handle).
void zopwinWindowTableForget(HWND window);
void zopwinWindowTableOpen();
void zopwinWindowTableClose();
char* zopwinGetBuffer(int size);
char* zopwinSystemName();
char* zopwinSystemVersion();
char* zopwinScreenSize();
char* zopwinScreenDepth();
char* zopwinSystemLanguage();
char* zopwinComputerName();
char* zopwinUserName();
int zopwinWindowsMajor();
void zopwinSetTip(Zhandle* element, const char* text);
void zopwinApplyTip(Zhandle* element);
HWND zopwinTooltipWindow();
void zopwinVersionDialog();
int okbuttonversion_cb(Zhandle* element);

#endif
