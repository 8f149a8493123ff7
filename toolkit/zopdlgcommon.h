// Pieces shared by the predefined dialogs: button texts in the toolkit language, the button
// callbacks, the OK and Cancel row and the attributes every such dialog carries.
#ifndef ZOPDLGCOMMON_H
#define ZOPDLGCOMMON_H

#include "zop.h"

const char* zopDlgOkText();
const char* zopDlgCancelText();
// Registers "zop_cb_ok", "zop_cb_cancel", "zop_cb_cancela" and "zop_cb_button1" to "3".
void zopDlgRegisterCallbacks();
// A button of width 50 registered under name.
Zhandle* zopDlgButton(const char* title, const char* action, const char* name);
// hbox(fill EXPAND=HORIZONTAL, ok, fill SIZE=1x, cancel) with MARGIN 0x0.
Zhandle* zopDlgButtonRow(Zhandle* ok, Zhandle* cancel);
Zhandle* zopDlgFill(const char* attributes);
// MINBOX and MAXBOX NO, DEFAULTENTER and DEFAULTESC, PARENTDIALOG from the global, and RESIZE
// NO unless resizable.
void zopDlgDialogAttributes(Zhandle* dialog, const char* enter, const char* escape, bool resizable);
// vbox(children..., NULL) with MARGIN 10x10 and GAP 5.
Zhandle* zopDlgOuterBox(Zhandle* first, ...);
// Pops the dialog up centred, reads its STATUS as an integer.
int zopDlgRun(Zhandle* dialog);

#endif
