// The VALUE setter of every class (texts within their mask, toggles with their radio's
// bookkeeping, radios, lists, zboxes) and the numbered items of lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zopmask.h"
#include "win/zopwinattr.h"

namespace {

// zopwinSetValue picks a setter by class and brings the native control in line with the value. For
// lists, LISTSEL_ZOPWIN records the selection as text: '+' and '-' per item in a multiple list, a
// number counted from 1 otherwise. The item functions below must keep that record in step when
// they add or remove entries. For radios, WIN_LASTTOGGLE remembers which toggle is on, so that the
// next one can turn it off.
const ZopClassNames& N = zopClassName;

// Class names are compared by address, so className has to be one of the zopClassName pointers,
// not an equal string.
bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

bool isMultiple(Zhandle* list) { return zopwinOnlyYes(list, "MULTIPLE"); }

void setText(HWND window, const char* text) { SetWindowTextA(window, text ? text : ""); }

void setTextValue(Zhandle* e, const char* value) {
  HWND window = zopwinWindowOf(e);
  if (!window) return;
  auto* record = reinterpret_cast<ZopwinMaskRecord*>(zopAttribGetLocal(e, "__ZOPWIN_TXTINFO__"));
  if (record && value) {
    char completion[ZOP_MASK_COMPLETION_SIZE];
    int match = zopTextMaskMatch(record->mask, value, completion);
    // A text the mask refuses leaves both the control and the recorded match as they were. A null
    // value skips the mask and empties the field.
    if (match == 0) return;
    record->match = match;  // the control now holds this text
  }
  setText(window, value);
}

void setMultilineValue(Zhandle* e, const char* value) {
  HWND window = zopwinWindowOf(e);
  if (!window) return;
  int allocated = 0;
  char* text = zopwinToCrLf(value, &allocated);
  setText(window, text);
  // zopwinToCrLf reports through the flag whether the text is a new buffer to free here.
  if (allocated) std::free(text);
}

void check(HWND window, bool on) { SendMessageA(window, BM_SETCHECK, on ? BST_CHECKED : 0, 0); }

// The radio's bookkeeping when `toggle` turns on: the previous toggle goes off.
void radioTakes(Zhandle* radio, Zhandle* toggle) {
  auto* previous = reinterpret_cast<Zhandle*>(zopAttribGetInherited(radio, "WIN_LASTTOGGLE"));
  // The remembered toggle may have been destroyed since, so it is checked before use. Its stored
  // VALUE is changed as well as its window, which may not exist yet.
  if (previous && previous != toggle && zopHandleIsAlive(previous)) {
    zopAttribSet(previous, "VALUE", "OFF");
    if (HWND w = zopwinWindowOf(previous)) check(w, false);
    zopwinReapplyAttr(previous, "IMAGE");
  }
  zopAttribSet(radio, "WIN_LASTTOGGLE", toggle);
}

void setToggleValue(Zhandle* e, const char* value) {
  bool on = value && zopStrCaseCompare(value, "ON") == 0;
  Zhandle* radio = zopGetRadio(e);
  HWND window = zopwinWindowOf(e);
  if (!window) {
    // Before mapping there is no check state to change, but the radio must already know its
    // current toggle.
    if (radio && on) radioTakes(radio, e);
    return;
  }
  bool checked = SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // A toggle already in the wanted state stops here, so the radio's record and the image are not
  // touched.
  if (checked == on) return;
  if (radio && on) radioTakes(radio, e);
  check(window, on);
  zopwinReapplyAttr(e, "IMAGE");
}

void setListValue(Zhandle* e, const char* value) {
  HWND window = zopwinWindowOf(e);
  if (!window || !value) return;
  if (isMultiple(e)) {
    int count = static_cast<int>(SendMessageA(window, LB_GETCOUNT, 0, 0));
    if (count < 0) count = 0;
    size_t length = std::strlen(value);
    // The record has one character per item in the control: with 4 items, "+-+" becomes "+-+-",
    // and characters past the last item are ignored.
    std::string record(static_cast<size_t>(count), '-');
    for (int i = 0; i < count; ++i) {
      bool selected = static_cast<size_t>(i) < length && value[i] == '+';
      SendMessageA(window, LB_SETSEL, selected, i);
      if (selected) record[static_cast<size_t>(i)] = '+';
    }
    zopAttribStore(e, "LISTSEL_ZOPWIN", record.c_str());
  } else if (zopwinOnlyYes(e, "EDITBOX")) {
    HWND edit = zopwinEditWindow(e);
    setText(edit ? edit : window, value);
  } else {
    std::string copy = value;
    UINT message = zopwinOnlyYes(e, "DROPDOWN") ? CB_SETCURSEL : LB_SETCURSEL;
    SendMessageA(window, message, static_cast<WPARAM>(zopwinIndexOf(zopIntOf(copy.c_str()))), 0);
    zopAttribStore(e, "LISTSEL_ZOPWIN", copy.c_str());
  }
}

void setZboxValue(Zhandle* zbox, const char* value) {
  if (!zbox->nativeHandle) return;
  if (const char* old = zopAttribGetLocal(zbox, "DRV_ZBOX_OLDVALUE")) {
    std::string oldName = old;
    // The previous child is hidden before the new one is shown, so that the two do not appear
    // together.
    if (Zhandle* shown = ZopGetHandle(oldName.c_str())) ZopSetAttribute(shown, "VISIBLE", "NO");
  }
  std::string name = value ? value : "";
  zopAttribStore(zbox, "DRV_ZBOX_OLDVALUE", value ? name.c_str() : nullptr);
  if (!value) return;
  Zhandle* shown = ZopGetHandle(name.c_str());
  // The name is already recorded by now, but only a direct child of this zbox is made visible.
  if (shown && shown->parent == zbox) ZopSetAttribute(shown, "VISIBLE", "YES");
}

int listCount(HWND window, bool combo) {
  int count = static_cast<int>(SendMessageA(window, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  // The error result is negative and counts as an empty list.
  return count < 0 ? 0 : count;
}

}  // namespace

void zopwinSetValue(Zhandle* e, const char*, const char* value) {
  const char* c = e->className;
  if (c == N.text) {
    setTextValue(e, value);
  } else if (c == N.multiline) {
    setMultilineValue(e, value);
  } else if (c == N.toggle) {
    setToggleValue(e, value);
  } else if (c == N.radio) {
    if (!e->nativeHandle || !value) return;
    if (Zhandle* toggle = ZopGetHandle(value)) zopwinRadioValue(e, toggle);
  } else if (c == N.list) {
    setListValue(e, value);
  } else if (c == N.zbox) {
    setZboxValue(e, value);
  } else if (c == N.item) {
    HMENU menu = zopwinEntryMenu(e);
    if (!menu) return;
    CheckMenuItem(menu, zopwinEntryId(e),
                  MF_BYCOMMAND | (zopwinExactly(value, "ON") ? MF_CHECKED : MF_UNCHECKED));
    zopwinRedrawMenuBar(e);
  }
}

void zopwinRadioValue(Zhandle* element, Zhandle* toggle) {
  for (Zhandle* c = element->firstChild; c; c = c->brother) {
    if (c == toggle && is(c, N.toggle)) {
      ZopSetAttribute(c, "VALUE", "ON");
      return;
    }
    // Toggles may sit deeper inside boxes and frames, so the search goes down into those
    // containers.
    if (is(c, N.frame) || is(c, N.vbox) || is(c, N.hbox) || is(c, N.zbox))
      zopwinRadioValue(c, toggle);
  }
}

void zopwinListSelectFromValue(Zhandle* list) {
  HWND window = zopwinWindowOf(list);
  const char* value = ZopGetAttribute(list, "VALUE");
  if (!window || !value) return;
  std::string copy = value;
  if (isMultiple(list)) {
    // Only '+' positions are sent; a '-' leaves the item's state as it is.
    for (size_t i = 0; i < copy.size(); ++i)
      if (copy[i] == '+') SendMessageA(window, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    return;
  }
  int n;
  if (!zopReadInt(copy.c_str(), &n)) return;
  SendMessageA(window, zopwinIsCombo(list) ? CB_SETCURSEL : LB_SETCURSEL,
               static_cast<WPARAM>(zopwinIndexOf(n)), 0);
}

// ---- list items ----------------------------------------------------------------------------------

void zopwinComboCheckSelection(Zhandle* list) {
  HWND window = zopwinWindowOf(list);
  if (!window) return;
  if (listCount(window, true) == 0) {
    // An empty combo is reset; one with items but no selection gets its first item, index 0,
    // recorded as "1".
    SendMessageA(window, CB_RESETCONTENT, 0, 0);
  } else if (SendMessageA(window, CB_GETCURSEL, 0, 0) == CB_ERR) {
    SendMessageA(window, CB_SETCURSEL, 0, 0);
    zopAttribStore(list, "LISTSEL_ZOPWIN", "1");
  }
}

void zopwinSetListItem(Zhandle* list, int n, const char* text) {
  if (!is(list, N.list) || n < 1) return;
  HWND window = zopwinWindowOf(list);
  if (!window) return;
  bool combo = zopwinIsCombo(list), multiple = isMultiple(list);
  UINT addString = combo ? CB_ADDSTRING : LB_ADDSTRING;
  UINT deleteString = combo ? CB_DELETESTRING : LB_DELETESTRING;
  int count = listCount(window, combo);
  const char* selection = zopAttribGetLocal(list, "LISTSEL_ZOPWIN");
  std::string record = selection ? selection : "";

  if (!text) {
    if (n > count) return;
    // A single selection at or after the first removed item no longer exists, so its record goes
    // too.
    if (!multiple && selection && zopIntOf(record.c_str()) >= n)
      zopAttribSet(list, "LISTSEL_ZOPWIN", nullptr);
    // Item n and everything after it are removed, last first so that the remaining indexes stay
    // valid. With 5 items and n = 3, indexes 4, 3 and 2 go, and a record "+-+-+" is cut to "+-".
    for (int i = count; i >= n; --i) SendMessageA(window, deleteString, i - 1, 0);
    if (multiple && selection && record.size() >= static_cast<size_t>(n)) {
      record.resize(static_cast<size_t>(n - 1));
      zopAttribStore(list, "LISTSEL_ZOPWIN", record.c_str());
    } else if (combo) {
      zopwinComboCheckSelection(list);
    }
    return;
  }
  std::string item = text;
  if (n > count) {
    // Setting an item past the end fills the gap with blanks: with 2 items and n = 5, items 3 and
    // 4 become " " before the text is added as item 5.
    for (int i = count; i < n - 1; ++i)
      SendMessageA(window, addString, 0, reinterpret_cast<LPARAM>(" "));
    if (multiple) {
      if (record.size() < static_cast<size_t>(n)) record.resize(static_cast<size_t>(n), '-');
      zopAttribStore(list, "LISTSEL_ZOPWIN", record.c_str());
    }
    SendMessageA(window, addString, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (combo) zopwinComboCheckSelection(list);
    return;
  }
  // Replacing is a delete and an insert, and deleting the current combo item drops the selection,
  // so it is noted first and restored afterwards.
  bool wasCurrent = combo && SendMessageA(window, CB_GETCURSEL, 0, 0) == n - 1;
  SendMessageA(window, deleteString, static_cast<WPARAM>(n - 1), 0);
  SendMessageA(window, combo ? CB_INSERTSTRING : LB_INSERTSTRING, static_cast<WPARAM>(n - 1),
               reinterpret_cast<LPARAM>(item.c_str()));
  if (wasCurrent) SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(n - 1), 0);
}
