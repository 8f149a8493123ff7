// Driver attribute setter: the setter table, its dispatch with inheritance to children, and the
// table-level work of the setters. The native work of each row needs a mapped element.
#include <cstring>

#include "zopattrib.h"
#include "zophandle.h"
#include "win/zopwin.h"

namespace {

typedef void (*Setter)(Zhandle* element, const char* name, const char* value);

// The work of these rows acts on the native side only; an unmapped element is left alone.
void nativeOnly(Zhandle*, const char*, const char*) {}

void setSize(Zhandle* element, const char*, const char*) {
  if (element->className != zopClassName.dialog) return;
  zopAttribSet(element, "RASTERSIZE", nullptr);
}

void setRasterSize(Zhandle* element, const char*, const char*) {
  if (element->className != zopClassName.dialog) return;
  zopAttribSet(element, "SIZE", nullptr);
}

void setSeparator(Zhandle* element, const char*, const char* value) {
  if (element->className != zopClassName.label) return;
  if (value && std::strcmp(value, "HORIZONTAL") == 0) {
    zopAttribSet(element, "RASTERSIZE", "x2");
    zopAttribSet(element, "EXPAND", "HORIZONTAL");
  } else if (value && std::strcmp(value, "VERTICAL") == 0) {
    zopAttribSet(element, "RASTERSIZE", "2x");
    zopAttribSet(element, "EXPAND", "VERTICAL");
  } else {
    zopAttribSet(element, "RASTERSIZE", nullptr);
    zopAttribSet(element, "EXPAND", nullptr);
  }
}

struct Row {
  const char* name;
  Setter setter;
};

constexpr Row kSetters[] = {
    {"ACTIVE", nativeOnly},      {"BORDER", nativeOnly},     {"FGCOLOR", nativeOnly},
    {"BGCOLOR", nativeOnly},     {"CONID", nullptr},         {"CURSOR", nativeOnly},
    {"MENU", nativeOnly},        {"SIZE", setSize},          {"TITLE", nativeOnly},
    {"VALUE", nativeOnly},       {"VISIBLE", nativeOnly},    {"POSX", nativeOnly},
    {"POSY", nativeOnly},        {"IMAGE", nativeOnly},      {"MASK", nativeOnly},
    {"NC", nativeOnly},          {"APPEND", nativeOnly},     {"TIP", nativeOnly},
    {"TABSIZE", nativeOnly},     {"CARET", nativeOnly},      {"INSERT", nativeOnly},
    {"WINFONT", nativeOnly},     {"FONT", nativeOnly},       {"ICON", nativeOnly},
    {"SELECTEDTEXT", nativeOnly}, {"SEPARATOR", setSeparator}, {"TOPMOST", nativeOnly},
    {"SELECTION", nativeOnly},   {"RASTERSIZE", setRasterSize}, {"ALIGNMENT", nativeOnly},
    {"READONLY", nativeOnly},    {"FULLSCREEN", nativeOnly}, {"BRINGFRONT", nativeOnly},
    {"TRAYIMAGE", nativeOnly},   {"TRAYTIP", nativeOnly},    {"TRAY", nativeOnly},
    {"HIDETASKBAR", nativeOnly}, {"SHOWDROPDOWN", nativeOnly},
};
static_assert(sizeof kSetters / sizeof kSetters[0] == 38);

const Row* findRow(const char* name) {
  for (const Row& row : kSetters)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// List items of a mapped list; unmapped lists and other classes ignore them.
void setListItem(Zhandle*, int, const char*) {}

}  // namespace

int zopwinBooleanValue(const char* value) { return zopBooleanText(value); }

void zopwinSetAttr(Zhandle* element, const char* name, const char* value) {
  if (!element) return;
  zopwinSetAttrDispatch(element, name, value);
}

void zopwinSetAttrDispatch(Zhandle* element, const char* name, const char* value) {
  if (!element || !name) return;
  if (const Row* row = findRow(name)) {
    if (row->setter) row->setter(element, name, value);
  } else {
    int n;
    if (zopReadInt(name, &n)) setListItem(element, n, value);
  }
  if (!zopAttribIsInheritable(name) || std::strcmp(name, "VISIBLE") == 0) return;
  for (Zhandle* child = element->firstChild; child; child = child->brother)
    if (!zopAttribGetLocal(child, name)) zopwinSetAttrDispatch(child, name, value);
}

int zopwinStoresAttribute(Zhandle*, const char*) { return 1; }

void zopwinForEachDescendant(Zhandle* element, void (*setter)(Zhandle*, const char*, const char*),
                             const char* name, const char* value) {
  if (!element || !setter) return;
  for (Zhandle* child = element->firstChild; child; child = child->brother) {
    zopwinForEachDescendant(child, setter, name, value);
    setter(child, name, value);
  }
}

void zopwinSetIdleHook(Zcallback) {}
void zopwinSetLanguageHook() {}
