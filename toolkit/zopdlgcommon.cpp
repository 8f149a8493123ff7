// Shared pieces of the predefined dialogs: texts, button callbacks, the button row and the
// common dialog attributes.
#include "zopdlgcommon.h"

#include <cstdarg>
#include <cstring>

namespace {

// Supplies the texts, callbacks and layout pieces from which the predefined dialogs are assembled.
// Buttons name their callback by a registered string; the callback writes its outcome on the
// dialog as an attribute and returns ZOP_CLOSE. The code that ran the popup then reads it, STATUS
// for OK and Cancel or _BUTTON_NUMBER for numbered buttons. A null language or one other than
// exactly "ENGLISH" selects the Portuguese texts.
bool english() {
  const char* language = ZopGetLanguage();
  return language && std::strcmp(language, "ENGLISH") == 0;
}

int okPressed(Zhandle* button) {
  ZopSetAttribute(ZopGetDialog(button), "STATUS", "1");
  return ZOP_CLOSE;
}

int cancelPressed(Zhandle* button) {
  ZopSetAttribute(ZopGetDialog(button), "STATUS", "-1");
  return ZOP_CLOSE;
}

// One function serves three registered names because the button's own attribute tells them apart:
// the second button puts "2" on the dialog.
int numberedPressed(Zhandle* button) {
  ZopStoreAttribute(ZopGetDialog(button), "_BUTTON_NUMBER", ZopGetAttribute(button, "_BUTTON_NUMBER"));
  return ZOP_CLOSE;
}

}  // namespace

const char* zopDlgOkText() { return english() ? "OK" : "Confirma"; }
const char* zopDlgCancelText() { return english() ? "Cancel" : "Cancela"; }

void zopDlgRegisterCallbacks() {
  ZopSetFunction("zop_cb_ok", okPressed);
  ZopSetFunction("zop_cb_cancel", cancelPressed);
  ZopSetFunction("zop_cb_cancela", cancelPressed);
  ZopSetFunction("zop_cb_button1", numberedPressed);
  ZopSetFunction("zop_cb_button2", numberedPressed);
  ZopSetFunction("zop_cb_button3", numberedPressed);
}

// The name registered here is what DEFAULTENTER and DEFAULTESC refer to later. If no button can be
// made, the name is not registered.
Zhandle* zopDlgButton(const char* title, const char* action, const char* name) {
  Zhandle* button = ZopButton(title, action);
  if (!button) return nullptr;
  ZopSetAttribute(button, "SIZE", "50x");
  ZopSetHandle(name, button);
  return button;
}

Zhandle* zopDlgFill(const char* attributes) { return ZopSetAttributes(ZopFill(), attributes); }

Zhandle* zopDlgButtonRow(Zhandle* ok, Zhandle* cancel) {
  Zhandle* row = ZopHbox(zopDlgFill("EXPAND=HORIZONTAL"), ok, zopDlgFill("SIZE=1x"), cancel, nullptr);
  ZopSetAttribute(row, "MARGIN", "0x0");
  return row;
}

void zopDlgDialogAttributes(Zhandle* dialog, const char* enter, const char* escape, bool resizable) {
  ZopSetAttribute(dialog, "MINBOX", "NO");
  ZopSetAttribute(dialog, "MAXBOX", "NO");
  ZopSetAttribute(dialog, "DEFAULTENTER", enter);
  ZopSetAttribute(dialog, "DEFAULTESC", escape);
  ZopStoreAttribute(dialog, "PARENTDIALOG", ZopGetGlobal("PARENTDIALOG"));
  if (!resizable) ZopSetAttribute(dialog, "RESIZE", "NO");
}

// The children must end with a null, and a null among them drops those that follow.
Zhandle* zopDlgOuterBox(Zhandle* first, ...) {
  Zhandle* box = ZopVbox(nullptr);
  if (!box) return nullptr;
  va_list args;
  va_start(args, first);
  for (Zhandle* child = first; child; child = va_arg(args, Zhandle*)) ZopAppend(box, child);
  va_end(args);
  ZopSetAttribute(box, "MARGIN", "10x10");
  ZopSetAttribute(box, "GAP", "5");
  return box;
}

// The dialog is left alive so that the caller can still read its fields; the caller must then
// destroy it.
int zopDlgRun(Zhandle* dialog) {
  ZopPopup(dialog, ZOP_CENTER, ZOP_CENTER);
  return ZopGetInt(dialog, "STATUS");
}
