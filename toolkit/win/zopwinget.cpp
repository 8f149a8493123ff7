// Driver attribute getter and defaults: one table of rows, names compared ignoring case.
// Getters that read native controls answer NULL for an unmapped element, so the core falls back
// to the attribute tables.
#include <cstdio>

#include "zopattrib.h"
#include "zophandle.h"
#include "zopregistry.h"
#include "win/zopwin.h"

namespace {

typedef char* (*Getter)(Zhandle* element);
typedef char* (*DefaultFunction)(Zhandle* element);

// The value lives in the native control; none before the element is mapped.
char* nativeOnly(Zhandle*) { return nullptr; }

char* getValue(Zhandle* element) {
  if (element->className == zopClassName.zbox) {
    if (char* own = zopAttribGetLocal(element, "VALUE")) return own;
    return element->firstChild ? ZopGetName(element->firstChild) : nullptr;
  }
  // A radio's value is its checked toggle, and other classes read their controls: both need
  // the native side.
  return nullptr;
}

char* getConid(Zhandle* element) {
  char* buffer = zopwinGetBuffer(32);
  if (buffer) std::snprintf(buffer, 33, "%p", element->nativeHandle);
  return buffer;
}

char* getWid(Zhandle* element) { return static_cast<char*>(element->nativeHandle); }

// The own or inherited colour; the system text colour fallback needs the native side.
char* getFgcolor(Zhandle* element) { return zopAttribGetInherited(element, "FGCOLOR"); }

char* getFont(Zhandle* element) { return zopAttribGetInherited(element, "WINFONT"); }

char* getFullscreen(Zhandle* element) {
  static char yes[] = "YES", no[] = "NO";
  return ZopGetAttribute(element, "BEFOREFULLSCREEN") ? yes : no;
}

// Class background colours are system colours, read from the native side.
char* defaultBgcolor(Zhandle*) { return nullptr; }

char* defaultExpand(Zhandle* element) {
  static char yes[] = "YES", no[] = "NO";
  const char* c = element->className;
  const ZopClassNames& n = zopClassName;
  bool expands = c == n.canvas || c == n.fill || c == n.frame || c == n.hbox || c == n.radio ||
                 c == n.vbox || c == n.zbox;
  return expands ? yes : no;
}

char* defaultImmargin(Zhandle*) {
  static char two[] = "2";
  return two;
}

struct Row {
  const char* name;
  Getter getter;
  const char* defaultText;
  DefaultFunction defaultFunction;
};

constexpr Row kRows[] = {
    {"SIZE", nativeOnly, nullptr, nullptr},
    {"VALUE", getValue, nullptr, nullptr},
    {"VISIBLE", nativeOnly, nullptr, nullptr},
    {"ACTIVE", nativeOnly, "YES", nullptr},
    {"POSY", nullptr, "0.0", nullptr},
    {"POSX", nullptr, "0.0", nullptr},
    {"MULTIPLE", nullptr, "NO", nullptr},
    {"CONID", getConid, nullptr, nullptr},
    {"DRAWSIZE", nativeOnly, nullptr, nullptr},
    {"IMAGE", nullptr, nullptr, nullptr},
    {"IMINACTIVE", nullptr, nullptr, nullptr},
    {"IMPRESS", nullptr, nullptr, nullptr},
    {"BGCOLOR", nullptr, nullptr, defaultBgcolor},
    {"FGCOLOR", getFgcolor, nullptr, nullptr},
    {"CURSOR", nullptr, "ARROW", nullptr},
    {"TITLE", nullptr, nullptr, nullptr},
    {"NC", nullptr, "32767", nullptr},
    {"ICON", nullptr, nullptr, nullptr},
    {"KEY", nullptr, nullptr, nullptr},
    {"MENU", nullptr, nullptr, nullptr},
    {"VERTICAL", nullptr, "NO", nullptr},
    {"MIN", nullptr, "0.0", nullptr},
    {"MAX", nullptr, "1.0", nullptr},
    {"BORDER", nullptr, "YES", nullptr},
    {"XMIN", nullptr, "0.0", nullptr},
    {"XMAX", nullptr, "1.0", nullptr},
    {"YMAX", nullptr, "1.0", nullptr},
    {"YMIN", nullptr, "0.0", nullptr},
    {"DY", nullptr, "0.1", nullptr},
    {"DX", nullptr, "0.1", nullptr},
    {"WID", getWid, nullptr, nullptr},
    {"SCROLLBAR", nullptr, "NO", nullptr},
    {"CARET", nativeOnly, nullptr, nullptr},
    {"EXPAND", nullptr, nullptr, defaultExpand},
    {"IMMARGIN", nullptr, "2", defaultImmargin},
    {"FONT", getFont, nullptr, nullptr},
    {"WINFONT", getFont, nullptr, nullptr},
    {"X", nativeOnly, nullptr, nullptr},
    {"Y", nativeOnly, nullptr, nullptr},
    {"SELECTEDTEXT", nativeOnly, nullptr, nullptr},
    {"SELECTION", nativeOnly, nullptr, nullptr},
    {"RASTERSIZE", nativeOnly, nullptr, nullptr},
    {"FULLSCREEN", getFullscreen, nullptr, nullptr},
};
static_assert(sizeof kRows / sizeof kRows[0] == 43);

const Row* findRow(const char* name) {
  for (const Row& row : kRows)
    if (zopStrCaseCompare(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

char* zopwinGetAttr(Zhandle* element, const char* name) {
  if (!element || !name) return nullptr;
  const Row* row = findRow(name);
  return row && row->getter ? row->getter(element) : nullptr;
}

char* zopwinGetDefaultAttr(Zhandle* element, const char* name) {
  if (!element || !name) return nullptr;
  const Row* row = findRow(name);
  if (!row) return nullptr;
  if (row->defaultFunction) return row->defaultFunction(element);
  return const_cast<char*>(row->defaultText);
}
