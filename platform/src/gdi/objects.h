// GDI objects (pens, brushes, fonts, bitmaps, regions, palettes, DCs) and the typed lookup of
// their handles. Objects are shared: a DC keeps what it has selected alive after DeleteObject
// of a pen, brush or font until it selects something else.
#pragma once

#include "region.h"
#include "surface.h"

#include <memory>
#include <vector>

namespace gdi {

struct Object {
  explicit Object(DWORD t) : type(t) {}
  virtual ~Object();
  DWORD type;          // OBJ_PEN, OBJ_BRUSH, ...
  bool stock = false;  // stock objects ignore DeleteObject
  HGDIOBJ handle = nullptr;
};

struct Pen : Object {
  Pen() : Object(OBJ_PEN) {}
  DWORD style = PS_SOLID;  // full style word (type, end cap, join, style)
  int width = 1;
  COLORREF color = 0;
  std::vector<DWORD> dashes;  // PS_USERSTYLE
  bool ext = false;           // made by ExtCreatePen
  int kind() const { return (int)(style & PS_STYLE_MASK); }
  bool geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC || width > 1; }
};

struct Brush : Object {
  Brush() : Object(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<Surface> pattern;  // BS_PATTERN: a copy of the bitmap (1 or 32 bits)
  int sys_index = -1;                // GetSysColorBrush: follows the system colour
  bool dc_brush = false;             // DC_BRUSH: the DC's brush colour
};

struct Font : Object {
  Font() : Object(OBJ_FONT) {}
  LOGFONTA lf{};
};

struct Bitmap : Object {
  Bitmap(int w, int h, int bpp) : Object(OBJ_BITMAP), surf(std::make_shared<Surface>(w, h, bpp, 0)) {}
  std::shared_ptr<Surface> surf;
  HDC selected_in = nullptr;  // a bitmap lives in at most one memory DC
};

struct RegionObj : Object {
  RegionObj() : Object(OBJ_REGION) {}
  Region rgn;
};

struct Palette : Object {
  Palette() : Object(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

// Registers an object under a fresh handle and returns that handle.
HGDIOBJ register_object(std::shared_ptr<Object> obj);
// The live object behind a handle, of the given type (0: any type), or null (last error set).
std::shared_ptr<Object> lookup(HGDIOBJ h, DWORD type = 0);
template <class T>
std::shared_ptr<T> lookup_as(HGDIOBJ h, DWORD type) {
  return std::static_pointer_cast<T>(lookup(h, type));
}
// Drops the handle; the object dies with its last user.
void unregister_object(HGDIOBJ h);
// Number of live handles of a type (0: all GDI types), stock objects excluded.
int live_count(DWORD type);

// Stock objects, made on first use.
std::shared_ptr<Object> stock(int index);
std::shared_ptr<Bitmap> default_bitmap();  // the 1x1 monochrome bitmap of a fresh memory DC

void objects_reset();

}  // namespace gdi
