// Native menus built from trees of menu, item, submenu and separator elements: menu bars, popup
// menus, a dialog's menu bar, and menu labels with their mnemonic ampersand.
#include <algorithm>
#include <string>
#include <vector>

#include "win/zopwinattr.h"

namespace {

const ZopClassNames& N = zopClassName;

// Menus whose parent field names the dialog that shows them (they are not its children).
std::vector<Zhandle*> dialogMenus;

void forgetDialogMenu(Zhandle* menu) {
  dialogMenus.erase(std::remove(dialogMenus.begin(), dialogMenus.end(), menu), dialogMenus.end());
}

// A destroyed dialog leaves its menus without parent, so no menu points at a freed dialog.
void releaseDialogMenus(Zhandle* dialog) {
  for (Zhandle* menu : dialogMenus) {
    if (!zopHandleIsAlive(menu) || menu->parent != dialog) continue;
    menu->parent = nullptr;
    zopAttribSet(menu, "ZOPWIN_DIALOG", nullptr);
  }
  dialogMenus.erase(std::remove_if(dialogMenus.begin(), dialogMenus.end(),
                                   [](Zhandle* m) { return !zopHandleIsAlive(m) || !m->parent; }),
                    dialogMenus.end());
}

UINT entryId(Zhandle* e) { return static_cast<UINT>(e->id); }

void appendItem(HMENU native, Zhandle* item) {
  zopSetNativeHandle(item, native);
  const char* label = zopwinMenuLabel(item, ZopGetAttribute(item, "TITLE"));
  UINT flags = MF_STRING;
  if (zopwinGetBooleanLocal(item, "ACTIVE") == 0) flags |= MF_GRAYED;
  if (zopwinExactly(zopAttribGetInherited(item, "VALUE"), "ON")) flags |= MF_CHECKED;
  AppendMenuA(native, flags, entryId(item), label);
}

void appendPopup(HMENU native, Zhandle* entry) {
  // A submenu's popup comes from its menu; a menu placed straight inside a menu is its own.
  Zhandle* source = entry->className == N.submenu ? entry->firstChild : entry;
  HMENU popup = source && source->className == N.menu ? zopwinCreatePopupMenu(source)
                                                       : CreatePopupMenu();
  if (entry->className == N.submenu) zopSetNativeHandle(entry, popup);
  const char* label = zopwinMenuLabel(entry, ZopGetAttribute(entry, "TITLE"));
  UINT flags = MF_POPUP | MF_STRING;
  if (zopwinGetBooleanLocal(entry, "ACTIVE") == 0) flags |= MF_GRAYED;
  AppendMenuA(native, flags, reinterpret_cast<UINT_PTR>(popup), label);
}

void fillMenu(Zhandle* menu, HMENU native) {
  zopwinMenuIdAssign(menu);
  for (Zhandle* c = menu->firstChild; c; c = c->brother) {
    zopwinMenuIdAssign(c);
    if (c->className == N.item) {
      appendItem(native, c);
    } else if (c->className == N.submenu || c->className == N.menu) {
      appendPopup(native, c);
    } else if (c->className == N.separator) {
      zopSetNativeHandle(c, native);
      AppendMenuA(native, MF_SEPARATOR, entryId(c), nullptr);
    }
  }
}

}  // namespace

const char* zopwinMenuLabel(Zhandle* element, const char* title) {
  if (!element) return "";
  std::string label = title ? title : "";
  if (const char* key = ZopGetAttribute(element, "KEY"); key && *key) {
    // Key names above 255 (F-keys, movement keys, Alt combinations) stand for no character.
    int character = zopwinKeyFromName(key);
    size_t at = character != 0 && character >= -128 && character < 256
                    ? label.find(static_cast<char>(character))
                    : std::string::npos;
    if (at != std::string::npos) label.insert(at, 1, '&');
  }
  zopAttribStore(element, "WIN_MENULABEL", label.c_str());
  const char* stored = zopAttribGetLocal(element, "WIN_MENULABEL");
  return stored ? stored : "";
}

void zopwinCreateMenu(Zhandle* menu) {
  if (!menu) return;
  HMENU bar = CreateMenu();
  if (!bar) return;
  fillMenu(menu, bar);
  zopSetNativeHandle(menu, bar);
}

HMENU zopwinCreatePopupMenu(Zhandle* menu) {
  if (!menu) return nullptr;
  HMENU popup = CreatePopupMenu();
  if (!popup) return nullptr;
  fillMenu(menu, popup);
  zopSetNativeHandle(menu, popup);
  return popup;
}

HMENU zopwinCreateDialogMenu(Zhandle* dialog) {
  if (!dialog) return nullptr;
  const char* name = zopAttribGetInherited(dialog, "MENU");
  Zhandle* menu = name ? ZopGetHandle(name) : nullptr;
  if (!menu || menu->className != N.menu) return nullptr;
  zopwinAttachDialogMenu(dialog, menu);
  return static_cast<HMENU>(menu->nativeHandle);
}

void zopwinAttachDialogMenu(Zhandle* dialog, Zhandle* menu) {
  if (!dialog || !menu) return;
  zopAttribSet(menu, "ZOPWIN_DIALOG", dialog);
  menu->parent = dialog;
  if (std::find(dialogMenus.begin(), dialogMenus.end(), menu) == dialogMenus.end())
    dialogMenus.push_back(menu);
  zopwinCreateMenu(menu);
}

void zopwinMenuUnmap(Zhandle* element) {
  if (!element) return;
  const char* c = element->className;
  if (c == N.dialog) releaseDialogMenus(element);
  if (c != N.menu && c != N.item && c != N.submenu && c != N.separator) return;
  if (c == N.menu) forgetDialogMenu(element);
  zopwinMenuIdFree(element->id);
  element->id = -1;
  // A menu takes its entries and their popups with it; a popup of a submenu goes with its menu.
  if (c == N.menu) {
    HMENU native = static_cast<HMENU>(element->nativeHandle);
    bool heldByParent = element->parent && element->parent->className == N.submenu;
    if (native && IsMenu(native) && !heldByParent) DestroyMenu(native);
  }
}
