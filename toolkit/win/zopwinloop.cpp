// Opening and closing the toolkit, and the message loop: loop steps, the main loop, flushing,
// the nested loop of modal popups, the dialog-message filter, and what a loop does when the
// platform gives up a wait that could never end.
#include <win32/comctl.h>
#include <win32/gdi.h>
#include <win32/headless.h>
#include <win32/kernel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zopattrib.h"
#include "zopclass.h"
#include "zopcore.h"
#include "win/zopgl.h"
#include "zophandle.h"
#include "zopled.h"
#include "zopregistry.h"
#include "zoptable.h"
#include "win/zopwin.h"

namespace {
int inMainLoop = 0;
int loopDepth = 0;     // loops running: the main loop and the nested loops of modal popups
int quitRequested = 0;  // the pending WM_QUIT is the toolkit's own end of a loop
int waitGivenUp = 0;    // the platform ended a wait that could never end, leaving the report to us

void onWaitGivenUp(const char*) { waitGivenUp = 1; }

// A WM_QUIT taken by a step ends the loop. One the toolkit did not post comes from a wait that
// nothing could ever answer (no display): the loop is closed as if its dialog had been.
int takeQuit() {
  if (quitRequested) {
    quitRequested = 0;
    return ZOPWIN_STEP_END;
  }
  int report = waitGivenUp;
  waitGivenUp = 0;
  zopwinLoopGivenUp(report, loopDepth);
  return ZOPWIN_STEP_END;
}

struct LoopLevel {
  LoopLevel() { ++loopDepth; }
  ~LoopLevel() { --loopDepth; }
};

// Tells whether a class name begins with the toolkit's window-class prefix, ignoring case.
bool toolkitClass(HWND window) {
  char name[31] = {0};
  if (!window || !GetClassNameA(window, name, sizeof name)) return false;
  return (name[0] == 'Z' || name[0] == 'z') && (name[1] == 'O' || name[1] == 'o') &&
         (name[2] == 'P' || name[2] == 'p');
}

void dispatch(MSG* message) {
  if (zopwinIsDialogMessage(message)) return;
  TranslateMessage(message);
  DispatchMessageA(message);
}

// Global attributes set at open. The texts are static and set by pointer.
char kVersion[] = ZOP_VERSION;
char kCopyright[] = "Copyright (C) the ZopKuv5 developers";
char kDriver[] = "Win32";
char kDefaultFont[] = "MS Sans Serif::8";
char dialogColorIndex[12];
char dialogColor[40];

void storeCopy(const char* name, const char* value) {
  if (value) ZopStoreGlobal(name, value);
}
}  // namespace

int zopwinInMainLoop() { return inMainLoop; }

void zopwinPostQuit() {
  quitRequested = 1;
  PostQuitMessage(0);
}

int zopwinIsDialogMessage(MSG* message) {
  if (!message || !message->hwnd) return 0;
  HWND parent = GetParent(message->hwnd);
  if (!toolkitClass(message->hwnd) && !toolkitClass(parent)) return 0;
  HWND dialog = parent ? parent : message->hwnd;
  if (!IsWindow(dialog)) return 0;
  return IsDialogMessageA(dialog, message) ? 1 : 0;
}

int zopwinLoopStep(int noWait) {
  MSG message;
  if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return takeQuit();
    dispatch(&message);
    return ZOPWIN_STEP_HANDLED;
  }
  if (!zopwinModalActive() && zopwinGetVisibleCount() == 0) {
    const char* lock = ZopGetGlobal("LOCKLOOP");
    if (!lock || std::strcmp(lock, "YES") != 0) return ZOPWIN_STEP_END;
    // Locked with nothing to serve, the loop goes on as if a dialog were shown: it runs the idle
    // function when there is one, else it waits for the next message, timer or input instead of
    // polling at full speed (a step that may not wait reports that nothing was done).
  }
  if (ZopGetFunction("zop-idle")) {
    zopwinCallIdle();
    return ZOPWIN_STEP_IDLE;
  }
  if (noWait) return ZOPWIN_STEP_NONE;
  if (GetMessageA(&message, nullptr, 0, 0) <= 0) return takeQuit();
  dispatch(&message);
  return ZOPWIN_STEP_HANDLED;
}

int ZopMainLoop() {
  LoopLevel level;
  inMainLoop = 1;
  while (zopwinLoopStep(0) != ZOPWIN_STEP_END) {
  }
  inMainLoop = 0;
  return 0;
}

int ZopLoopStep() { return zopwinLoopStep(1) == ZOPWIN_STEP_END ? ZOP_CLOSE : ZOP_DEFAULT; }

int ZopFlush() {
  int result;
  while ((result = zopwinLoopStep(1)) == ZOPWIN_STEP_HANDLED) {
  }
  return result;
}

int zopwinMessageLoop() {
  LoopLevel level;
  while (zopwinLoopStep(0) != ZOPWIN_STEP_END) {
  }
  return 0;
}

int ZopOpen() {
  zopwinInstance = GetModuleHandleA(nullptr);
  InitCommonControls();
  if (FAILED(OleInitialize(nullptr))) return 1;

  zopCoreOpen();
  zopwinWindowTableOpen();
  zopwinShowStateReset();
  zopwinNativeOpen();

  const char* language = ZopGetLanguage();
  if (!language || !*language) ZopSetLanguage("PORTUGUESE");

  ZopSetGlobal("HINSTANCE", zopwinInstance);
  ZopSetGlobal("VERSION", kVersion);
  ZopSetGlobal("COPYRIGHT", kCopyright);
  ZopSetGlobal("DRIVER", kDriver);
  storeCopy("SYSTEM", zopwinSystemName());
  storeCopy("SYSTEMVERSION", zopwinSystemVersion());
  storeCopy("SCREENDEPTH", zopwinScreenDepth());
  storeCopy("SCREENSIZE", zopwinScreenSize());
  storeCopy("SYSTEMLANGUAGE", zopwinSystemLanguage());
  storeCopy("COMPUTERNAME", zopwinComputerName());
  storeCopy("USERNAME", zopwinUserName());
  ZopSetGlobal("WIN_DEFAULTFONT", kDefaultFont);

  zopwinFileDlgOpen();
  zopwinTimerOpen();
  zopwinKeyHookInstall();
  zopwinMenuIdsInit();

  int index = zopwinWindowsMajor() < 4 ? COLOR_WINDOW : COLOR_BTNFACE;
  COLORREF color = GetSysColor(index);
  std::snprintf(dialogColorIndex, sizeof dialogColorIndex, "%d", index);
  std::snprintf(dialogColor, sizeof dialogColor, "%d %d %d", GetRValue(color), GetGValue(color),
                GetBValue(color));
  ZopSetGlobal("WIN_DLGBGCOLOR", dialogColorIndex);
  ZopSetGlobal("DLGBGCOLOR", dialogColor);

  quitRequested = waitGivenUp = 0;
  PlatSetWaitProc(onWaitGivenUp);
  if (std::getenv("ZOP_VERSION")) zopwinVersionDialog();

  zopwinShownTableClear();
  return 0;
}

void ZopClose() {
  PlatSetWaitProc(nullptr);
  OleUninitialize();
  zopwinGetBuffer(-1);
  zopwinTimerClose();
  zopwinGLClose();
  zopwinKeyHookRemove();
  zopwinNativeClose();
  zopwinWindowTableClose();
  zopCoreClose();
}
