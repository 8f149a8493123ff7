// The native message box behind ZopMessage: an OK box owned by the application's dialog while
// the main loop runs, with the key hook suspended while it is up.
#include "win/zopwinattr.h"

void ZopMessage(const char* title, const char* text) {
  HWND owner = nullptr;
  if (zopwinInMainLoop()) {
    const char* name = ZopGetGlobal("PARENTDIALOG");
    owner = name ? zopwinWindowOf(ZopGetHandle(name)) : nullptr;
    if (!owner) owner = GetActiveWindow();
  }
  zopwinKeyHookDisable();
  MessageBoxA(owner, text ? text : "", title ? title : "", MB_OK);
  zopwinKeyHookEnable();
}
