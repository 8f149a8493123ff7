// The element record, the interned built-in class names, and the tree operations and field
// accessors used inside the toolkit and by the driver, the layout and the extra controls.
#ifndef ZOPHANDLE_H
#define ZOPHANDLE_H

#include <cstdint>

#include "zop.h"
#include "zoptable.h"

struct Zhandle {
  int32_t id;              // -1 when not in use
  const char* className;   // one of the interned class names below
  Ztable* attributes;      // text keys
  Zclass* userClass;       // NULL for built-in classes
  void* nativeHandle;      // NULL until mapped
  uint32_t expandFlags;
  int32_t x, y;
  int32_t naturalWidth, naturalHeight;
  int32_t currentWidth, currentHeight;
  void* data;              // image pixels (owned), or a keyaction's key table
  Zhandle* brother;
  Zhandle* firstChild;
  Zhandle* parent;
};

// Interned built-in class names, in their fixed order; compared by address.
#define ZOP_CLASS_NAMES(X)                                                                  \
  X(unknown) X(color) X(image) X(button) X(canvas) X(dialog) X(fill) X(frame) X(hbox)      \
  X(item) X(separator) X(submenu) X(keyaction) X(label) X(list) X(menu) X(radio) X(text)    \
  X(toggle) X(vbox) X(zbox) X(multiline) X(user) X(control)

struct ZopClassNames {
#define ZOP_CLASS_FIELD(n) const char* n;
  ZOP_CLASS_NAMES(ZOP_CLASS_FIELD)
#undef ZOP_CLASS_FIELD
};
extern const ZopClassNames zopClassName;

Zhandle* zopHandleCreate();
int zopHandleDestroy(Zhandle* element);
// Called with each element about to be destroyed (children after their parent), while its
// attributes can still be read; one hook, null for none.
typedef void (*ZopDestroyHook)(Zhandle* element);
void zopHandleSetDestroyHook(ZopDestroyHook hook);
// Whether the pointer is an element that exists (created and not yet destroyed).
int zopHandleIsAlive(const Zhandle* element);
// Some existing element without a parent, or NULL when there is none.
Zhandle* zopHandleAnyRoot();
Zhandle* zopChildAppend(Zhandle* container, Zhandle* child);
Zhandle* zopChildLast(Zhandle* container);
Zhandle* zopGetRadio(Zhandle* element);
Zhandle* zopTreeFind(Zhandle* root, int (*predicate)(Zhandle* root, Zhandle* candidate));

// The pixel indices of an image element (NULL for any other element or an empty image) and the
// size they were created with; zopGetImageSize answers 0 when there are no pixels.
void* zopGetImagePixels(Zhandle* element);
int zopGetImageSize(Zhandle* element, int* width, int* height);
void* zopImagePixelsCreate(unsigned width, unsigned height, const unsigned char* pixels);
void zopImagePixelsDestroy(void* pixels);
void* zopGetNativeHandle(Zhandle* element);
Zhandle* zopSetNativeHandle(Zhandle* element, void* handle);
int zopGetPositionX(Zhandle* element);
int zopGetPositionY(Zhandle* element);
void zopSetPositionX(Zhandle* element, int x);
void zopSetPositionY(Zhandle* element, int y);
int zopGetNaturalWidth(Zhandle* element);
int zopGetNaturalHeight(Zhandle* element);
void zopSetNaturalWidth(Zhandle* element, int width);
void zopSetNaturalHeight(Zhandle* element, int height);
int zopGetCurrentWidth(Zhandle* element);
int zopGetCurrentHeight(Zhandle* element);
Zhandle* zopSetCurrentWidth(Zhandle* element, int width);
Zhandle* zopSetCurrentHeight(Zhandle* element, int height);

#endif
