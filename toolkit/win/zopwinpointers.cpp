// The driver's private attributes that hold pointers (windows, elements, records), so that a
// listing of an element's attributes prints them as pointers and never reads them as text.
#include <cstring>

#include "win/zopwin.h"

namespace {
constexpr const char* kPointerNames[] = {
    "_EDITBOX_ZOPWIN",          "_COMBOBOX_ZOPWIN",          "WIN_LASTTOGGLE",
    "__ZOPWIN_TXTINFO__",       "__ZOPWIN_BUTTONOLDPROC__",  "__ZOPWIN_TOGGLEOLDPROC__",
    "__ZOPWIN_TEXTOLDPROC__",   "__ZOPWIN_FRAMEOLDPROC__",   "__ZOPWIN_COMBOLISTOLDPROC__",
    "ZOPWIN_DIALOG",
    // Canvases: the drawing canvas and the device context of a repaint.
    "_VEK_CANVAS",              "HDC_WMPAINT",
    // Native objects cached on image elements.
    "ZOPWIN_HBITMAP",           "ZOPWIN_HBITMAP_INACTIVE",   "ZOPWIN_HICON_ICON",
    "ZOPWIN_HICON_CURSOR",
    // The rendering-context record of a GL canvas.
    "_ZOP_GL_INT_DATA",
};
}  // namespace

int zopwinPointerAttribute(const char* name) {
  if (!name) return 0;
  for (const char* pointer : kPointerNames)
    if (std::strcmp(pointer, name) == 0) return 1;
  return 0;
}
