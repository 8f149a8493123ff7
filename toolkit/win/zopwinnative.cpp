// Mapping and unmapping of built-in elements. Native windows, menus and bitmaps come with the
// platform layer; until then an element keeps no native side.
#include "zophandle.h"
#include "win/zopwin.h"

void* zopwinMapWithParent(Zhandle*, Zhandle*) { return nullptr; }

void zopwinUnmap(Zhandle* element) {
  if (element) zopSetNativeHandle(element, nullptr);
}
