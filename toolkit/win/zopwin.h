// Entry points of the Windows driver that the portable toolkit core calls: attribute setter,
// getter and defaults, the stores-attribute question, the global and language hooks, the shared
// text buffer, mapping and unmapping, and the layout passes.
#ifndef ZOPWIN_H
#define ZOPWIN_H

#include "zop.h"

// Attribute setter (dispatch over the setter table).
void zopwinSetAttr(Zhandle* element, const char* name, const char* value);
void zopwinSetAttrDispatch(Zhandle* element, const char* name, const char* value);
int zopwinStoresAttribute(Zhandle* element, const char* name);
void zopwinForEachDescendant(Zhandle* element,
                             void (*setter)(Zhandle*, const char*, const char*),
                             const char* name, const char* value);
int zopwinBooleanValue(const char* value);
void zopwinSetIdleHook(Zcallback function);
void zopwinSetLanguageHook();

// Attribute getter and defaults (one table, names compared ignoring case).
char* zopwinGetAttr(Zhandle* element, const char* name);
char* zopwinGetDefaultAttr(Zhandle* element, const char* name);

// Driver services.
char* zopwinGetBuffer(int size);
void zopwinSetGlobal(const char* name, const char* value);
char* zopwinGetGlobal(const char* name);

// Native side.
void* zopwinMapWithParent(Zhandle* element, Zhandle* parent);
void zopwinUnmap(Zhandle* element);

// Layout.
int zopLayoutNaturalSize(Zhandle* element);
void zopLayoutCurrentSize(Zhandle* element, int width, int height);
void zopLayoutPosition(Zhandle* element, int x, int y);
int zopGetSizeAttribute(Zhandle* element, int* width, int* height);

#endif
