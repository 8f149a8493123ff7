// The data-entry dialog: a framed column of labelled text fields with OK and Cancel; the
// fields' texts go back to the caller as new copies whatever the outcome.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "zopdlg.h"
#include "zopdlgcommon.h"

// Builds a row with a label and a text field for each entry, runs the dialog and hands the texts
// back through values. The incoming values[i] serves as the initial text; its slot is then
// overwritten with a strdup copy that the caller must free, and the old pointer is not freed here.
// The field handles are kept because their texts are read after the popup and before ZopDestroy.
int zopDataEntry(int count, const int* maxLengths, const int* widths, const char* title,
                 const char* const* labels, char** values) {
  if (count < 0 || (count > 0 && (!maxLengths || !widths || !labels || !values))) return -2;
  std::vector<Zhandle*> fields;
  try {
    // Sized before any element exists, so running out of memory here leaves nothing to destroy.
    fields.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return -2;
  }
  zopDlgRegisterCallbacks();
  Zhandle* rows = ZopVbox(nullptr);
  for (int i = 0; i < count; ++i) {
    Zhandle* text = ZopText("do_nothing");
    ZopSetAttribute(text, "VALUE", values[i]);
    // A width of 10 gives SIZE "44"; the height is left out.
    ZopSetfAttribute(text, "SIZE", "%d", widths[i] * 4 + 4);
    ZopSetfAttribute(text, "NC", "%d", maxLengths[i]);
    Zhandle* row = ZopHbox(ZopLabel(labels[i]), ZopFill(), text, nullptr);
    ZopSetAttribute(row, "MARGIN", "0x0");
    ZopSetAttribute(row, "ALIGNMENT", "ACENTER");
    ZopAppend(rows, row);
    fields[static_cast<size_t>(i)] = text;
  }
  Zhandle* ok = zopDlgButton(zopDlgOkText(), "zop_cb_ok", "zopDataEntryOkButton");
  Zhandle* cancel = zopDlgButton(zopDlgCancelText(), "zop_cb_cancel", "zopDataEntryCancelButton");
  Zhandle* dialog = ZopDialog(
      zopDlgOuterBox(ZopFrame(rows), zopDlgFill("SIZE=1x"), zopDlgButtonRow(ok, cancel), nullptr));
  ZopStoreAttribute(dialog, "TITLE", title);
  zopDlgDialogAttributes(dialog, "zopDataEntryOkButton", "zopDataEntryCancelButton", false);

  int status = zopDlgRun(dialog);
  for (int i = 0; i < count; ++i) {
    const char* value = ZopGetAttribute(fields[static_cast<size_t>(i)], "VALUE");
    values[i] = strdup(value ? value : "");
  }
  ZopDestroy(dialog);
  return status;
}
