// The text editor: a resizable dialog with a multi-line field over OK and Cancel; OK puts the
// edited text back into the caller's buffer.
#include <cstdio>
#include <cstring>

#include "zopdlg.h"
#include "zopdlgcommon.h"

int ZopGetText(const char* title, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  zopDlgRegisterCallbacks();
  Zhandle* text = ZopMultiline("do_nothing");
  ZopSetAttribute(text, "EXPAND", "YES");
  ZopSetAttribute(text, "SIZE", "200x80");
  ZopSetAttribute(text, "VALUE", buffer);
  ZopSetAttribute(text, "FONT", "COURIER_NORMAL_12");
  // The field takes no more than the buffer holds.
  ZopSetfAttribute(text, "NC", "%zu", size - 1);
  Zhandle* ok = zopDlgButton(zopDlgOkText(), "zop_cb_ok", "ZopGetTextOkButton");
  Zhandle* cancel = zopDlgButton(zopDlgCancelText(), "zop_cb_cancela", "ZopGetTextCancelButton");
  Zhandle* dialog = ZopDialog(
      zopDlgOuterBox(text, zopDlgFill("SIZE=1x"), zopDlgButtonRow(ok, cancel), nullptr));
  ZopStoreAttribute(dialog, "TITLE", title);
  zopDlgDialogAttributes(dialog, "ZopGetTextOkButton", "ZopGetTextCancelButton", true);

  int status = zopDlgRun(dialog);
  if (status == 1) {
    const char* value = ZopGetAttribute(text, "VALUE");
    std::snprintf(buffer, size, "%s", value ? value : "");
  }
  ZopDestroy(dialog);
  return status;
}
