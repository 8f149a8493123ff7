// User element classes: the method record, the class registry, the default methods and the
// dispatch through which the toolkit calls an element's methods.
#ifndef ZOPCLASS_H
#define ZOPCLASS_H

#include "zop.h"

typedef int (*ZclassSetNaturalSize)(Zhandle* element);
typedef void (*ZclassSetCurrentSize)(Zhandle* element, int width, int height);
typedef int (*ZclassGetSize)(Zhandle* element, int* width, int* height);
typedef void (*ZclassSetPosition)(Zhandle* element, int x, int y);
typedef Zhandle* (*ZclassCreate)(Zclass* cls, void** arguments);
typedef void (*ZclassDestroy)(Zhandle* element);
typedef void (*ZclassMap)(Zhandle* element, Zhandle* parent);
typedef void (*ZclassUnmap)(Zhandle* element);
typedef void (*ZclassSetAttr)(Zhandle* element, const char* name, const char* value);
typedef char* (*ZclassGetAttr)(Zhandle* element, const char* name);
typedef char* (*ZclassGetDefaultAttr)(Zhandle* element, const char* name);
typedef int (*ZclassPopup)(Zhandle* element, int x, int y);

// Methods are kept as generic function pointers; zopClassSetMethod takes any of the types above.
typedef void (*ZclassMethod)();

struct Zclass {
  char* name;
  const char* format;
  ZclassSetNaturalSize setNaturalSize;
  ZclassSetCurrentSize setCurrentSize;
  ZclassGetSize getSize;
  ZclassSetPosition setPosition;
  ZclassCreate create;
  ZclassDestroy destroy;
  ZclassMap map;
  ZclassUnmap unmap;
  ZclassSetAttr setAttr;
  ZclassGetAttr getAttr;
  ZclassGetDefaultAttr getDefaultAttr;
  ZclassPopup popup;
};

void zopClassesOpen();
void zopClassesClose();
Zclass* zopClassCreate(const char* name, const char* format);
void zopClassDestroy(Zclass* cls);
Zclass* zopClassFind(const char* name);
const char* zopClassGetName(Zclass* cls);
const char* zopClassGetFormat(Zclass* cls);
int zopClassSetMethod(Zclass* cls, const char* method, ZclassMethod function);
ZclassMethod zopClassGetMethod(Zclass* cls, const char* method);

template <typename F>
int zopClassSetMethod(Zclass* cls, const char* method, F function) {
  return zopClassSetMethod(cls, method, reinterpret_cast<ZclassMethod>(function));
}

// A class's methods in one typed record (fields in Zclass order, so designated initialisers
// name only what the class gives); the null ones leave the class's methods as they are.
struct ZclassMethods {
  ZclassSetNaturalSize setNaturalSize = nullptr;
  ZclassSetCurrentSize setCurrentSize = nullptr;
  ZclassGetSize getSize = nullptr;
  ZclassSetPosition setPosition = nullptr;
  ZclassCreate create = nullptr;
  ZclassDestroy destroy = nullptr;
  ZclassMap map = nullptr;
  ZclassUnmap unmap = nullptr;
  ZclassSetAttr setAttr = nullptr;
  ZclassGetAttr getAttr = nullptr;
  ZclassGetDefaultAttr getDefaultAttr = nullptr;
  ZclassPopup popup = nullptr;
};
void zopClassSetMethods(Zclass* cls, const ZclassMethods& methods);

// Default methods.
int zopClassDefaultSetNaturalSize(Zhandle* element);
void zopClassDefaultSetCurrentSize(Zhandle* element, int width, int height);
int zopClassDefaultGetSize(Zhandle* element, int* width, int* height);
void zopClassDefaultSetPosition(Zhandle* element, int x, int y);
Zhandle* zopClassDefaultCreate(Zclass* cls, void** arguments);
void zopClassDefaultDestroy(Zhandle* element);
void zopClassDefaultUnmap(Zhandle* element);
void zopClassDefaultMap(Zhandle* element, Zhandle* parent);
void zopClassDefaultSetAttr(Zhandle* element, const char* name, const char* value);
char* zopClassDefaultGetAttr(Zhandle* element, const char* name);
char* zopClassDefaultGetDefaultAttr(Zhandle* element, const char* name);

// Dispatch.
int zopMethodSetNaturalSize(Zhandle* element);
void zopMethodSetCurrentSize(Zhandle* element, int width, int height);
int zopMethodGetSize(Zhandle* element, int* width, int* height);
void zopMethodSetPosition(Zhandle* element, int x, int y);
void zopMethodDestroy(Zhandle* element);
void zopMethodUnmap(Zhandle* element);
void zopMethodMap(Zhandle* element, Zhandle* parent);
void zopMethodSetAttr(Zhandle* element, const char* name, const char* value);
char* zopMethodGetAttr(Zhandle* element, const char* name);
char* zopMethodGetDefaultAttr(Zhandle* element, const char* name);
int zopMethodPopup(Zhandle* element, int x, int y);
Zhandle* zopMethodCreate(Zclass* cls, void** arguments);

// Bits of Zhandle::expandFlags. EXPAND sets both bits of each direction it names; a fill with no
// size sets only the fill bit of its box's direction. A box that has the expand bit of its own
// direction gives its spare room to the children with that bit; failing that (none has it, or
// the box lacks it), a box with the fill bit gives it to the children with the fill bit.
enum {
  ZOP_EXPAND_FILL_H = 0x80,
  ZOP_EXPAND_H = 0x40,
  ZOP_EXPAND_V = 0x20,
  ZOP_EXPAND_FILL_V = 0x10,
  ZOP_EXPAND_HORIZONTAL = ZOP_EXPAND_H | ZOP_EXPAND_FILL_H,  // EXPAND=HORIZONTAL
  ZOP_EXPAND_VERTICAL = ZOP_EXPAND_V | ZOP_EXPAND_FILL_V,    // EXPAND=VERTICAL
  ZOP_EXPAND_BOTH = ZOP_EXPAND_HORIZONTAL | ZOP_EXPAND_VERTICAL,  // EXPAND=YES (the default)
};

#endif
