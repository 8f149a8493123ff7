// Cursors: the CURSOR setter of dialogs and canvases, from the names of the standard cursors,
// module cursor resources or image elements, and the window's class cursor.
#include <cstring>
#include <string>

#include "win/zopwinattr.h"
#include "win/zopwinimage.h"

namespace {

struct CursorName {
  const char* name;
  LPCSTR standard;  // NULL: no cursor
};

const CursorName kCursors[] = {
    {"NULL", nullptr},          {"NONE", nullptr},          {"ARROW", IDC_ARROW},
    {"TEXT", IDC_IBEAM},        {"BUSY", IDC_WAIT},         {"CROSS", IDC_CROSS},
    {"RESIZE_N", IDC_SIZENS},   {"RESIZE_S", IDC_SIZENS},   {"RESIZE_W", IDC_SIZEWE},
    {"RESIZE_E", IDC_SIZEWE},   {"RESIZE_NW", IDC_SIZENWSE}, {"RESIZE_SE", IDC_SIZENWSE},
    {"RESIZE_NE", IDC_SIZENESW}, {"RESIZE_SW", IDC_SIZENESW}, {"MOVE", IDC_SIZEALL},
};

// The module's own cursors; the program carries no resources, so these usually give none.
const struct {
  const char* name;
  const char* resource;
} kModuleCursors[] = {{"PEN", "CURSOR_PEN"}, {"HAND", "CURSOR_HAND"}, {"ZOP", "CURSOR_ZOP"}};

HCURSOR cursorFor(const char* value, HWND window) {
  for (const CursorName& c : kCursors)
    if (std::strcmp(c.name, value) == 0)
      return c.standard ? LoadCursorA(nullptr, c.standard) : nullptr;
  for (const auto& c : kModuleCursors)
    if (std::strcmp(c.name, value) == 0) return LoadCursorA(zopwinInstance, c.resource);
  if (HCURSOR resource = LoadCursorA(zopwinInstance, value)) return resource;
  // A cursor made from the image element of that name; without one, the arrow.
  if (HCURSOR fromImage = zopwinIconByName(value, window, "CURSOR")) return fromImage;
  return LoadCursorA(nullptr, IDC_ARROW);
}

}  // namespace

void zopwinSetCursor(Zhandle* e, const char*, const char* value) {
  if (!e || !value) return;
  if (e->className != zopClassName.dialog && e->className != zopClassName.canvas) return;
  HWND window = zopwinWindowOf(e);
  if (!window) return;
  zopwinSetClassCursor(window, cursorFor(value, window));
}

void zopwinApplyCursor(Zhandle* e) {
  if (const char* cursor = zopAttribGetInherited(e, "CURSOR")) {
    std::string copy = cursor;
    zopwinSetCursor(e, "CURSOR", copy.c_str());
  }
}

void zopwinSetClassCursor(HWND window, HCURSOR cursor) {
  SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  if (!IsIconic(window)) SetCursor(cursor);
}
