// Layout entry points for built-in elements. The passes measure text and windows through the
// platform layer; until it is there, built-in elements keep the sizes and positions stored in
// their records, and only pixel sizes (RASTERSIZE) can be asked for.
#include <cstring>

#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "win/zopwin.h"

int zopLayoutNaturalSize(Zhandle* element) { return static_cast<int>(element->expandFlags); }
void zopLayoutCurrentSize(Zhandle*, int, int) {}
void zopLayoutPosition(Zhandle*, int, int) {}

int zopGetSizeAttribute(Zhandle* element, int* width, int* height) {
  if (!element) return 0;
  const char* text = nullptr;
  if (element->className == zopClassName.dialog) text = zopMethodGetAttr(element, "RASTERSIZE");
  if (!text) text = zopAttribGetLocal(element, "RASTERSIZE");
  if (!text) return 0;
  char work[40];
  std::strncpy(work, text, sizeof work - 1);
  work[sizeof work - 1] = '\0';
  char* x = std::strchr(work, 'x');
  const char* heightText = "";
  if (x) {
    *x = '\0';
    heightText = x + 1;
  }
  int result = 0, w = 0, h = 0;
  if (zopReadInt(work, &w)) result |= 1;
  if (zopReadInt(heightText, &h)) result |= 2;
  if (width) *width = (result & 1) ? w : 0;
  if (height) *height = (result & 2) ? h : 0;
  return result;
}
