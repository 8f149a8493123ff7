// The driver interface of the toolkit core: every call the portable core makes of the native
// driver. The core declares them here, free of any native header; the driver (toolkit/win)
// defines them, and a program links the core and its driver together.
#ifndef ZOPDRIVER_H
#define ZOPDRIVER_H

#include "zop.h"

// Attribute access of a native element. The setter applies a value to the native object; the
// getters return a text of the driver's (NULL when it has none).
void zopwinSetAttr(Zhandle* element, const char* name, const char* value);
char* zopwinGetAttr(Zhandle* element, const char* name);
char* zopwinGetDefaultAttr(Zhandle* element, const char* name);
// Whether the core keeps the value of a mapped element's attribute in its own table.
int zopwinStoresAttribute(Zhandle* element, const char* name);
// Whether a driver-private attribute of that name holds a pointer rather than a text.
int zopwinPointerAttribute(const char* name);

// Creates the native object of an element under its parent's; destroys it again.
void* zopwinMapWithParent(Zhandle* element, Zhandle* parent);
void zopwinUnmap(Zhandle* element);

// Layout of a native element: its natural size, the size and the position given to it, and
// the size its own SIZE or RASTERSIZE asks for (0 when neither is set).
int zopLayoutNaturalSize(Zhandle* element);
void zopLayoutCurrentSize(Zhandle* element, int width, int height);
void zopLayoutPosition(Zhandle* element, int x, int y);
int zopGetSizeAttribute(Zhandle* element, int* width, int* height);

// Global attributes the driver answers or applies; NULL when it has no value of its own.
void zopwinSetGlobal(const char* name, const char* value);
char* zopwinGetGlobal(const char* name);
// Told when the idle function or the language changes.
void zopwinSetIdleHook(Zcallback function);
void zopwinSetLanguageHook();

// Milliseconds since some fixed start (the driver's clock, virtual under test).
unsigned zopwinTickCount();

#endif
