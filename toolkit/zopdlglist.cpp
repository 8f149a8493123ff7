// The list dialog: a single-choice list (a double click on an item chooses it) or a
// multiple-choice list whose marks the caller passes in and gets back.
#include <algorithm>
#include <cstdio>
#include <string>

#include "zopdlg.h"
#include "zopdlgcommon.h"
#include "zopdriver.h"

namespace {

// Shows items in a list and returns the chosen index or the closing status. For type 1 the
// zero-based index lives in the dialog's _LIST_NUMBER, set from the default and then by
// listSelected; for type 2 the marks go in and out as a string of '+' and '-'. The click state is
// shared by successive dialogs.
constexpr int kMaxItems = 999;
constexpr unsigned kDoubleClickMs = 500;

// The last selection of any list dialog, for recognising a double click.
unsigned lastClickTime = 0;
// Items count from 1, so the initial 0 matches none.
int lastClickItem = 0;

int listSelected(Zhandle* list, char*, int item, int state) {
  if (!state) return ZOP_DEFAULT;
  Zhandle* dialog = ZopGetDialog(list);
  ZopSetfAttribute(dialog, "_LIST_NUMBER", "%d", item - 1);
  unsigned now = zopwinTickCount();
  // The index is stored before this test, so a double click closes with its item recorded.
  // Unsigned subtraction survives a counter wrap: from 4294967290 to 10 is 16 ms.
  if (item == lastClickItem && now - lastClickTime < kDoubleClickMs) return ZOP_CLOSE;
  lastClickTime = now;
  lastClickItem = item;
  return ZOP_DEFAULT;
}

}  // namespace

int ZopListDialog(int type, const char* title, int count, const char* const* items, int itemCount,
                  int defaultItem, int columns, int lines, int* marks, int markCount) {
  count = std::min(count, kMaxItems);
  // Null items count as none, and a negative count becomes 0 below.
  count = std::min(count, items ? itemCount : 0);
  if (count < 0) count = 0;
  if (!marks) markCount = 0;

  zopDlgRegisterCallbacks();
  Zhandle* list = ZopList("zop_cb_lista");
  if (!list) return 0;
  char name[16];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(name, sizeof name, "%d", i);
    ZopSetAttribute(list, name, items[i - 1]);
  }
  // With three items, "1" to "3" hold the texts and "4" is set to null.
  std::snprintf(name, sizeof name, "%d", count + 1);
  ZopSetAttribute(list, name, nullptr);

  Zhandle* ok = zopDlgButton(zopDlgOkText(), "zop_cb_ok", "ZopListOkButton");
  Zhandle* cancel = zopDlgButton(zopDlgCancelText(), "zop_cb_cancela", "ZopListCancelButton");
  Zhandle* dialog = ZopDialog(
      zopDlgOuterBox(list, zopDlgFill("SIZE=1x"), zopDlgButtonRow(ok, cancel), nullptr));
  zopDlgDialogAttributes(dialog, "ZopListOkButton", "ZopListCancelButton", false);

  bool withMarks = type == 2 && marks;
  if (type == 1) {
    if (defaultItem < 1 || defaultItem > count) defaultItem = 1;
    ZopSetfAttribute(dialog, "_LIST_NUMBER", "%d", defaultItem - 1);
    ZopSetfAttribute(list, "VALUE", "%d", defaultItem);
    // The cast goes through a generic function pointer because listSelected takes four arguments,
    // unlike the button callbacks.
    ZopSetFunction("zop_cb_lista", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(listSelected)));
  } else if (withMarks) {
    ZopSetAttribute(list, "MULTIPLE", "YES");
    // Marks {1, 0, 1} become "+-+"; items beyond markCount start unmarked.
    std::string value(static_cast<size_t>(count), '-');
    for (int i = 0; i < count && i < markCount; ++i)
      if (marks[i]) value[static_cast<size_t>(i)] = '+';
    ZopStoreAttribute(list, "VALUE", value.c_str());
  }
  ZopSetfAttribute(list, "SIZE", "%dx%d", columns * 5, lines == 1 ? 16 : lines * 9 + 4);
  ZopStoreAttribute(dialog, "TITLE", title);

  int result = zopDlgRun(dialog);
  if (withMarks) {
    std::string value = ZopGetAttribute(list, "VALUE") ? ZopGetAttribute(list, "VALUE") : "";
    for (int i = 0; i < count && i < markCount; ++i)
      marks[i] = static_cast<size_t>(i) < value.size() && value[static_cast<size_t>(i)] == '+';
  }
  // Cancel keeps its -1. Any other closing returns the index, which is the default item's if
  // nothing was selected.
  if (type == 1 && result != -1) result = ZopGetInt(dialog, "_LIST_NUMBER");
  ZopDestroy(dialog);
  return result;
}
