// Native menus built from trees of menu, item, submenu and separator elements: menu bars, popup
// menus, a dialog's menu bar, and menu labels with their mnemonic ampersand.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win/zopwinattr.h"

namespace {

const ZopClassNames& N = zopClassName;

constexpr int kNoCharacter = -1;

// Key names whose code is a character: "K_" with a letter, a digit or one of the punctuation
// names, "K_c" with an upper-case letter (Control gives 1 to 26) and the few named control
// characters. Every other key name gives a code above 255, which no title holds.
struct KeyName {
  const char* name;
  int code;
};
constexpr KeyName kCharacterKeys[] = {
    {"K_exclam", 33},       {"K_grave", 96},        {"K_quotedbl", 34},    {"K_numbersign", 35},
    {"K_dollar", 36},       {"K_percent", 37},      {"K_ampersand", 38},   {"K_apostrophe", 39},
    {"K_parentleft", 40},   {"K_parentright", 41},  {"K_asterisk", 42},    {"K_plus", 43},
    {"K_comma", 44},        {"K_minus", 45},        {"K_period", 46},      {"K_slash", 47},
    {"K_colon", 58},        {"K_semicolon", 59},    {"K_less", 60},        {"K_equal", 61},
    {"K_greater", 62},      {"K_question", 63},     {"K_bracketleft", 91}, {"K_backslash", 92},
    {"K_bracketright", 93}, {"K_circum", 94},       {"K_underscore", 95},  {"K_quoteleft", 96},
    {"K_at", 64},           {"K_braceleft", 123},   {"K_bar", 124},        {"K_braceright", 125},
    {"K_tilde", 126},       {"K_ESC", 27},          {"K_BS", 8},           {"K_CR", 13},
    {"K_SP", 32},           {"K_TAB", 9},
};
constexpr const char* kWideKeys[] = {
    "K_PAUSE", "K_sCR", "K_sSP", "K_cSP", "K_sTAB", "K_cTAB", "K_mTAB", "K_INS", "K_cINS",
    "K_mINS",  "K_DEL", "K_cDEL", "K_mDEL", "K_MIDDLE", "K_cMIDDLE",
};
constexpr const char* kMovementKeys[] = {"HOME", "UP", "PGUP", "LEFT", "RIGHT", "END", "DOWN", "PGDN"};

bool isWideKey(const char* name) {
  for (const char* wide : kWideKeys)
    if (std::strcmp(name, wide) == 0) return true;
  if (std::strncmp(name, "K_", 2) != 0) return false;
  const char* rest = name + 2;
  // Movement keys plain or with s, c, m; function keys F1..F12 likewise; Alt with a digit or
  // an upper-case letter.
  const char* bare = (*rest == 's' || *rest == 'c' || *rest == 'm') ? rest + 1 : rest;
  for (const char* key : kMovementKeys)
    if (std::strcmp(rest, key) == 0 || std::strcmp(bare, key) == 0) return true;
  for (const char* f : {rest, bare}) {
    if (f[0] == 'F' && f[1] >= '1' && f[1] <= '9') {
      if (f[2] == '\0') return true;
      if (f[1] == '1' && f[2] >= '0' && f[2] <= '2' && f[3] == '\0') return true;
    }
  }
  if (rest[0] == 'm' && rest[2] == '\0' &&
      ((rest[1] >= '0' && rest[1] <= '9') || (rest[1] >= 'A' && rest[1] <= 'Z')))
    return true;
  return false;
}

// The character a KEY attribute stands for: a known key name gives its code, any other text its
// first character.
int keyCharacter(const char* key) {
  for (const KeyName& k : kCharacterKeys)
    if (std::strcmp(key, k.name) == 0) return k.code;
  if (std::strncmp(key, "K_", 2) == 0) {
    const char* rest = key + 2;
    if (rest[1] == '\0' && ((rest[0] >= '0' && rest[0] <= '9') || (rest[0] >= 'A' && rest[0] <= 'Z') ||
                            (rest[0] >= 'a' && rest[0] <= 'z')))
      return static_cast<unsigned char>(rest[0]);
    if (rest[0] == 'c' && rest[1] >= 'A' && rest[1] <= 'Z' && rest[2] == '\0') return rest[1] - 'A' + 1;
  }
  if (isWideKey(key)) return kNoCharacter;
  return static_cast<unsigned char>(key[0]);
}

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
    int character = keyCharacter(key);
    size_t at = character > 0 && character < 256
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
